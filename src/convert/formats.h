// The procedures of the format table's rows (convert.cpp), each defined in its format's own
// file as formatproc::NAME, so that a definition whose signature differs from its declaration
// here is a compile error in that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"

namespace formatproc {

// The bounds of the readable formats (the row's bound), each in its format's file.
size_t pngbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
// Both strings have the same type, so a definition that swaps toolong and reason still compiles;
// keep their order the same in each bound.
size_t textbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
size_t bmpbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
size_t pcxbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
size_t xpmbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
// Each format with a bound here also has a reader below; C source, assembler, GIF and the Windows
// forms have neither and are only written.
size_t iconbound(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);

// PNG (iconpng.cpp); its signature test is the PNG library's ispng.
bool readpng(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason);
// Define these with the qualified name, formatproc::writepng. A definition inside a reopened
// namespace block with a different parameter list would be a new overload, and the mistake would
// surface only at link time.
bool writepng(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
// The text form (textform.cpp).
bool readtext(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
              std::string &note, std::string &reason);
// Having both a reader and a writer is what lets a format be merged, since mergefiles writes its
// result in the format it read.
bool writetext(const iconpicture &icon, const convertoptions &options, const std::string &name,
               std::vector<uint8_t> &out, std::string &reason);
// C source and header (csource.cpp).
bool writecsource(const iconpicture &icon, const convertoptions &options, const std::string &name,
                  std::vector<uint8_t> &out, std::string &reason);
// Source and header are separate procedures of one signature, so exchanging them where they are
// used would not be caught by the compiler.
bool writecheader(const iconpicture &icon, const convertoptions &options, const std::string &name,
                  std::vector<uint8_t> &out, std::string &reason);
// A set writer differs from the single one in its first parameter alone: a list of seticon in
// place of one iconpicture. PNG, text, BMP, PCX, XPM and the icon file have no set form.
bool writecsourceset(const std::vector<seticon> &icons, const convertoptions &options,
                     const std::string &name, std::vector<uint8_t> &out, std::string &reason);
bool writecheaderset(const std::vector<seticon> &icons, const convertoptions &options,
                     const std::string &name, std::vector<uint8_t> &out, std::string &reason);
// NASM and GNU as (asmsource.cpp).
bool writenasm(const iconpicture &icon, const convertoptions &options, const std::string &name,
               std::vector<uint8_t> &out, std::string &reason);
// The two assemblers have different syntax, hence a pair of writers for each, single and set.
bool writegas(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
bool writenasmset(const std::vector<seticon> &icons, const convertoptions &options,
                  const std::string &name, std::vector<uint8_t> &out, std::string &reason);
bool writegasset(const std::vector<seticon> &icons, const convertoptions &options,
                 const std::string &name, std::vector<uint8_t> &out, std::string &reason);
// BMP (bmpform.cpp).
bool isbmp(const uint8_t *data, size_t length);
// The test isbmp gives only yes or no, so the explanation for a damaged file has to come from the
// reader's reason. In the readers note comes before reason, and swapping these two would compile
// as well.
bool readbmp(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason);
bool writebmp(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
// PCX (pcxform.cpp).
bool ispcx(const uint8_t *data, size_t length);
bool readpcx(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason);
// As with the other writers, the encoded bytes are handed back in out and a failure is told
// through the result and reason.
bool writepcx(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
// GIF, still or animated (gifform.cpp), where the converter is built with giflib.
bool writegif(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
// The declarations stand in every build, but the definitions need giflib: a use outside the same
// build condition compiles and then fails to link.
bool writegifset(const std::vector<seticon> &icons, const convertoptions &options,
                 const std::string &name, std::vector<uint8_t> &out, std::string &reason);
// XPM (xpmform.cpp).
bool isxpm(const uint8_t *data, size_t length);
// Takes a pointer and a length, so the data need not end in a zero byte even though XPM is text.
bool readxpm(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason);
bool writexpm(const iconpicture &icon, const convertoptions &options, const std::string &name,
              std::vector<uint8_t> &out, std::string &reason);
// Windows icons and cursors (winicon.cpp).
bool writewinico(const iconpicture &icon, const convertoptions &options, const std::string &name,
                 std::vector<uint8_t> &out, std::string &reason);
bool writewinicoset(const std::vector<seticon> &icons, const convertoptions &options,
                    const std::string &name, std::vector<uint8_t> &out, std::string &reason);
bool writewincur(const iconpicture &icon, const convertoptions &options, const std::string &name,
                 std::vector<uint8_t> &out, std::string &reason);
// Icons and cursors share their signatures, single and set alike, so a mix-up between them also
// passes the compiler.
bool writewincurset(const std::vector<seticon> &icons, const convertoptions &options,
                    const std::string &name, std::vector<uint8_t> &out, std::string &reason);
// The icon file (iconform.cpp).
bool readiconfile(const uint8_t *data, size_t length, const convertoptions &options,
                  iconpicture &icon, std::string &note, std::string &reason);
// The reader and writer here carry "file" in their names, yet work on bytes in memory like the
// rest.
bool writeiconfile(const iconpicture &icon, const convertoptions &options, const std::string &name,
                   std::vector<uint8_t> &out, std::string &reason);

}  // namespace formatproc
