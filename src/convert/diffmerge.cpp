// --diff and --merge on files: the icons are read as any conversion reads them, compared or
// merged by the image layer's plain functions, and the results printed or written. A merge
// writes its conflict list and picture before the merged icon, and takes them away again when
// the icon cannot be written, so that a failed merge leaves every file as it was.
#include "convert/diffmerge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "convert/batch.h"
#include "platform/files.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

// The colour of the frame around and between the panels, and of a panel's unchanged pixels.
constexpr uint8_t FRAME_COLOUR = 8;
constexpr uint8_t QUIET_COLOUR = 0;
// Must differ from QUIET_COLOUR, or the panel of marks would come out blank.
constexpr uint8_t MARK_COLOUR = 15;
// The colour changes a diff names; the rest are counted together.
constexpr size_t CHANGES_SHOWN = 5;

std::string sizetext(const iconpicture &icon) {
    return std::to_string(icon.width) + " x " + std::to_string(icon.height);
}

// Only 1 takes the singular, so 0 reads "0 pixels".
std::string pixels(long n) {
    return std::to_string(n) + (n == 1 ? " pixel" : " pixels");
}

// Panels side by side at one scale, FRAME_COLOUR around and between them, tops aligned.
bool panelpicture(const std::vector<const iconpicture *> &panels, std::vector<uint8_t> &png,
                  std::string &reason) {
    // Starting at 1 keeps the division below from dividing by zero when no panel has any size.
    int widest = 1, tallest = 1;
    for (const iconpicture *p : panels) {
        widest = std::max(widest, p->width);
        tallest = std::max(tallest, p->height);
    }
    // Whole-number scale, so each source pixel becomes an even square. A largest side of 64 gives
    // 256 / 64 = 4, one of 16 gives 16 and is cut to 8, and one of 300 gives 0 and is raised to 1.
    // The gap is in output pixels and does not grow with the scale.
    const int scale = std::clamp(256 / std::max(widest, tallest), 1, 8), gap = 8;
    int w = gap, h = 2 * gap + tallest * scale;
    // Three panels of 32 x 32 at scale 8 come to 8 + 3 * (256 + 8) = 800 wide and 16 + 256 = 272
    // high.
    for (const iconpicture *p : panels) w += p->width * scale + gap;
    // Filling everything with the frame colour first means that only panels need drawing: the
    // space under a shorter panel stays frame.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h, FRAME_COLOUR);
    int left = gap;
    for (const iconpicture *p : panels) {
        // Dividing the output position by the scale repeats each source pixel: at scale 8, columns
        // 0 to 7 read source column 0. A 0 x 0 panel, the base of an icon added on both sides,
        // draws nothing.
        for (int y = 0; y < p->height * scale; ++y)
            for (int x = 0; x < p->width * scale; ++x)
                out[static_cast<size_t>(gap + y) * w + left + x] =
                    p->pixels[static_cast<size_t>(y / scale) * p->width + x / scale];
        // Must advance by the same step as the sum that gave w, or the last panel would run past
        // its row.
        left += p->width * scale + gap;
    }
    return encodeindexedpng(w, h, out.data(), static_cast<size_t>(w), egapalette, EGA_COLOURS, 4,
                            {}, png, reason);
}

// Sets only the size and the pixels, which is as much as panelpicture reads; the other fields keep
// their defaults.
iconpicture markpanel(int width, int height) {
    iconpicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, QUIET_COLOUR);
    return p;
}

std::string shown(const std::string &name) {
    return name == STANDARD_STREAM ? "standard input" : name;
}

// Returns the exit code for failure, so that a caller can report and leave in one statement;
// callers with a bool result ignore it.
int refuse(const std::string &name, const std::string &reason) {
    std::fprintf(stderr, "pixomat-convert: %s: %s\n", shown(name).c_str(), reason.c_str());
    return 2;
}

bool readone(const std::string &name, const convertoptions &options, convertformat &from,
             iconpicture &icon) {
    std::string note, reason;
    // The failure is reported here, so callers return 2 without a message of their own. A note is
    // different: it is printed, but the read still counts as a success.
    if (!readinputfile(name, options, from, icon, note, reason)) {
        refuse(name, reason);
        return false;
    }
    if (!note.empty())
        std::fprintf(stderr, "pixomat-convert: %s: %s\n", name.c_str(), note.c_str());
    return true;
}

// Writes the files beside their old ones, then puts them in place in order and flushes their
// folders: the merged icon, named last, replaces OURS only when its list and picture are in
// place, and they go again when it cannot. False, with the file and the reason on standard
// error, when a file cannot be written; nothing is then changed.
bool writetogether(const std::vector<std::string> &names,
                   const std::vector<std::vector<uint8_t>> &contents) {
    // One entry for each name, in the same order; names and contents must be equally long, since
    // one index serves all three.
    std::vector<pendingfile> pending(names.size());
    std::string reason;
    auto undo = [&](size_t done) {
        for (pendingfile &p : pending) discardbeside(p);
        for (size_t k = 0; k < done; ++k) unlink(names[k].c_str());
    };
    // All contents are written beside their targets before the first is put in place, so a full
    // disk, for one, shows up while no target has been touched.
    for (size_t k = 0; k < names.size(); ++k)
        if (!writebeside(names[k].c_str(), contents[k].data(), contents[k].size(), pending[k],
                         reason)) {
            // Nothing is in place yet, so there are only pending files to discard.
            undo(0);
            refuse(names[k], "cannot write: " + reason);
            return false;
        }
    for (size_t k = 0; k < names.size(); ++k)
        if (!finishbeside(pending[k], reason)) {
            // Only names before k are unlinked, and k is at most the last index, so the last name,
            // the merged icon, is never removed here.
            undo(k);
            refuse(names[k], "cannot write: " + reason);
            return false;
        }
    // Each folder is flushed once, however many of the files lie in it. There can be two, as the
    // conflict list may go elsewhere than the icon.
    std::vector<std::string> dirs;
    for (const pendingfile &p : pending)
        if (std::find(dirs.begin(), dirs.end(), p.dir) == dirs.end()) dirs.push_back(p.dir);
    // The files are already in place, so a failed flush is only a warning and the result stays
    // true.
    for (const std::string &dir : dirs)
        if (!syncdirectory(dir, reason))
            std::fprintf(stderr, "pixomat-convert: %s: cannot flush the folder: %s\n",
                         dir.empty() ? "." : dir.c_str(), reason.c_str());
    return true;
}

}  // namespace

// The difference d must have been worked out from this same a and b: the text takes the sizes from
// the icons and the rest from d.
std::string difftext(const std::string &aname, const iconpicture &a, const std::string &bname,
                     const iconpicture &b, const icondifference &d) {
    if (d.same) return "The icons " + aname + " and " + bname + " are the same.\n";
    std::string text = "--- " + aname + ": " + sizetext(a) + "\n+++ " + bname + ": " + sizetext(b);
    text += d.resized ? " (the size changed)\n" : "\n";
    // With different sizes the count covers only the shared corner: 32 x 32 against 48 x 16 gives
    // "32 x 16". The phrase is empty for equal sizes, so both sentences below can append it.
    std::string of = d.resized ? " of the " + std::to_string(std::min(a.width, b.width)) + " x " +
                                     std::to_string(std::min(a.height, b.height)) +
                                     " at the top left that both have"
                               : "";
    // Reached with no changed pixel when the icons differ only in size, padding bits or trailer.
    if (!d.changed) {
        text += "No pixel changed" + of + ".\n";
    } else {
        text += pixels(d.changed) + " changed" + of + ", from (" + std::to_string(d.left) + ", " +
                std::to_string(d.top) + ") to (" + std::to_string(d.right) + ", " +
                std::to_string(d.bottom) + ")\n";
        long rest = 0;
        // Relies on d.changes being in order of importance, as the first CHANGES_SHOWN are named
        // and the others only summed. With seven entries whose last two count 3 and 1, the closing
        // line says 4 pixels in 2 changes.
        for (size_t i = 0; i < d.changes.size(); ++i) {
            const colourchange &c = d.changes[i];
            if (i < CHANGES_SHOWN)
                text += "  " + std::to_string(c.from) + " -> " + std::to_string(c.to) + ": " +
                        pixels(c.count) + "\n";
            else
                rest += c.count;
        }
        // A nonzero rest means there were more than CHANGES_SHOWN entries, so the unsigned
        // subtraction cannot wrap.
        if (rest)
            text += "  other colours: " + pixels(rest) + " in " +
                    std::to_string(d.changes.size() - CHANGES_SHOWN) + " changes\n";
    }
    if (d.padding) text += "The padding bits past the width changed.\n";
    if (d.tail) text += "The trailer (the bytes after the pixels) changed.\n";
    return text;
}

bool diffpicture(const iconpicture &a, const iconpicture &b, std::vector<uint8_t> &png,
                 std::string &reason) {
    // Large enough for both icons, so that the part only one of them has can be marked too.
    iconpicture changes = markpanel(std::max(a.width, b.width), std::max(a.height, b.height));
    for (int y = 0; y < changes.height; ++y)
        for (int x = 0; x < changes.width; ++x) {
            // For 32 x 16 against 16 x 32, the pixel (20, 20) lies in neither icon and stays
            // quiet, while (20, 5) lies only in a and is marked.
            bool ina = x < a.width && y < a.height, inb = x < b.width && y < b.height;
            // Once ina equals inb, testing ina is enough to know that both pixel reads are in
            // range.
            if (ina != inb || (ina && a.pixels[static_cast<size_t>(y) * a.width + x] !=
                                          b.pixels[static_cast<size_t>(y) * b.width + x]))
                changes.pixels[static_cast<size_t>(y) * changes.width + x] = MARK_COLOUR;
        }
    return panelpicture({&a, &b, &changes}, png, reason);
}

bool mergepicture(const iconpicture &base, const iconpicture &ours, const iconpicture &theirs,
                  const mergeresult &merge, std::vector<uint8_t> &png, std::string &reason) {
    // A conflict over the whole icon has no single pixels to point at, so there is no fourth
    // panel.
    if (merge.whole) return panelpicture({&base, &ours, &theirs}, png, reason);
    iconpicture marks = markpanel(ours.width, ours.height);
    // The positions are not checked here: each conflict must lie inside ours, whose size the panel
    // has.
    for (const mergeconflict &c : merge.conflicts)
        marks.pixels[static_cast<size_t>(c.y) * marks.width + c.x] = MARK_COLOUR;
    return panelpicture({&base, &ours, &theirs, &marks}, png, reason);
}

int difffiles(const std::string &a, const std::string &b, const std::string &picture,
              const convertoptions &options, std::FILE *out) {
    iconpicture ia, ib;
    convertformat fa, fb;
    // When a cannot be read, b is not tried.
    if (!readone(a, options, fa, ia) || !readone(b, options, fb, ib)) return 2;
    icondifference d = diffpictures(ia, ib);
    // The picture comes before the text, so a failure here returns 2 with nothing printed on out.
    // It is drawn for equal icons as well.
    if (!picture.empty()) {
        std::vector<uint8_t> png;
        std::string reason;
        if (!diffpicture(ia, ib, png, reason)) return refuse(picture, "cannot draw: " + reason);
        if (!replacefile(picture.c_str(), png.data(), png.size(), reason))
            return refuse(picture, "cannot write: " + reason);
    }
    std::string text = difftext(shown(a), ia, shown(b), ib, d);
    std::fwrite(text.data(), 1, text.size(), out);
    // Flushing now brings out a write error while the exit code can still tell of it.
    if (std::fflush(out) != 0) return refuse("standard output", std::strerror(errno));
    return d.same ? 0 : 1;
}

int mergefiles(const std::string &base, const std::string &ours, const std::string &theirs,
               const std::string &output, const std::string &listname,
               const convertoptions &options) {
    // The index has a fixed meaning from here on: 0 is the base, 1 ours, 2 theirs.
    const std::string names[3] = {base, ours, theirs};
    iconpicture icons[3];
    convertformat formats[3];
    // An icon added on both sides has no base: git hands the driver an empty file for it.
    struct stat st;
    const bool nobase = stat(base.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    // A size of 0 x 0 stands for "no base"; the message at the end tests the width to say so.
    if (nobase) icons[0] = iconpicture{0, 0, {}, {}, {}};
    for (int k = 0; k < 3; ++k) {
        if (names[k] == STANDARD_STREAM)
            return refuse(names[k], "a merge reads three files, not standard input");
        if (k == 0 && nobase) continue;
        if (!readone(names[k], options, formats[k], icons[k])) return 2;
        // An absent base takes the format of ours, so that the comparison below passes.
        if (k == 1 && nobase) formats[0] = formats[1];
    }
    for (int k : {0, 2})
        if (formats[k] != formats[1])
            return refuse(names[k], std::string("its format (") + formatinfo(formats[k]).kind +
                                        ") is not that of " + ours + " (" +
                                        formatinfo(formats[1]).kind +
                                        "): a merge takes three files of one format");
    mergeresult merge = mergepictures(icons[0], icons[1], icons[2]);
    const std::string target = output.empty() ? ours : output;
    std::vector<uint8_t> bytes;
    std::string reason;
    // Encoding comes before any file is written, so an icon that cannot be converted leaves the
    // disk untouched.
    if (!writeicon(formats[1], merge.merged, options, target, false, bytes, reason))
        return refuse(target, "cannot convert: " + reason);
    // Under git the merge may run on temporary files; listname then names the conflict files, and
    // the icon in the messages, after the real path.
    const std::string beside = listname.empty() ? target : listname;
    const std::string list = conflictlistname(beside), picture = list + ".png";
    std::vector<std::string> outputs;
    std::vector<std::vector<uint8_t>> contents;
    if (!merge.clean()) {
        std::string text = conflicttext(beside, icons[0], icons[2], merge);
        std::vector<uint8_t> png;
        if (!mergepicture(icons[0], icons[1], icons[2], merge, png, reason))
            return refuse(picture, "cannot draw: " + reason);
        // The order matters: writetogether puts files in place as listed, and the icon is added
        // after these two.
        outputs = {list, picture};
        contents = {std::vector<uint8_t>(text.begin(), text.end()), std::move(png)};
    }
    outputs.push_back(target);
    contents.push_back(std::move(bytes));
    if (!writetogether(outputs, contents)) return 2;
    // A clean merge has written the target alone and prints nothing.
    if (merge.clean()) return 0;
    if (merge.whole)
        std::fprintf(stderr,
                     "pixomat-convert: %s: the size changed (base %s, ours %s, theirs %s) while "
                     "the other side changed too, or it was added on both: the whole icon is a "
                     "conflict; it holds ours, "
                     "%s lists it and %s shows the three\n",
                     beside.c_str(),
                     icons[0].width ? sizetext(icons[0]).c_str() : "none: added on both sides",
                     sizetext(icons[1]).c_str(), sizetext(icons[2]).c_str(), list.c_str(),
                     picture.c_str());
    else
        std::fprintf(stderr,
                     "pixomat-convert: %s: %s changed on both sides to different colours: it "
                     "holds ours there, %s lists them and %s shows them\n",
                     beside.c_str(), pixels(static_cast<long>(merge.conflicts.size())).c_str(),
                     list.c_str(), picture.c_str());
    // Git takes a nonzero exit from a merge driver as a conflict left for the user to settle.
    return 1;
}
