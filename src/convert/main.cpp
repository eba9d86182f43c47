// pixomat-convert: the command line. It reads the options, then converts one input to one
// output, a batch of inputs into a folder, or describes files; usage errors end with status 2
// before any file is touched.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/diffmerge.h"

namespace {

// The formats' names, as --to and --from take them: "png|c|...".
std::string formatchoice(bool readable) {
    // With readable false each row of the table goes in, as --to wants it; with true only the rows
    // that have a reader, as --from does. A format added to the table shows up in the help without
    // a change here.
    std::string text;
    for (const formatrow &row : formattable())
        if (!readable || row.read) {
            if (!text.empty()) text += '|';
            text += row.name;
        }
    return text;
}

// The formats that hold several icons, as "a, b or c".
std::string severalnames() {
    // The names are gathered before any text is built because the separator depends on which name
    // is last. With three names, i = 1 gets ", " and i = 2, where i + 1 equals the size, gets " or
    // "; with two names the result is "a or b".
    std::vector<std::string> names;
    for (const formatrow &row : formattable())
        if (row.several) names.push_back(row.name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// The format lists come from formattable(), so they follow the table. The option limits are
// written out by hand in the text, so a limit changed in optionvalue() has to be changed here as
// well.
std::string helptext() {
    std::string outputs;
    // Rows whose extension string is empty are skipped: such a format is reached by --to alone,
    // and it would leave a stray ", " in the list.
    for (const formatrow &row : formattable())
        if (*row.extensions) outputs += std::string(outputs.empty() ? "" : ", ") + row.extensions;
    // Both lists are made before the text, as the next step decides where each one goes by its
    // length.
    std::string to = formatchoice(false), from = formatchoice(true);
    // Each list on a line of its own when it would not fit after its words.
    to = (to.size() > 16 ? "\n                        " : " ") + to;
    // The limits differ because the words before the lists do. The --to words end at column 63, so
    // a space and 16 characters fill 80; the --from words end at column 73, so a space and 4
    // characters reach 78. The 24 spaces bring a moved list under the column of the descriptions.
    from = (from.size() > 4 ? "\n                        " : " ") + from;
    return "Usage: pixomat-convert [OPTIONS] INPUT OUTPUT\n"
           "       pixomat-convert [OPTIONS] --to FORMAT -o DIR FILE...\n"
           "       pixomat-convert [OPTIONS] --set FILE... OUTPUT\n"
           "       pixomat-convert [OPTIONS] --frames FILE... OUTPUT.gif\n"
           "       pixomat-convert --info FILE...\n"
           "       pixomat-convert --diff A B [PICTURE.png]\n"
           "       pixomat-convert --merge BASE OURS THEIRS [-o OUT] [--path NAME]\n"
           "\n"
           "Converts 16-colour icon files to and from PNG, BMP, PCX, XPM and a text form,\n"
           "and into GIF, Windows icons, C and assembler data. The input's format comes\n"
           "from its content: a PNG, BMP, PCX or XPM by its signature, the text form when\n"
           "the name ends in .txt, else an icon file. The output's format comes from its\n"
           "name: " +
           outputs +
           ",\n"
           "anything else an icon file (a Windows icon is --to winico); other programs'\n"
           "picture names (.jpg, .webp, .tif, ...) are refused. - is standard input or\n"
           "output; with --to and no output, the output is standard output.\n"
           "\n"
           "  --to FORMAT           the output's format, whatever its name:" +
           to +
           "\n"
           "  --from FORMAT         the input's format, whatever its content or name:" +
           from + "\n" +
           "  -o DIR                convert every FILE to DIR/NAME.png, .c, .txt, .ICO, ...\n"
           "  -j N                  convert N files at once (a batch; default 1)\n"
           "  --force               replace outputs that exist already\n"
           "  --scale N             PNG out: N x N pixels for each icon pixel (1 to 16);\n"
           "                        PNG in: shrink whole N x N blocks to one pixel\n"
           "  --aspect 4:3          PNG: pixels as tall as the 4:3 monitor showed them (1:1: "
           "square)\n"
           "  --nearest             PNG in: other colours become the nearest of the 16 EGA "
           "colours\n"
           "  --background N        PNG in: the colour (0 to 15) of transparent pixels (default "
           "0)\n"
           "  --layout L            C and assembler: planar (the icon file's bytes, default),\n"
           "                        linear (a byte a pixel) or packed (two pixels a byte)\n"
           "  --type T              C and assembler: unsigned-char (default), uint8_t or\n"
           "                        uint16_t (little-endian words)\n"
           "  --transparent N       colour N (0 to 15) is see-through, as alpha 0 in a PNG is\n"
           "  --mask                also write the sprite's mask (15 where the background shows,\n"
           "                        the picture 0 there): NAME_mask in C and assembler, else\n"
           "                        the file NAME-mask.EXT beside the output\n"
           "  --mask-in FILE        the mask of the input: a PNG out gets alpha 0 where it is 15\n"
           "  --tile WxH            cut the PNG sheet INPUT into W x H icons OUTPUT-000.EXT on,\n"
           "                        in reading order (with --gap N and --margin N pixels)\n"
           "  --join COLS           join the icons FILE... into the PNG sheet (the last name),\n"
           "                        COLS a row, with its index NAME-index.txt\n"
           "  --set                 write every FILE (a folder: its files in name order) into\n"
           "                        the one OUTPUT: C or assembler with a table, a Windows icon\n"
           "  --frames              the same as an animated GIF\n"
           "  --shifts N            C and assembler: N copies (2, 4, 8) shifted 8/N pixels more\n"
           "                        each, one byte a row wider, with their masks\n"
           "  --include-only        assembler without a section or exported labels\n"
           "  --delay MS            GIF: each frame's time (default 100)\n"
           "  --loop N              GIF: times it plays, 0 for ever (default)\n"
           "  --hotspot X,Y         Windows cursor (--to wincur, .cur): the hot spot\n"
           "  --palette FILE        write the 16 colours as a palette: FILE.gpl (GIMP), .pal\n"
           "                        (JASC), .act (Adobe) or .hex\n"
           "  --info                tell size, bytes, colours, trailer and validity of each FILE\n"
           "                        (and list a Windows icon's or cursor's images)\n"
           "  --diff                tell what changed from icon A to icon B (sizes, pixels,\n"
           "                        colours); PICTURE.png shows A, B and the changes\n"
           "  --merge               merge what OURS and THEIRS changed from BASE into OURS (or\n"
           "                        OUT); clashing pixels keep ours and are listed in\n"
           "                        NAME.conflicts, shown in NAME.conflicts.png, NAME being\n"
           "                        OURS, OUT or the --path NAME (git's %P)\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be converted, 2 a wrong command line;\n"
           "--diff: 0 the same, 1 different, 2 trouble; --merge: 0 merged, 1 conflicts,\n"
           "2 trouble.\n";
}

// It returns the status as well as printing, so that a caller can write return usage(...) and end
// the program with 2. readcommandline() relies on that number differing from its own -1 for going
// on.
int usage(const std::string &problem) {
    std::fprintf(stderr, "pixomat-convert: %s\nTry 'pixomat-convert --help'.\n", problem.c_str());
    return 2;
}

// Reads a plain decimal number from low to high, both included. Signs, spaces and trailing letters
// are refused by the digit check, and so is an empty text, which atoi would turn into 0.
bool number(const std::string &text, int low, int high, int &value) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // The value is stored before the range is checked, so after a false it may hold a number
    // outside the range. That does no harm as long as the caller stops there, as optionvalue()
    // does by returning a problem.
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// What the command line asks for.
struct commandline {
    // What the conversions themselves need; the fields after it choose the mode and are read by
    // run() and runversions().
    convertoptions options;
    // In the order given, which carries meaning: in the modes that make one output the last name
    // is that output, and --merge takes BASE, OURS and THEIRS by position.
    std::vector<std::string> files;
    // The value of -o: a folder for a batch, but the file to write for --merge.
    std::string dir;
    // batch is set by -o itself and kept apart from dir, so that -o with an empty value can be
    // told from no -o at all and be refused.
    bool info = false, batch = false;
    bool set = false, frames = false;  // several icons into the last file named
    bool diff = false, merge = false;
    std::string path;  // --merge: the icon's name that the conflict list goes beside
    // A name here is what selects the palette mode; there is no separate flag.
    std::string palette;
    // It also selects a mode: run() takes a nonzero width as --tile and nonzero columns as --join,
    // which works because both options refuse 0.
    sheetgrid grid;
    // Passed on for a batch only; the other modes do not read it.
    int jobs = 1;
};

// Takes the value of one option that has one; an empty problem when it is good.
std::string optionvalue(const std::string &option, const std::string &value, commandline &line) {
    // Values go straight into the command line as they are read, so when an option is given twice
    // the later one wins.
    convertoptions &options = line.options;
    if (option == "--to" || option == "--from") {
        // The two options share the lookup, but --from also needs a format with a reader.
        // FORMAT_NONE is tested first, so formatinfo() is asked about known formats only. The list
        // in the message is narrowed the same way, by !to.
        bool to = option == "--to";
        convertformat f = formatbyname(value);
        if (f == FORMAT_NONE || (!to && !formatinfo(f).read))
            return option + " takes " + formatnames(!to) + ", not " + value;
        (to ? options.to : options.from) = f;
    } else if (option == "-o") {
        line.dir = value;
        // Set even when the value is empty; run() and runversions() turn that case into a usage
        // error.
        line.batch = true;
    } else if (option == "-j") {
        if (!number(value, 1, 64, line.jobs)) return "-j takes 1 to 64 threads, not " + value;
    } else if (option == "--scale") {
        if (!number(value, 1, SCALE_MAX, options.scale))
            return "--scale takes 1 to " + std::to_string(SCALE_MAX) + ", not " + value;
    } else if (option == "--aspect") {
        if (value != "4:3" && value != "1:1") return "--aspect takes 4:3 or 1:1, not " + value;
        // 1:1 is stored too and not just accepted, so it undoes an earlier --aspect 4:3.
        options.aspect = value == "4:3";
    } else if (option == "--layout") {
        if (value == "planar")
            options.layout = LAYOUT_PLANAR;
        else if (value == "linear")
            options.layout = LAYOUT_LINEAR;
        else if (value == "packed")
            options.layout = LAYOUT_PACKED;
        else
            return "--layout takes planar, linear or packed, not " + value;
    } else if (option == "--type") {
        if (value == "unsigned-char")
            options.element = ELEMENT_UNSIGNED_CHAR;
        else if (value == "uint8_t")
            options.element = ELEMENT_UINT8;
        else if (value == "uint16_t")
            options.element = ELEMENT_UINT16;
        else
            return "--type takes unsigned-char, uint8_t or uint16_t, not " + value;
    } else if (option == "--tile") {
        // The test for npos has to come first: npos + 1 wraps to 0, and the height would then be
        // read from the start of the text. "32x24" gives width 32 and height 24; in "32x24x2" the
        // height text is "24x2", which number() refuses.
        size_t x = value.find('x');
        if (x == std::string::npos ||
            !number(value.substr(0, x), 1, ICON_MAX_WIDTH, line.grid.width) ||
            !number(value.substr(x + 1), 1, ICON_MAX_HEIGHT, line.grid.height))
            return "--tile takes WIDTHxHEIGHT, 1 to " + std::to_string(ICON_MAX_WIDTH) +
                   " by 1 to " + std::to_string(ICON_MAX_HEIGHT) + ", not " + value;
    } else if (option == "--join") {
        if (!number(value, 1, 1000, line.grid.columns))
            return "--join takes 1 to 1000 columns, not " + value;
    } else if (option == "--gap" || option == "--margin") {
        // The conditional picks the field itself, not a copy, so number() writes into the gap or
        // the margin directly.
        if (!number(value, 0, 1000, option == "--gap" ? line.grid.gap : line.grid.margin))
            return option + " takes 0 to 1000 pixels, not " + value;
    } else if (option == "--path") {
        line.path = value;
    } else if (option == "--palette") {
        line.palette = value;
    } else if (option == "--mask-in") {
        options.maskfile = value;
    } else if (option == "--shifts") {
        if (value != "2" && value != "4" && value != "8")
            return "--shifts takes 2, 4 or 8 copies, not " + value;
        // The check above leaves a single digit, so subtracting '0' gives the number: '8' becomes
        // 8.
        options.shifts = value[0] - '0';
    } else if (option == "--delay") {
        if (!number(value, 0, 655350, options.delay))
            return "--delay takes 0 to 655350 milliseconds, not " + value;
    } else if (option == "--loop") {
        if (!number(value, 0, 65536, options.loop))
            return "--loop takes 0 (for ever) to 65536 times, not " + value;
    } else if (option == "--hotspot") {
        // Split like --tile, with the missing comma caught before the second substr. The upper
        // ends are one below the icon's largest size because the hot spot is a pixel position
        // counted from 0.
        size_t comma = value.find(',');
        if (comma == std::string::npos ||
            !number(value.substr(0, comma), 0, ICON_MAX_WIDTH - 1, options.hotspotx) ||
            !number(value.substr(comma + 1), 0, ICON_MAX_HEIGHT - 1, options.hotspoty))
            return "--hotspot takes X,Y, 0 to 191 and 0 to 173, not " + value;
    } else if (option == "--transparent") {
        if (!number(value, 0, 15, options.transparent))
            return "--transparent takes a colour 0 to 15, not " + value;
    } else if (!number(value, 0, 15, options.background)) {
        // The last branch does not test its name: whatever no earlier branch took is read as
        // --background. A new option with a value therefore needs a branch above this one as well
        // as an entry in readcommandline()'s list.
        return "--background takes a colour 0 to 15, not " + value;
    }
    return "";
}

// Reads the arguments; -1 to go on, else the status to end with (after --help, --version or a
// usage error).
int readcommandline(int argc, char **argv, commandline &line) {
    // Set by "--"; from then on each argument is a file name, also one that begins with '-'.
    bool optionsdone = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        // The stream name is tested before the dash, so it counts as a file and not as an option.
        // An empty argument lands here as well, as arg[0] is then the terminating zero.
        if (optionsdone || arg == STANDARD_STREAM || arg[0] != '-') {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsdone = true;
            continue;
        }
        // Acts as soon as it is reached: a wrong option before it still ends with a usage error,
        // while the arguments after it are not looked at.
        if (arg == "--help") {
            std::fputs(helptext().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("pixomat-convert 1.10");
            return 0;
        }
        // The chain below has no test in its last arm, so a name added to this condition alone
        // would switch on includeonly. Both places have to be changed together.
        if (arg == "--set" || arg == "--frames" || arg == "--include-only" || arg == "--diff" ||
            arg == "--merge") {
            (arg == "--set"      ? line.set
             : arg == "--frames" ? line.frames
             : arg == "--diff"   ? line.diff
             : arg == "--merge"  ? line.merge
                                 : line.options.includeonly) = true;
            continue;
        }
        // Here the arm without a test is --info, with the same rule for adding a flag. A flag
        // written with a value, such as --force=1, matches no name here and ends as an unknown
        // option.
        if (arg == "--nearest" || arg == "--force" || arg == "--info" || arg == "--mask") {
            (arg == "--nearest" ? line.options.nearest
             : arg == "--force" ? line.options.force
             : arg == "--mask"  ? line.options.mask
                                : line.info) = true;
            continue;
        }
        // --name=VALUE, --name VALUE, -xVALUE or -x VALUE.
        std::string option = arg;
        // Kept apart from value because a value may be given and still be empty, as in --path=;
        // that must not make the next argument the value.
        bool hasvalue = false;
        // Only the first '=' splits, so --path=a=b has the value "a=b". In the short form
        // everything after the letter is the value: -j8 gives "-j" and "8", and -o=x gives "=x".
        if (size_t equals = arg.find('='); arg[1] == '-' && equals != std::string::npos)
            option = arg.substr(0, equals), value = arg.substr(equals + 1), hasvalue = true;
        else if (arg[1] != '-' && arg.size() > 2)
            option = arg.substr(0, 2), value = arg.substr(2), hasvalue = true;
        // The options that take a value. Each is handled by optionvalue(), which relies on this
        // list to keep unknown names away from it.
        const char *known[] = {"--to",         "--from",    "-o",      "-j",        "--scale",
                               "--aspect",     "--layout",  "--type",  "--mask-in", "--transparent",
                               "--background", "--palette", "--tile",  "--join",    "--gap",
                               "--margin",     "--shifts",  "--delay", "--loop",    "--hotspot",
                               "--path"};
        bool takesvalue = false;
        for (const char *k : known) takesvalue = takesvalue || option == k;
        // The message shows the argument as typed, with any value attached to it.
        if (!takesvalue) return usage("unknown option " + arg);
        if (!hasvalue) {
            if (i + 1 == argc) return usage(option + " needs a value");
            // The next argument is taken whatever it looks like, so a value may begin with '-',
            // and the loop then passes over it.
            value = argv[++i];
        }
        if (std::string problem = optionvalue(option, value, line); !problem.empty())
            return usage(problem);
    }
    // No exit status is negative, so main() can tell going on from ending with 0 or 2.
    return -1;
}

// A usage error for an output named as a picture format not written, unless --to names the
// format; else "".
std::string unwritten(const commandline &line, const std::string &output) {
    // An empty ending means the name is no such picture name. With --to the name does not choose
    // the format, so any name passes.
    std::string ending = unwrittenextension(output);
    if (line.options.to != FORMAT_NONE || ending.empty()) return "";
    return output + ": " + ending + " is not a format written here; the formats are " +
           formatnames(false) + " (--to FORMAT writes one under any name)";
}

// --diff and --merge; the exit status.
int runversions(const commandline &line) {
    // Called by run() before its own checks, so what does not go with these two modes has to be
    // refused here.
    const std::vector<std::string> &files = line.files;
    if (line.diff && line.merge) return usage("--diff and --merge: one at a time");
    if (line.info || !line.palette.empty() || line.grid.width || line.grid.columns)
        return usage(std::string(line.diff ? "--diff" : "--merge") + " takes files only");
    if (line.diff) {
        // For --diff the picture to write is the third file, so -o has no use; --path only names
        // the conflict list of a merge.
        if (line.batch || !line.path.empty()) return usage("--diff takes no -o and no --path");
        if (files.size() != 2 && files.size() != 3)
            return usage("--diff takes two icons and a picture to write, if wanted");
        // An empty name stands for no picture. The report goes to standard output, as it is the
        // result here, and the status is passed on as it comes.
        return difffiles(files[0], files[1], files.size() == 3 ? files[2] : "", line.options,
                         stdout);
    }
    if (files.size() != 3) return usage("--merge takes BASE, OURS and THEIRS");
    // An empty dir would otherwise look to mergefiles() just like a merge without -o.
    if (line.batch && line.dir.empty()) return usage("-o needs a file");
    return mergefiles(files[0], files[1], files[2], line.dir, line.path, line.options);
}

// Runs what the command line asks for; the exit status.
int run(const commandline &line) {
    // The modes are tried in a fixed order: versions, palette, sheets, sets, info, batch, then a
    // single conversion. Each one returns, and each refuses what belongs to a later mode, so
    // moving a block changes which message a mixed command line gets.
    const std::vector<std::string> &files = line.files;
    if (line.diff || line.merge) return runversions(line);
    // Only where the last name is an output: in a batch and with --info the files are inputs, and
    // a picture name among them is no reason to stop here.
    if (!files.empty() && !line.batch && !line.info)
        if (std::string problem = unwritten(line, files.back()); !problem.empty())
            return usage(problem);
    if (!line.palette.empty()) {
        if (!files.empty() || line.batch || line.info)
            return usage("--palette FILE writes the palette alone, without other files");
        return writepalette(line.palette, line.options.force);
    }
    if (line.grid.width && line.grid.columns)
        return usage("--tile cuts a sheet, --join makes one: not both");
    if (line.grid.width || line.grid.columns) {
        if (line.batch || line.info) return usage("a sheet is cut or joined without -o and --info");
        // --tile needs exactly two names, --join at least one icon and the sheet. The check also
        // makes files[1] and end() - 1 below valid.
        if (files.size() < 2 || (line.grid.width && files.size() != 2))
            return usage(line.grid.width ? "--tile takes one sheet and one output name"
                                         : "--join takes the icons and then the sheet to make");
        if (line.grid.width) return splitsheet(files[0], files[1], line.options, line.grid);
        std::vector<std::string> icons(files.begin(), files.end() - 1);
        // The sheet's name alone decides here; --to does not turn another name into a sheet.
        if (formatofname(files.back()) != FORMAT_PNG) return usage("--join makes a .png sheet");
        return joinsheet(icons, files.back(), line.options, line.grid);
    }
    if (line.set || line.frames) {
        if (line.set && line.frames) return usage("--set and --frames: give one of them");
        const char *what = line.set ? "--set" : "--frames";
        if (line.batch || line.info)
            return usage(std::string(what) + " takes neither -o nor --info");
        if (files.size() < 2)
            return usage(std::string(what) + " takes the icons and then the file to make");
        // The format is settled before any icon is read, and --to goes before the name, so --set
        // --to winico works with any output name.
        convertformat to =
            line.options.to != FORMAT_NONE ? line.options.to : formatofname(files.back());
        if (line.frames && to != FORMAT_GIF) return usage("--frames makes a .gif");
        if (!formatinfo(to).several)
            return usage("--set writes " + severalnames() + ", not " + formatinfo(to).name);
        // The last name is the output and is left out of the icons; the size check above leaves at
        // least one.
        return convertset(std::vector<std::string>(files.begin(), files.end() - 1), files.back(),
                          line.options);
    }
    if (line.info) {
        if (line.batch) return usage("--info takes files only, not -o");
        if (files.empty()) return usage("--info needs a file");
        return describefiles(files, line.options);
    }
    if (line.batch) {
        if (line.dir.empty()) return usage("-o needs a folder");
        if (line.options.to == FORMAT_NONE) return usage("a batch into a folder needs --to FORMAT");
        if (files.empty()) return usage("a batch needs files to convert");
        // The whole list is checked before the batch starts, so a stream name late in it stops the
        // run before any output is written.
        for (const std::string &f : files)
            if (f == STANDARD_STREAM) return usage("a batch reads files, not standard input");
        return convertbatch(files, line.dir, line.options, line.jobs);
    }
    if (files.size() == 1 && line.options.to != FORMAT_NONE) {
        // The command line is const, so a copy gets standard output as its second file and goes
        // through run() again. It cannot come back here, as it now has two files, and the --to it
        // needs to get here satisfies the check for standard output below.
        commandline tostdout = line;
        tostdout.files.push_back(STANDARD_STREAM);
        return run(tostdout);
    }
    if (files.size() != 2)
        return usage(files.empty() ? "give an input and an output"
                                   : "give one input and one output, or -o DIR for many files");
    // A stream has no name to take a format from, so without --to there is nothing to choose by.
    if (files[1] == STANDARD_STREAM && line.options.to == FORMAT_NONE)
        return usage("standard output needs --to FORMAT");
    convertresult r = convertfile(files[0], files[1], line.options);
    // Printed after a success too, since messages may then hold notes. They go to standard error
    // because the converted file itself may be on standard output.
    std::fputs(r.messages.c_str(), stderr);
    return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    // The buffers a batch's threads free go back to their pools instead of to the kernel: handing
    // pages back costs every thread a flush of its address translations.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The trim threshold alone would not do: a block that malloc gets by mmap goes back to the
    // kernel as soon as it is freed. Up to 32 MiB, blocks now come from the heap instead. Both
    // limits are set before the command line is read, so they hold for all the work that follows.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    commandline line;
    int status = readcommandline(argc, argv, line);
    // 0 after --help or --version and 2 after a usage error end the program here, before run()
    // touches a file.
    return status >= 0 ? status : run(line);
}
