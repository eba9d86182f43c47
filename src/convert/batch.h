// Conversions of files: one input to one output, or many inputs into a folder, in parallel.
#pragma once

#include <string>
#include <vector>

#include "convert/convert.h"

// The name that means standard input or standard output.
constexpr char STANDARD_STREAM[] = "-";

// What one conversion had to say: failures and notes, one line each, naming the file.
struct convertresult {
    bool ok = false;
    std::string messages;
    bool skipped = false;  // in a batch: the output exists and was left as it is
};

// Converts the file input into the file output ("-" for the standard streams).
convertresult convertfile(const std::string &input, const std::string &output,
                          const convertoptions &options);

// Reads the icon in the file input ("-" for standard input) as a conversion reads it, and the
// format it was read in; reason says why it cannot be read.
bool readinputfile(const std::string &input, const convertoptions &options, convertformat &from,
                   iconpicture &icon, std::string &note, std::string &reason);

// The output of input in a batch into dir: dir/NAME.EXT, NAME the input's base name without
// its extension.
std::string batchoutput(const std::string &input, const std::string &dir, convertformat format);

// Converts every input into dir with the given number of threads, reports each failure as it
// comes (in the order of the inputs), a progress line when standard error is a terminal, and a
// count at the end. An output that exists already is skipped, with a word, unless
// options.force. Returns the exit status: 0, or 1 when any file failed.
int convertbatch(const std::vector<std::string> &inputs, const std::string &dir,
                 const convertoptions &options, int jobs);

// Prints what --info tells about each file; returns 0, or 1 when any is not a valid icon.
int describefiles(const std::vector<std::string> &inputs, const convertoptions &options);

// Writes the EGA colours as the palette file name asks for by its extension; the exit status.
int writepalette(const std::string &name, bool force);

// Cuts the sheet input into tiles written as output's name numbered NAME-000.EXT on (with
// their masks under --mask); the exit status.
int splitsheet(const std::string &input, const std::string &output, const convertoptions &options,
               const sheetgrid &grid);
// Joins the icons into the sheet PNG output, with its index NAME-index.txt; the exit status.
int joinsheet(const std::vector<std::string> &inputs, const std::string &output,
              const convertoptions &options, const sheetgrid &grid);

// The most icons one file of several takes.
constexpr size_t SET_LIMIT = 10000;
// Writes the icons of the files inputs (a folder gives its files in natural order) into the one
// file output, in a format that holds several (a set in C or assembler, GIF frames, a Windows
// icon's images); names that clash are said, and nothing is written when any input fails. The
// exit status.
int convertset(const std::vector<std::string> &inputs, const std::string &output,
               const convertoptions &options);
