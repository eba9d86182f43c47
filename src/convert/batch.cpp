// Files in and out of the conversions. An input is read whole; an output is written beside its
// old file and renamed over it, so an interrupted conversion never leaves half a file, and an
// existing output is replaced only when asked. A batch runs on a few threads that take the
// inputs in turn; the main thread prints each input's messages in the order of the inputs and
// keeps the progress line.
#include "convert/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "convert/palettes.h"
#include "platform/files.h"
#include "png/pngfile.h"

namespace {

// No input is read further, whatever its format: the bound of standard input, which has no
// size to tell beforehand.
constexpr size_t INPUT_LIMIT = size_t(1) << 28;
// The most of a Windows icon or cursor --info reads, more than such files hold.
constexpr size_t WINICON_INFO_LIMIT = size_t(1) << 24;

// Reads an input as far as its format allows. Its first bytes tell the format (unless from,
// given by --from, names it) and the most bytes such a file can hold (a PNG, BMP or PCX by the
// size in its header, an icon file the size no icon reaches, a text form or XPM a fixed
// bound); a file whose first bytes refuse it, or that is larger than that, is refused before
// the rest is read, so that a batch on any number of threads never holds more than the inputs'
// bounds. A text form is read a line at a time (a line past the text form's bound ends the
// reading). Standard input is read up to INPUT_LIMIT. The reason of a failure begins "cannot
// read: " unless the first bytes refused the input.
bool readinput(const std::string &name, convertformat from, std::vector<uint8_t> &data,
               std::string &reason) {
    if (name == STANDARD_STREAM) {
        data.clear();
        uint8_t chunk[65536];
        size_t got;
        while (data.size() <= INPUT_LIMIT && (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            data.insert(data.end(), chunk, chunk + got);
        if (std::ferror(stdin)) {
            reason = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (data.size() > INPUT_LIMIT) {
            data = {};
            reason = "cannot read: it holds more than " + std::to_string(INPUT_LIMIT) + " bytes";
            return false;
        }
        return true;
    }
    std::vector<uint8_t> start;
    if (!readwholefile(name.c_str(), INPUT_START, start, reason)) {
        reason = "cannot read: " + reason;
        return false;
    }
    convertformat format =
        from != FORMAT_NONE ? from : formatofinput(name, start.data(), start.size());
    const formatrow &row = formatinfo(format);
    std::string toolong;
    size_t most = row.bound ? row.bound(start.data(), start.size(), toolong, reason) : 0;
    if (!row.bound) reason = std::string("the ") + row.kind + " format is written only, not read";
    if (!most) return false;
    struct stat st;
    if (!toolong.empty() && stat(name.c_str(), &st) == 0 &&
        static_cast<uint64_t>(st.st_size) > most) {
        reason = "cannot read: " + toolong;
        return false;
    }
    // One byte more than the bound tells a file that grew since; an icon file is read up to
    // the size that tells its reader it is too long.
    size_t limit = toolong.empty() ? most : most + 1;
    long longline = 0;
    if (format == FORMAT_TXT
            ? !readtextfile(name.c_str(), limit, TEXT_LINE_LIMIT, data, longline, reason)
            : !readwholefile(name.c_str(), limit, data, reason)) {
        // Refused as the text form's reader refuses it, without reading on.
        if (longline) reason += ", more than any line of an icon's text holds";
        reason = "cannot read: " + reason;
        return false;
    }
    if (!toolong.empty() && data.size() > most) {
        data = {};
        reason = "cannot read: " + toolong;
        return false;
    }
    return true;
}

// Writes the output, or for a file only its new copy beside the old one, left to finish.
bool writeoutput(const std::string &name, const std::vector<uint8_t> &data, pendingfile &pending,
                 std::string &reason) {
    if (name != STANDARD_STREAM)
        return writebeside(name.c_str(), data.data(), data.size(), pending, reason);
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

std::string shown(const std::string &name) {
    return name == STANDARD_STREAM ? "standard input" : name;
}

convertresult failed(const std::string &name, const std::string &reason) {
    return convertresult{false, "pixomat-convert: " + name + ": " + reason + "\n"};
}

bool exists(const std::string &name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

// Reads an input whole and the icon it holds.
bool readinputicon(const std::string &input, const convertoptions &options,
                   std::vector<uint8_t> &data, convertformat &from, iconpicture &icon,
                   std::string &note, std::string &reason) {
    if (!readinput(input, options.from, data, reason)) return false;
    from =
        options.from != FORMAT_NONE ? options.from : formatofinput(input, data.data(), data.size());
    return readicon(from, data.data(), data.size(), options, icon, note, reason);
}

bool writesinto(convertformat format) {
    return formatinfo(format).carries & MASKINSIDE;
}

// Writes the icon read from input to output, up to the file written beside the old output;
// pending.fd is the new file's when it is left to finish. With clear (the see-through pixels),
// a --mask goes into C or assembler output beside the picture or into maskpending's file, and
// a PNG without --mask gets alpha there.
convertresult startwrite(const std::string &input, iconpicture &icon,
                         const std::vector<uint8_t> *clear, const std::string &output,
                         const convertoptions &options, pendingfile &pending,
                         pendingfile *maskpending) {
    std::vector<uint8_t> out, maskbytes;
    std::string reason;
    bool tostdout = output == STANDARD_STREAM;
    convertformat to = options.to != FORMAT_NONE ? options.to : formatofname(output);
    convertoptions fileoptions = options;
    fileoptions.maskin = nullptr;
    iconpicture mask;
    if (clear && options.mask) {
        mask = spritemask(icon, *clear);
        if (writesinto(to)) fileoptions.maskpicture = &mask;
    } else if (clear) {
        fileoptions.clear = clear;
    }
    if (options.shifts && !writesinto(to))
        return failed(shown(input), "cannot convert: --shifts writes C and assembler data only");
    std::string cname = tostdout ? (input == STANDARD_STREAM ? "icon" : input) : output;
    bool header = !tostdout && to == FORMAT_C && formatofname(output) == FORMAT_H;
    if (!writeicon(to, icon, fileoptions, cname, header, out, reason))
        return failed(shown(input), "cannot convert: " + reason);
    std::string maskname = maskoutput(output);
    bool maskfile = clear && options.mask && !writesinto(to);
    if (maskfile) {
        if (tostdout || !maskpending)
            return failed(shown(input), "its mask needs a file of its own: give an output file");
        if (!writeicon(to, mask, options, maskname, false, maskbytes, reason))
            return failed(shown(input), "cannot convert: " + reason);
    }
    for (const std::string &name : {output, maskname})
        if (!tostdout && !options.force && (name == output || maskfile) && exists(name))
            return failed(name, "exists already (--force replaces it)");
    if (!writeoutput(output, out, pending, reason))
        return failed(tostdout ? "standard output" : output, "cannot write: " + reason);
    if (maskfile && !writeoutput(maskname, maskbytes, *maskpending, reason)) {
        discardbeside(pending);
        return failed(maskname, "cannot write: " + reason);
    }
    return convertresult{true, ""};
}

// Reads an input's icon and, when the options ask for see-through pixels (a mask, a
// transparent colour or a mask read in), which they are; masked says whether they were asked
// for. A mask asked for with nothing see-through is said in note.
bool readsprite(const std::string &input, const convertoptions &options, iconpicture &icon,
                std::vector<uint8_t> &clear, bool &masked, std::string &note, std::string &reason) {
    std::vector<uint8_t> data;
    std::string masknote;
    convertformat from = FORMAT_NONE, maskfrom = FORMAT_NONE;
    iconpicture maskin;
    if (!readinputicon(input, options, data, from, icon, note, reason)) {
        reason = shown(input) + ": " + reason;
        return false;
    }
    masked = options.mask || options.transparent >= 0 || !options.maskfile.empty();
    if (!masked) return true;
    convertoptions readoptions = options;
    std::vector<uint8_t> maskdata;
    if (!options.maskfile.empty()) {
        if (!readinputicon(options.maskfile, options, maskdata, maskfrom, maskin, masknote,
                           reason)) {
            reason = options.maskfile + ": " + reason;
            return false;
        }
        readoptions.maskin = &maskin;
    }
    if (!seethrough(from, data.data(), data.size(), readoptions, icon, clear, reason)) {
        reason = shown(input) + ": " + reason;
        return false;
    }
    if (options.mask && std::find(clear.begin(), clear.end(), 1) == clear.end())
        note += std::string(note.empty() ? "" : "; ") +
                "--mask: no pixel is see-through (no alpha, --transparent colour or --mask-in), "
                "so the mask is all opaque";
    return true;
}

// Converts input to output as startwrite does.
convertresult startconvert(const std::string &input, const std::string &output,
                           const convertoptions &options, pendingfile &pending,
                           pendingfile *maskpending = nullptr) {
    std::string reason, note;
    iconpicture icon;
    std::vector<uint8_t> clear;
    bool masked = false;
    if (!readsprite(input, options, icon, clear, masked, note, reason))
        return convertresult{false, "pixomat-convert: " + reason + "\n"};
    convertresult result =
        startwrite(input, icon, masked ? &clear : nullptr, output, options, pending, maskpending);
    if (!result.ok) return result;
    if (!note.empty()) result.messages = "pixomat-convert: " + shown(input) + ": " + note + "\n";
    return result;
}

// startconvert, with memory that runs out reported as this input's failure: what it held is
// freed and its new files removed, and the other inputs go on.
convertresult guardedconvert(const std::string &input, const std::string &output,
                             const convertoptions &options, pendingfile &pending,
                             pendingfile *maskpending = nullptr) {
    try {
        return startconvert(input, output, options, pending, maskpending);
    } catch (const std::bad_alloc &) {
        discardbeside(pending);
        pending = pendingfile{};
        if (maskpending) {
            discardbeside(*maskpending);
            *maskpending = pendingfile{};
        }
        return failed(shown(input), "out of memory");
    }
}

// Renames the output written beside over its old file, after a flush of its own or, when the
// file system was flushed since it was written, without.
void finishconvert(const std::string &output, pendingfile &pending, convertresult &result,
                   bool flushed = false) {
    std::string reason;
    if (pending.fd >= 0 &&
        !(flushed ? finishbesideflushed(pending, reason) : finishbeside(pending, reason)))
        result = failed(output, "cannot write: " + reason);
}

// Flushes the directories of the outputs just finished, each once; an output whose directory
// cannot be flushed is reported, though it is in place.
void syncoutputs(const std::vector<std::string> &outputs, const std::vector<pendingfile> &pending,
                 std::vector<convertresult> &results) {
    std::vector<std::string> done;
    for (size_t k = 0; k < pending.size(); ++k) {
        if (!results[k].ok || pending[k].target.empty()) continue;
        const std::string &dir = pending[k].dir;
        if (std::find(done.begin(), done.end(), dir) != done.end()) continue;
        done.push_back(dir);
        std::string reason;
        if (syncdirectory(dir, reason)) continue;
        for (size_t j = k; j < pending.size(); ++j)
            if (results[j].ok && pending[j].dir == dir)
                results[j] = failed(outputs[j], "cannot write: " + reason);
    }
}

}  // namespace

convertresult convertfile(const std::string &input, const std::string &output,
                          const convertoptions &options) {
    std::vector<pendingfile> pending(2);
    convertresult result = guardedconvert(input, output, options, pending[0], &pending[1]);
    std::vector<convertresult> results{result, result};
    std::vector<std::string> outputs{output, maskoutput(output)};
    for (size_t k = 0; k < 2; ++k) finishconvert(outputs[k], pending[k], results[k]);
    syncoutputs(outputs, pending, results);
    for (const convertresult &r : results)
        if (!r.ok) return r;
    return results[0];
}

bool readinputfile(const std::string &input, const convertoptions &options, convertformat &from,
                   iconpicture &icon, std::string &note, std::string &reason) {
    std::vector<uint8_t> data;
    return readinputicon(input, options, data, from, icon, note, reason);
}

std::string batchoutput(const std::string &input, const std::string &dir, convertformat format) {
    size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + base + "." + formatextension(format);
}

namespace {

// Set by an interrupt or a termination request during a batch: the threads stop taking
// inputs and remove the files they wrote but did not finish, so nothing is left behind.
volatile std::sig_atomic_t stopping = 0;

void onstop(int signal) {
    stopping = signal;
}

struct batchentry {
    std::string output;
    convertresult result;
    bool done = false;
};

// The progress line, on standard error when it is a terminal.
struct progressline {
    bool shown = false, active = false;
    std::chrono::steady_clock::time_point last;
    void clear() {
        if (shown) std::fputs("\r\033[K", stderr);
        shown = false;
    }
    void update(size_t done, size_t total) {
        if (!active) return;
        auto now = std::chrono::steady_clock::now();
        if (shown && now - last < std::chrono::milliseconds(100) && done != total) return;
        last = now;
        std::fprintf(stderr, "\r\033[Kpixomat-convert: %zu of %zu files", done, total);
        std::fflush(stderr);
        shown = true;
    }
};

}  // namespace

namespace {

// Whether a batch writes masks as files of their own beside its outputs.
bool masksbeside(const convertoptions &options) {
    return options.mask && !writesinto(options.to);
}

// A batch: its entries in the order of the inputs, and what the threads and the main thread
// share while it runs.
struct batchrun {
    const std::vector<std::string> &inputs;
    const convertoptions &options;
    std::vector<batchentry> entries;
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    size_t completed = 0;
    size_t group = 4;
};

// The folder made, every input given its output; an output that two inputs would write is
// refused for the later ones, and one that exists already is skipped unless forced.
bool preparebatch(batchrun &batch, const std::string &dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pixomat-convert: %s: cannot make the folder: %s\n", dir.c_str(),
                     std::strerror(errno));
        return false;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "pixomat-convert: %s: not a folder\n", dir.c_str());
        return false;
    }
    const std::vector<std::string> &inputs = batch.inputs;
    batch.entries.resize(inputs.size());
    std::map<std::string, size_t> firstof;
    for (size_t i = 0; i < inputs.size(); ++i) {
        batchentry &entry = batch.entries[i];
        entry.output = batchoutput(inputs[i], dir, batch.options.to);
        auto [at, fresh] = firstof.emplace(entry.output, i);
        if (!fresh) {
            entry.result = failed(inputs[i], "its output " + entry.output +
                                                 " is also the output of " + inputs[at->second]);
            entry.done = true;
            continue;
        }
        if (batch.options.force) continue;
        std::string there = exists(entry.output) ? entry.output
                            : masksbeside(batch.options) && exists(maskoutput(entry.output))
                                ? maskoutput(entry.output)
                                : "";
        if (!there.empty()) {
            entry.result = convertresult{
                true,
                "pixomat-convert: " + there + ": exists already, skipped (--force replaces it)\n",
                true};
            entry.done = true;
        }
    }
    return true;
}

// One thread's share: it takes the inputs in turn and finishes them in groups, so that they
// wait for the disk together.
void batchworker(batchrun &batch) {
    std::vector<size_t> mine;
    std::vector<pendingfile> pending, maskpending;
    std::vector<convertresult> results;
    auto publish = [&] {
        // The group pays for its durability once: one flush of the file system for all its
        // files, then each renamed over, then each folder flushed once. Should the flush fail,
        // each file is flushed alone and reports its own fault.
        bool flushed = false;
        std::string reason;
        for (size_t k = 0; k < mine.size() && !stopping; ++k)
            if (pending[k].fd >= 0) {
                flushed = flushvolume(pending[k], reason);
                break;
            }
        for (size_t k = 0; k < mine.size(); ++k) {
            const std::string &output = batch.entries[mine[k]].output;
            if (stopping && pending[k].fd >= 0) {
                discardbeside(pending[k]);
                discardbeside(maskpending[k]);
                results[k] = failed(output, "not written: interrupted");
                continue;
            }
            // The mask first: a picture is never left in place without the mask it came with.
            convertresult mask = results[k];
            finishconvert(maskoutput(output), maskpending[k], mask, flushed);
            if (!mask.ok) {
                discardbeside(pending[k]);
                results[k] = mask;
                continue;
            }
            finishconvert(output, pending[k], results[k], flushed);
        }
        std::vector<std::string> outputs;
        for (size_t k : mine) outputs.push_back(batch.entries[k].output);
        syncoutputs(outputs, pending, results);
        std::lock_guard<std::mutex> guard(batch.lock);
        for (size_t k = 0; k < mine.size(); ++k) {
            batch.entries[mine[k]].result = std::move(results[k]);
            batch.entries[mine[k]].done = true;
        }
        batch.completed += mine.size();
        batch.finished.notify_one();
        mine.clear(), pending.clear(), maskpending.clear(), results.clear();
    };
    for (size_t i; !stopping && (i = batch.next++) < batch.entries.size();) {
        bool skip;
        {
            std::lock_guard<std::mutex> guard(batch.lock);
            skip = batch.entries[i].done;
            batch.completed += skip;
        }
        if (skip) continue;
        mine.push_back(i);
        pending.emplace_back();
        maskpending.emplace_back();
        results.push_back(guardedconvert(batch.inputs[i], batch.entries[i].output, batch.options,
                                         pending.back(), &maskpending.back()));
        if (mine.size() == batch.group) publish();
    }
    publish();
}

struct batchcount {
    size_t failures = 0, dropped = 0, skipped = 0;
};

// Runs the threads and prints each entry's messages in the order of the inputs as they come,
// with the progress line; an interrupt drops the inputs not yet taken.
batchcount runbatch(batchrun &batch, int jobs) {
    std::vector<batchentry> &entries = batch.entries;
    // Up to 512 files open at once in all, and few flushes of the file system.
    batch.group = std::clamp<size_t>(512 / static_cast<size_t>(jobs), 8, 256);
    progressline progress;
    progress.active = isatty(STDERR_FILENO) && entries.size() > 1;
    int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), entries.size()));
    std::vector<std::thread> threads;
    // Where the system gives fewer threads (an address-space limit, a process limit), the batch
    // goes on with those it got, or on the main thread alone.
    try {
        for (int t = 0; t < workers; ++t) threads.emplace_back(batchworker, std::ref(batch));
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "pixomat-convert: -j %d: %zu of %d threads started (%s)\n", jobs,
                     threads.size(), workers, e.code().message().c_str());
    }
    if (threads.empty()) batchworker(batch);

    batchcount count;
    size_t printed = 0, seen = 0;
    bool joined = false;
    {
        std::unique_lock<std::mutex> guard(batch.lock);
        while (printed < entries.size()) {
            batch.finished.wait_for(guard, std::chrono::milliseconds(100), [&] {
                return entries[printed].done || batch.completed != seen || stopping;
            });
            if (stopping && !joined) {
                // The threads remove what they hold unfinished; inputs not yet taken are dropped.
                guard.unlock();
                for (std::thread &t : threads) t.join();
                guard.lock();
                joined = true;
            }
            seen = batch.completed;
            for (; printed < entries.size() && (entries[printed].done || joined); ++printed) {
                const convertresult &r = entries[printed].result;
                if (!entries[printed].done) {
                    ++count.dropped;
                    continue;
                }
                count.failures += !r.ok;
                count.skipped += r.skipped;
                if (!r.messages.empty()) {
                    progress.clear();
                    std::fputs(r.messages.c_str(), stderr);
                }
            }
            progress.update(batch.completed, entries.size());
        }
    }
    if (!joined)
        for (std::thread &t : threads) t.join();
    progress.clear();
    return count;
}

// The count at the end; the exit status.
int reportbatch(size_t total, const batchcount &count) {
    size_t converted = total - count.failures - count.dropped - count.skipped;
    std::fprintf(stderr, "pixomat-convert: %zu %s converted", converted,
                 converted == 1 ? "file" : "files");
    if (count.failures) std::fprintf(stderr, ", %zu failed", count.failures);
    if (count.skipped) std::fprintf(stderr, ", %zu skipped (existing)", count.skipped);
    if (count.dropped) std::fprintf(stderr, ", %zu not started", count.dropped);
    std::fputs("\n", stderr);
    return count.failures ? 1 : 0;
}

}  // namespace

int convertbatch(const std::vector<std::string> &inputs, const std::string &dir,
                 const convertoptions &options, int jobs) {
    batchrun batch{inputs, options, {}, {}, {}, {0}, 0, 4};
    if (!preparebatch(batch, dir)) return 1;
    struct sigaction stop {
    }, oldint{}, oldterm{};
    stop.sa_handler = onstop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, &oldint);
    sigaction(SIGTERM, &stop, &oldterm);
    batchcount count = runbatch(batch, jobs);
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGTERM, &oldterm, nullptr);
    int status = reportbatch(batch.entries.size(), count);
    // Ended as the signal would have ended it, now that nothing is left half done.
    if (stopping) std::raise(stopping);
    return status;
}

int describefiles(const std::vector<std::string> &inputs, const convertoptions &options) {
    int status = 0;
    for (const std::string &name : inputs) {
        std::vector<uint8_t> data;
        std::string reason, text;
        if (!readinput(name, options.from, data, reason)) {
            std::fprintf(stderr, "pixomat-convert: %s: %s\n", shown(name).c_str(), reason.c_str());
            status = 1;
            continue;
        }
        // An icon file is read up to the size no icon reaches; a Windows icon's images lie
        // beyond it when they are large, and are read whole to be listed.
        if (name != STANDARD_STREAM && data.size() >= ICON_FILE_LIMIT && data[0] == 0 &&
            data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0 &&
            (options.from == FORMAT_NONE || options.from == FORMAT_ICON) &&
            formatofinput(name, data.data(), data.size()) == FORMAT_ICON &&
            !readwholefile(name.c_str(), WINICON_INFO_LIMIT, data, reason)) {
            std::fprintf(stderr, "pixomat-convert: %s: cannot read: %s\n", name.c_str(),
                         reason.c_str());
            status = 1;
            continue;
        }
        if (!describefile(shown(name), data.data(), data.size(), options, text)) status = 1;
        std::fputs(text.c_str(), stdout);
    }
    std::fflush(stdout);
    return status;
}

int writepalette(const std::string &name, bool force) {
    std::vector<uint8_t> out;
    std::string reason;
    convertresult result{true, ""};
    std::vector<pendingfile> pending(1);
    if (!palettefile(name, out, reason))
        result = failed(name, reason);
    else if (name != STANDARD_STREAM && !force && exists(name))
        result = failed(name, "exists already (--force replaces it)");
    else if (!writeoutput(name, out, pending[0], reason))
        result = failed(name, "cannot write: " + reason);
    std::vector<convertresult> results{result};
    if (result.ok) {
        finishconvert(name, pending[0], results[0]);
        syncoutputs({name}, pending, results);
    }
    std::fputs(results[0].messages.c_str(), stderr);
    return results[0].ok ? 0 : 1;
}

namespace {

// Finishes the files written beside their targets and flushes their folders; prints every
// message; the exit status.
int finishall(const std::vector<std::string> &outputs, std::vector<pendingfile> &pending,
              std::vector<convertresult> &results) {
    for (size_t k = 0; k < outputs.size(); ++k)
        if (results[k].ok) finishconvert(outputs[k], pending[k], results[k]);
    syncoutputs(outputs, pending, results);
    int status = 0;
    for (const convertresult &r : results) {
        std::fputs(r.messages.c_str(), stderr);
        if (!r.ok) status = 1;
    }
    return status;
}

}  // namespace

int splitsheet(const std::string &input, const std::string &output, const convertoptions &options,
               const sheetgrid &grid) {
    std::vector<uint8_t> data;
    std::string reason;
    std::vector<iconpicture> tiles;
    std::vector<std::vector<uint8_t>> clears;
    readinput(input, options.from, data, reason);
    if (!reason.empty() ||
        !splitpicture(data.data(), data.size(), options, grid, tiles, clears, reason)) {
        std::fputs(failed(shown(input), reason).messages.c_str(), stderr);
        return 1;
    }
    // Every tile and its mask written beside first, then all finished together.
    std::vector<std::string> outputs;
    std::vector<pendingfile> pending(2 * tiles.size());
    std::vector<convertresult> results;
    for (size_t k = 0; k < tiles.size(); ++k) {
        std::string name = tileoutput(output, k);
        convertresult r = startwrite(input, tiles[k], &clears[k], name, options, pending[2 * k],
                                     &pending[2 * k + 1]);
        outputs.push_back(name), outputs.push_back(maskoutput(name));
        results.push_back(r);
        results.push_back(convertresult{r.ok, ""});
    }
    int status = finishall(outputs, pending, results);
    std::fprintf(stderr, "pixomat-convert: %s: %zu %s of %d x %d\n", shown(input).c_str(),
                 tiles.size(), tiles.size() == 1 ? "tile" : "tiles", grid.width, grid.height);
    return status;
}

int joinsheet(const std::vector<std::string> &inputs, const std::string &output,
              const convertoptions &options, const sheetgrid &grid) {
    std::vector<iconpicture> icons(inputs.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        std::vector<uint8_t> data;
        std::string note, reason;
        convertformat from;
        if (!readinputicon(inputs[k], options, data, from, icons[k], note, reason)) {
            std::fputs(failed(shown(inputs[k]), reason).messages.c_str(), stderr);
            return 1;
        }
    }
    std::vector<uint8_t> png;
    std::string index, reason;
    if (!joinpicture(icons, inputs, grid, png, index, reason)) {
        std::fputs(failed(output, "cannot convert: " + reason).messages.c_str(), stderr);
        return 1;
    }
    size_t dot = output.rfind('.');
    std::string indexname = (dot == std::string::npos || output.find('/', dot) != std::string::npos
                                 ? output
                                 : output.substr(0, dot)) +
                            "-index.txt";
    std::vector<std::string> outputs{output, indexname};
    std::vector<std::vector<uint8_t>> contents{png,
                                               std::vector<uint8_t>(index.begin(), index.end())};
    std::vector<pendingfile> pending(2);
    std::vector<convertresult> results(2, convertresult{true, ""});
    for (size_t k = 0; k < 2; ++k) {
        if (!options.force && exists(outputs[k]))
            results[k] = failed(outputs[k], "exists already (--force replaces it)");
        else if (!writeoutput(outputs[k], contents[k], pending[k], reason))
            results[k] = failed(outputs[k], "cannot write: " + reason);
    }
    if (!results[0].ok || !results[1].ok) {
        for (size_t k = 0; k < 2; ++k)
            if (pending[k].fd >= 0) discardbeside(pending[k]);
        for (const convertresult &r : results) std::fputs(r.messages.c_str(), stderr);
        return 1;
    }
    return finishall(outputs, pending, results);
}

int convertset(const std::vector<std::string> &inputs, const std::string &output,
               const convertoptions &options) {
    convertformat to = options.to != FORMAT_NONE ? options.to : formatofname(output);
    if (to == FORMAT_C && formatofname(output) == FORMAT_H) to = FORMAT_H;
    const formatrow &row = formatinfo(to);
    if (options.shifts && !(row.carries & MASKINSIDE)) {
        std::fprintf(stderr, "pixomat-convert: %s: --shifts writes C and assembler data only\n",
                     output.c_str());
        return 1;
    }
    // Folders give their files in natural order.
    std::vector<std::string> files;
    std::string messages;
    bool bad = false;
    for (const std::string &input : inputs) {
        struct stat st;
        if (input == STANDARD_STREAM || stat(input.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> names;
        std::string reason;
        if (!folderfiles(input, names, reason)) {
            messages += "pixomat-convert: " + input + ": cannot read the folder: " + reason + "\n";
            bad = true;
            continue;
        }
        if (names.empty()) {
            messages += "pixomat-convert: " + input + ": no files in the folder\n";
            bad = true;
        }
        std::string prefix = input.back() == '/' ? input : input + "/";
        for (const std::string &name : names) files.push_back(prefix + name);
    }
    if (files.size() > SET_LIMIT) {
        std::fprintf(stderr,
                     "pixomat-convert: %s: %zu icons given, more than the %zu one file takes\n",
                     output.c_str(), files.size(), SET_LIMIT);
        return 1;
    }
    std::vector<seticon> icons(files.size());
    bool wantmask = options.mask;
    for (size_t k = 0; k < files.size(); ++k) {
        std::string note, reason;
        bool masked = false;
        seticon &one = icons[k];
        if (!readsprite(files[k], options, one.icon, one.clear, masked, note, reason)) {
            messages += "pixomat-convert: " + reason + "\n";
            bad = true;
            continue;
        }
        if (!note.empty()) messages += "pixomat-convert: " + shown(files[k]) + ": " + note + "\n";
        if (wantmask) {
            one.mask = spritemask(one.icon, one.clear);
            one.masked = true;
        }
    }
    std::vector<std::string> renamed;
    bool assembler = to == FORMAT_NASM || to == FORMAT_GAS;
    std::vector<std::string> ids = setidentifiers(
        files, assembler ? asmidentifier(output) : cidentifier(output), assembler, renamed);
    for (size_t k = 0; k < files.size(); ++k) {
        icons[k].id = ids[k];
        if (!renamed[k].empty() && row.format != FORMAT_GIF && row.format != FORMAT_WINICO &&
            row.format != FORMAT_WINCUR)
            messages += "pixomat-convert: " + shown(files[k]) + ": its name " + renamed[k] +
                        " is taken, written as " + ids[k] + "\n";
    }
    std::fputs(messages.c_str(), stderr);
    if (bad || files.empty()) {
        std::fprintf(stderr, "pixomat-convert: %s: not written\n", output.c_str());
        return 1;
    }
    std::vector<uint8_t> out;
    std::string reason;
    if (!row.several(icons, options, output, out, reason)) {
        std::fprintf(stderr, "pixomat-convert: %s: cannot convert: %s\n", output.c_str(),
                     reason.c_str());
        return 1;
    }
    std::vector<pendingfile> pending(1);
    std::vector<convertresult> results{convertresult{true, ""}};
    if (output != STANDARD_STREAM && !options.force && exists(output))
        results[0] = failed(output, "exists already (--force replaces it)");
    else if (!writeoutput(output, out, pending[0], reason))
        results[0] = failed(output, "cannot write: " + reason);
    if (results[0].ok) {
        finishconvert(output, pending[0], results[0]);
        syncoutputs({output}, pending, results);
    }
    std::fputs(results[0].messages.c_str(), stderr);
    return results[0].ok ? 0 : 1;
}
