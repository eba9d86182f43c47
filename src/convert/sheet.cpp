// Sprite sheets: one picture cut into icons by a tile size, with a gap between the tiles and a
// margin around them, in reading order; and icons joined into one sheet, each in a cell the
// size of the largest, with a text index of names and places.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "convert/colourmap.h"
#include "convert/convert.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

// No sheet worth cutting is larger, nor cut into more icons.
constexpr size_t SHEET_PIXELS = size_t(1) << 24;
constexpr long SHEET_TILES = 10000;

}  // namespace

// Decodes the PNG to RGBA, works out how many whole tiles fit, then maps each tile's pixels to EGA
// colour numbers. tiles and clears grow in step, so clears[i] flags the see-through pixels of
// tiles[i]. Both are emptied only once the grid is accepted, and a colour refused midway leaves
// the tiles cut so far in them, so their contents count only when the result is true.
bool splitpicture(const uint8_t *data, size_t length, const convertoptions &options,
                  const sheetgrid &grid, std::vector<iconpicture> &tiles,
                  std::vector<std::vector<uint8_t>> &clears, std::string &reason) {
    pngimage image;
    if (!ispng(data, length)) {
        reason = "a sheet to cut is a PNG";
        return false;
    }
    if (!decodepng(data, length, PNG_AS_RGBA, image, reason, SHEET_PIXELS, {})) {
        reason = "not a PNG that can be read: " + reason;
        return false;
    }
    // Tile size plus gap is the divisor below, so it must be above zero in both directions.
    long step = grid.width + grid.gap, stepy = grid.height + grid.gap;
    // The last tile needs no gap after it, so one gap is added before dividing. A picture 100 wide
    // with margin 2, gap 1 and tiles of 16 gives (100 - 4 + 1) / 17 = 5 columns; the 12 pixels
    // left over are ignored.
    long columns = (image.width - 2L * grid.margin + grid.gap) / step;
    long rows = (image.height - 2L * grid.margin + grid.gap) / stepy;
    if (columns < 1 || rows < 1) {
        reason = "the picture is " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + ", too small for one " +
                 std::to_string(grid.width) + " x " + std::to_string(grid.height) + " tile";
        return false;
    }
    if (columns * rows > SHEET_TILES) {
        reason = "it would make " + std::to_string(columns * rows) + " icons of " +
                 std::to_string(grid.width) + " x " + std::to_string(grid.height) + ", more than " +
                 std::to_string(SHEET_TILES);
        return false;
    }
    colourmapper mapper;
    mapper.nearest = options.nearest;
    mapper.hint = options.nearesthint;
    tiles.clear(), clears.clear();
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < columns; ++c) {
            iconpicture tile;
            tile.width = grid.width, tile.height = grid.height;
            tile.pixels.resize(static_cast<size_t>(grid.width) * grid.height);
            std::vector<uint8_t> clear(tile.pixels.size(), 0);
            long left = grid.margin + c * step, top = grid.margin + r * stepy;
            for (int y = 0; y < grid.height; ++y)
                for (int x = 0; x < grid.width; ++x) {
                    const uint8_t *p =
                        &image.pixels[(static_cast<size_t>(top + y) * image.width + left + x) * 4];
                    size_t i = static_cast<size_t>(y) * grid.width + x;
                    // Only alpha 0 counts as see-through; a partly transparent pixel is mapped by
                    // its colour alone. Skipping the mapper here means the hidden colour of such a
                    // pixel can't make the sheet fail.
                    if (p[3] == 0) {
                        tile.pixels[i] = static_cast<uint8_t>(options.background);
                        clear[i] = 1;
                        continue;
                    }
                    uint32_t rgb = static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
                    // The position passed is that in the whole sheet, not in the tile.
                    if (!mapper.map(rgb, static_cast<int>(left + x), static_cast<int>(top + y),
                                    tile.pixels[i], reason))
                        return false;
                    // Compared after mapping, because options.transparent is an EGA colour number.
                    // The pixel keeps its colour here and is only flagged.
                    if (options.transparent >= 0 && tile.pixels[i] == options.transparent)
                        clear[i] = 1;
                }
            tiles.push_back(std::move(tile));
            clears.push_back(std::move(clear));
        }
    return true;
}

// Needs at least one icon and grid.columns of 1 or more, since columns divides below, and a name
// for each icon at the same position.
bool joinpicture(const std::vector<iconpicture> &icons, const std::vector<std::string> &names,
                 const sheetgrid &grid, std::vector<uint8_t> &png, std::string &index,
                 std::string &reason) {
    int cellw = 0, cellh = 0;
    for (const iconpicture &icon : icons)
        cellw = std::max(cellw, icon.width), cellh = std::max(cellh, icon.height);
    // Fewer icons than grid.columns narrow the sheet, so no empty columns are made.
    long columns = std::min<long>(grid.columns, static_cast<long>(icons.size()));
    // Rounds up: 10 icons in 4 columns take (10 + 3) / 4 = 3 rows.
    long rows = (static_cast<long>(icons.size()) + columns - 1) / columns;
    long w = 2L * grid.margin + columns * cellw + (columns - 1) * grid.gap;
    long h = 2L * grid.margin + rows * cellh + (rows - 1) * grid.gap;
    // One byte a pixel; margins, gaps and the unused room of cells and of the last row stay colour
    // 0.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 0);
    index = "# name x y width height\n";
    for (size_t k = 0; k < icons.size(); ++k) {
        const iconpicture &icon = icons[k];
        long left = grid.margin + static_cast<long>(k % columns) * (cellw + grid.gap);
        long top = grid.margin + static_cast<long>(k / columns) * (cellh + grid.gap);
        for (int y = 0; y < icon.height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(top + y) * w + left],
                        &icon.pixels[static_cast<size_t>(y) * icon.width], icon.width);
        // The size listed is the icon's own, not the cell's, so a smaller icon, placed at its
        // cell's top left, can be found exactly.
        index += names[k] + " " + std::to_string(left) + " " + std::to_string(top) + " " +
                 std::to_string(icon.width) + " " + std::to_string(icon.height) + "\n";
    }
    return encodeindexedpng(static_cast<int>(w), static_cast<int>(h), pixels.data(),
                            static_cast<size_t>(w), egapalette, EGA_COLOURS, 4, {}, png, reason);
}

// Puts the number before the extension: sheet.png with 7 becomes sheet-007.png. Numbers from 1000
// up simply take more digits.
std::string tileoutput(const std::string &output, size_t number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "-%03zu", number);
    size_t slash = output.rfind('/');
    size_t dot = output.rfind('.');
    // A dot in a directory name or at the start of the file name begins no extension, so
    // out.d/tile becomes out.d/tile-007 and .icon becomes .icon-007.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return output + digits;
    return output.substr(0, dot) + digits + output.substr(dot);
}
