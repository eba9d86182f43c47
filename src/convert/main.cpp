// pixomat-convert: the command line. It reads the options, then converts one input to one
// output, a batch of inputs into a folder, or describes files; usage errors end with status 2
// before any file is touched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/batch.h"

namespace {

const char HELP[] =
    "Usage: pixomat-convert [OPTIONS] INPUT OUTPUT\n"
    "       pixomat-convert [OPTIONS] --to FORMAT -o DIR FILE...\n"
    "       pixomat-convert --info FILE...\n"
    "\n"
    "Converts 16-colour icon files to and from PNG, C source and a text form.\n"
    "The input's format comes from its content: a PNG by its signature, the text form when\n"
    "the name ends in .txt, else an icon file. The output's format comes from its name:\n"
    ".png, .c or .h (a C array of the icon file's bytes), .txt (one line a row, one hex\n"
    "digit a pixel), anything else an icon file. - is standard input or output.\n"
    "\n"
    "  --to png|c|txt|icon   the output's format, whatever its name\n"
    "  --from png|txt|icon   the input's format, whatever its content or name\n"
    "  -o DIR                convert every FILE to DIR/NAME.png, .c, .txt or .ICO\n"
    "  -j N                  convert N files at once (a batch; default 1)\n"
    "  --force               replace outputs that exist already\n"
    "  --scale N             PNG: N x N pixels for each icon pixel (1 to 16)\n"
    "  --aspect 4:3          PNG: pixels as tall as the 4:3 monitor showed them (1:1: square)\n"
    "  --nearest             PNG in: other colours become the nearest of the 16 EGA colours\n"
    "  --background N        PNG in: the colour (0 to 15) of transparent pixels (default 0)\n"
    "  --info                tell size, bytes, colours, trailer and validity of each FILE\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be converted, 2 a wrong command line.\n";

int usage(const std::string &problem) {
    std::fprintf(stderr, "pixomat-convert: %s\nTry 'pixomat-convert --help'.\n", problem.c_str());
    return 2;
}

bool number(const std::string &text, int low, int high, int &value) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

bool formatnamed(const std::string &name, convertformat &format) {
    const struct {
        const char *name;
        convertformat format;
    } names[] = {{"png", FORMAT_PNG}, {"c", FORMAT_C}, {"txt", FORMAT_TXT}, {"icon", FORMAT_ICON}};
    for (const auto &n : names)
        if (name == n.name) format = n.format;
    return format != FORMAT_NONE;
}

}  // namespace

int main(int argc, char **argv) {
    convertoptions options;
    std::vector<std::string> files;
    std::string dir;
    bool info = false, batch = false, optionsdone = false;
    int jobs = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        if (optionsdone || arg == STANDARD_STREAM || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsdone = true;
            continue;
        }
        if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("pixomat-convert 1.10");
            return 0;
        }
        if (arg == "--nearest" || arg == "--force" || arg == "--info") {
            (arg == "--nearest" ? options.nearest : arg == "--force" ? options.force : info) = true;
            continue;
        }
        // --name=VALUE, --name VALUE, -xVALUE or -x VALUE.
        std::string option = arg;
        bool hasvalue = false;
        if (size_t equals = arg.find('='); arg[1] == '-' && equals != std::string::npos)
            option = arg.substr(0, equals), value = arg.substr(equals + 1), hasvalue = true;
        else if (arg[1] != '-' && arg.size() > 2)
            option = arg.substr(0, 2), value = arg.substr(2), hasvalue = true;
        const char *known[] = {"--to", "--from", "-o", "-j", "--scale", "--aspect", "--background"};
        bool takesvalue = false;
        for (const char *k : known) takesvalue = takesvalue || option == k;
        if (!takesvalue) return usage("unknown option " + arg);
        if (!hasvalue) {
            if (i + 1 == argc) return usage(option + " needs a value");
            value = argv[++i];
        }
        if (option == "--to" || option == "--from") {
            convertformat &f = option == "--to" ? options.to : options.from;
            f = FORMAT_NONE;
            if (!formatnamed(value, f) || (option == "--from" && f == FORMAT_C))
                return usage(option + " takes " +
                             (option == "--to" ? "png, c, txt or icon" : "png, txt or icon") +
                             ", not " + value);
        } else if (option == "-o") {
            dir = value;
            batch = true;
        } else if (option == "-j") {
            if (!number(value, 1, 64, jobs)) return usage("-j takes 1 to 64 threads, not " + value);
        } else if (option == "--scale") {
            if (!number(value, 1, SCALE_MAX, options.scale))
                return usage("--scale takes 1 to " + std::to_string(SCALE_MAX) + ", not " + value);
        } else if (option == "--aspect") {
            if (value != "4:3" && value != "1:1")
                return usage("--aspect takes 4:3 or 1:1, not " + value);
            options.aspect = value == "4:3";
        } else if (!number(value, 0, 15, options.background)) {
            return usage("--background takes a colour 0 to 15, not " + value);
        }
    }

    if (info) {
        if (batch) return usage("--info takes files only, not -o");
        if (files.empty()) return usage("--info needs a file");
        return describefiles(files, options);
    }
    if (batch) {
        if (dir.empty()) return usage("-o needs a folder");
        if (options.to == FORMAT_NONE) return usage("a batch into a folder needs --to FORMAT");
        if (files.empty()) return usage("a batch needs files to convert");
        for (const std::string &f : files)
            if (f == STANDARD_STREAM) return usage("a batch reads files, not standard input");
        return convertbatch(files, dir, options, jobs);
    }
    if (files.size() != 2)
        return usage(files.empty() ? "give an input and an output"
                                   : "give one input and one output, or -o DIR for many files");
    if (files[1] == STANDARD_STREAM && options.to == FORMAT_NONE)
        return usage("standard output needs --to FORMAT");
    convertresult r = convertfile(files[0], files[1], options);
    std::fputs(r.messages.c_str(), stderr);
    return r.ok ? 0 : 1;
}
