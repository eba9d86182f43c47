// Icons under version control: --diff of two icon files, with a picture of what changed, and
// --merge of three, the merge driver git runs, which leaves a conflict list and a picture of
// the three sides beside the icon when the sides clash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "image/iconmerge.h"

// What --diff prints of icons a and b under their names: their sizes, the pixels changed and
// their bounding box, the colour changes that occur most, the padding bits and trailer.
std::string difftext(const std::string &aname, const iconpicture &a, const std::string &bname,
                     const iconpicture &b, const icondifference &d);
// The pictures side by side, enlarged, as an indexed PNG: each icon, then a panel that is white
// where the changes lie (the difference of a and b) or the conflicts (of a merge).
bool diffpicture(const iconpicture &a, const iconpicture &b, std::vector<uint8_t> &png,
                 std::string &reason);
bool mergepicture(const iconpicture &base, const iconpicture &ours, const iconpicture &theirs,
                  const mergeresult &merge, std::vector<uint8_t> &png, std::string &reason);

// --diff A B [PICTURE]: the difference on out; 0 when the icons are the same, 1 when they
// differ, 2 when a file cannot be read or the picture written (with the reason on stderr).
int difffiles(const std::string &a, const std::string &b, const std::string &picture,
              const convertoptions &options, std::FILE *out);

// --merge BASE OURS THEIRS: the merge into output (OURS when empty), in the three files'
// format. With conflicts the output holds ours at the conflicting pixels, and the conflict list
// and its picture go beside listname (the output when empty): NAME.conflicts and
// NAME.conflicts.png. 0 merged, 1 conflicts, 2 an input that cannot be read, inputs of
// different formats or an output that cannot be written (and no file changed).
int mergefiles(const std::string &base, const std::string &ours, const std::string &theirs,
               const std::string &output, const std::string &listname,
               const convertoptions &options);
