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
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "platform/files.h"
#include "png/pngfile.h"

namespace {

// No picture worth converting is larger; the icon's own limit is checked on its bytes.
constexpr size_t INPUT_LIMIT = size_t(1) << 28;
// A text form: an icon's rows take less than 64 KiB, the rest is room for comments.
constexpr size_t TEXT_LIMIT = size_t(16) << 20;
// The bytes of a PNG's chunks besides its image data: text, profiles and the like.
constexpr size_t PNG_EXTRA = size_t(16) << 20;

// Reads an input as far as its format allows: an icon file only up to the size no icon
// reaches (the icon's check then refuses it), a PNG up to what its header's size can need, with
// PNG_EXTRA for its other chunks, a text form up to TEXT_LIMIT a line at a time (a line past
// the text form's bound ends the reading), anything else whole up to INPUT_LIMIT; a larger one
// is refused rather than cut.
bool readinput(const std::string &name, std::vector<uint8_t> &data, std::string &reason) {
    if (name != STANDARD_STREAM) {
        std::vector<uint8_t> start;
        if (!readwholefile(name.c_str(), 33, start, reason)) return false;
        convertformat format = formatofinput(name, start.data(), start.size());
        size_t limit = format == FORMAT_ICON  ? ICON_FILE_LIMIT
                       : format == FORMAT_TXT ? TEXT_LIMIT + 1
                                              : INPUT_LIMIT + 1;
        size_t png = format == FORMAT_PNG ? pngsizebound(start.data(), start.size(), PNG_EXTRA) : 0;
        if (png && png < limit) limit = png + 1;
        long longline = 0;
        if (format == FORMAT_TXT
                ? !readtextfile(name.c_str(), limit, TEXT_LINE_LIMIT, data, longline, reason)
                : !readwholefile(name.c_str(), limit, data, reason)) {
            // Refused as the text form's reader refuses it, without reading on.
            if (longline) reason += ", more than any line of an icon's text holds";
            return false;
        }
        if (png && data.size() > png) {
            data = {};
            reason = "it holds more than a PNG of its size can (" + std::to_string(png) + " bytes)";
            return false;
        }
        if (format == FORMAT_TXT && data.size() > TEXT_LIMIT) {
            data = {};
            reason = "it holds more than the " + std::to_string(TEXT_LIMIT) +
                     " bytes a text form may hold";
            return false;
        }
    } else {
        data.clear();
        uint8_t chunk[65536];
        size_t got;
        while (data.size() <= INPUT_LIMIT && (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            data.insert(data.end(), chunk, chunk + got);
        if (std::ferror(stdin)) {
            reason = std::strerror(errno);
            return false;
        }
    }
    if (data.size() > INPUT_LIMIT) {
        data = {};
        reason = "it holds more than " + std::to_string(INPUT_LIMIT) + " bytes";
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

// Converts input to output up to the file written beside the old output; pending.fd is the
// new file's when it is left to finish.
convertresult startconvert(const std::string &input, const std::string &output,
                           const convertoptions &options, pendingfile &pending) {
    std::vector<uint8_t> data, out;
    std::string reason, note;
    if (!readinput(input, data, reason)) return failed(shown(input), "cannot read: " + reason);
    convertformat from =
        options.from != FORMAT_NONE ? options.from : formatofinput(input, data.data(), data.size());
    iconpicture icon;
    if (!readicon(from, data.data(), data.size(), options, icon, note, reason))
        return failed(shown(input), reason);
    bool tostdout = output == STANDARD_STREAM;
    convertformat to = options.to != FORMAT_NONE ? options.to : formatofname(output);
    std::string cname = tostdout ? (input == STANDARD_STREAM ? "icon" : input) : output;
    bool header = !tostdout && formatofname(output) == FORMAT_C &&
                  std::tolower(static_cast<unsigned char>(output.back())) == 'h';
    if (!writeicon(to, icon, options, cname, header, out, reason))
        return failed(shown(input), "cannot convert: " + reason);
    if (!tostdout && !options.force && exists(output))
        return failed(output, "exists already (--force replaces it)");
    if (!writeoutput(output, out, pending, reason))
        return failed(tostdout ? "standard output" : output, "cannot write: " + reason);
    convertresult result{true, ""};
    if (!note.empty()) result.messages = "pixomat-convert: " + shown(input) + ": " + note + "\n";
    return result;
}

// startconvert, with memory that runs out reported as this input's failure: what it held is
// freed and its new file removed, and the other inputs go on.
convertresult guardedconvert(const std::string &input, const std::string &output,
                             const convertoptions &options, pendingfile &pending) {
    try {
        return startconvert(input, output, options, pending);
    } catch (const std::bad_alloc &) {
        if (pending.fd >= 0) discardbeside(pending);
        pending = pendingfile{};
        return failed(shown(input), "out of memory");
    }
}

void finishconvert(const std::string &output, pendingfile &pending, convertresult &result) {
    std::string reason;
    if (pending.fd >= 0 && !finishbeside(pending, reason))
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
    std::vector<pendingfile> pending(1);
    std::vector<convertresult> results{guardedconvert(input, output, options, pending[0])};
    finishconvert(output, pending[0], results[0]);
    syncoutputs({output}, pending, results);
    return results[0];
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

int convertbatch(const std::vector<std::string> &inputs, const std::string &dir,
                 const convertoptions &options, int jobs) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pixomat-convert: %s: cannot make the folder: %s\n", dir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "pixomat-convert: %s: not a folder\n", dir.c_str());
        return 1;
    }
    std::vector<batchentry> entries(inputs.size());
    // Two inputs of the same name would write one output; the later ones are refused.
    std::map<std::string, size_t> firstof;
    for (size_t i = 0; i < inputs.size(); ++i) {
        entries[i].output = batchoutput(inputs[i], dir, options.to);
        auto [at, fresh] = firstof.emplace(entries[i].output, i);
        if (!fresh) {
            entries[i].result =
                failed(inputs[i], "its output " + entries[i].output + " is also the output of " +
                                      inputs[at->second]);
            entries[i].done = true;
        }
    }

    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    size_t completed = 0;
    // Each thread finishes its files in groups, so that they wait for the disk together.
    const size_t group = std::clamp<size_t>(512 / static_cast<size_t>(jobs), 4, 32);
    auto work = [&] {
        std::vector<size_t> mine;
        std::vector<pendingfile> pending;
        std::vector<convertresult> results;
        auto publish = [&] {
            for (size_t k = 0; k < mine.size(); ++k) {
                if (stopping && pending[k].fd >= 0) {
                    discardbeside(pending[k]);
                    results[k] = failed(entries[mine[k]].output, "not written: interrupted");
                } else {
                    finishconvert(entries[mine[k]].output, pending[k], results[k]);
                }
            }
            std::vector<std::string> outputs;
            for (size_t k : mine) outputs.push_back(entries[k].output);
            syncoutputs(outputs, pending, results);
            std::lock_guard<std::mutex> guard(lock);
            for (size_t k = 0; k < mine.size(); ++k) {
                entries[mine[k]].result = std::move(results[k]);
                entries[mine[k]].done = true;
            }
            completed += mine.size();
            finished.notify_one();
            mine.clear(), pending.clear(), results.clear();
        };
        for (size_t i; !stopping && (i = next++) < entries.size();) {
            bool skip;
            {
                std::lock_guard<std::mutex> guard(lock);
                skip = entries[i].done;
                completed += skip;
            }
            if (skip) continue;
            mine.push_back(i);
            pending.emplace_back();
            results.push_back(
                guardedconvert(inputs[i], entries[i].output, options, pending.back()));
            if (mine.size() == group) publish();
        }
        publish();
    };

    struct sigaction stop {
    }, oldint{}, oldterm{};
    stop.sa_handler = onstop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, &oldint);
    sigaction(SIGTERM, &stop, &oldterm);

    progressline progress;
    progress.active = isatty(STDERR_FILENO) && inputs.size() > 1;
    int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), inputs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) threads.emplace_back(work);

    size_t printed = 0, failures = 0, dropped = 0, seen = 0;
    bool joined = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        while (printed < entries.size()) {
            finished.wait_for(guard, std::chrono::milliseconds(100), [&] {
                return entries[printed].done || completed != seen || stopping;
            });
            if (stopping && !joined) {
                // The threads remove what they hold unfinished; inputs not yet taken are dropped.
                guard.unlock();
                for (std::thread &t : threads) t.join();
                guard.lock();
                joined = true;
            }
            seen = completed;
            for (; printed < entries.size() && (entries[printed].done || joined); ++printed) {
                const convertresult &r = entries[printed].result;
                if (!entries[printed].done) {
                    ++dropped;
                    continue;
                }
                failures += !r.ok;
                if (!r.messages.empty()) {
                    progress.clear();
                    std::fputs(r.messages.c_str(), stderr);
                }
            }
            progress.update(completed, entries.size());
        }
    }
    if (!joined)
        for (std::thread &t : threads) t.join();
    progress.clear();
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGTERM, &oldterm, nullptr);
    size_t converted = entries.size() - failures - dropped;
    std::fprintf(stderr, "pixomat-convert: %zu %s converted", converted,
                 converted == 1 ? "file" : "files");
    if (failures) std::fprintf(stderr, ", %zu failed", failures);
    if (dropped) std::fprintf(stderr, ", %zu not started", dropped);
    std::fputs("\n", stderr);
    // Ended as the signal would have ended it, now that nothing is left half done.
    if (stopping) std::raise(stopping);
    return failures ? 1 : 0;
}

int describefiles(const std::vector<std::string> &inputs, const convertoptions &options) {
    int status = 0;
    for (const std::string &name : inputs) {
        std::vector<uint8_t> data;
        std::string reason, text;
        if (!readinput(name, data, reason)) {
            std::fprintf(stderr, "pixomat-convert: %s: cannot read: %s\n", shown(name).c_str(),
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
