// Whole-image operations on pixel arrays: flip, rotate, shift with wrap-around, colour
// replace, crop and paste. They know nothing of the screen: the editor reads a rectangle of the
// preview into a pixel array, transforms it here and writes it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A rectangle of colour numbers, row by row.
struct pixelarea {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    uint8_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
};

pixelarea makearea(int w, int h, uint8_t colour = 0);

void flipleftright(pixelarea &a);
void fliptopbottom(pixelarea &a);
// A quarter turn clockwise: the result is h x w, and the old left column becomes the top row.
pixelarea rotate90(const pixelarea &a);
// Moves every pixel by (dx, dy); what leaves one edge comes back at the opposite one.
void shiftwrap(pixelarea &a, int dx, int dy);
// Every pixel of colour from becomes colour to; returns how many changed.
int replacecolour(pixelarea &a, uint8_t from, uint8_t to);
// The part of a from (x, y), w x h; the rectangle must lie inside a.
pixelarea croparea(const pixelarea &a, int x, int y, int w, int h);
// Puts clip into dest with its top-left pixel at (x, y); whatever falls outside dest is
// left out, so a clip larger than dest, or partly off it, is clipped, never refused.
void pastearea(pixelarea &dest, const pixelarea &clip, int x, int y);

// Masks are pixel arrays of 1 (in) and 0 (out). regionmask holds the pixels of a's colour at
// (x, y) that join it through neighbours across edges (the region a flood fill from there
// fills), colourmask every pixel of colour.
pixelarea regionmask(const pixelarea &a, int x, int y);
pixelarea colourmask(const pixelarea &a, uint8_t colour);
// The smallest rectangle holding every pixel in mask (w 0 when it holds none).
struct arearect {
    int x = 0, y = 0, w = 0, h = 0;
};
arearect maskbounds(const pixelarea &mask);

// The text form of a clip: one line a row, one hex digit a pixel, each line ending in a line
// feed. Read as the icon's text form is (image/textform.h), by the same reader: comments,
// "padding" and "tail" taken (a clip keeps only the pixels), and the same faults refused in the
// same words, a size beyond maxw x maxh among them.
std::string areatotext(const pixelarea &a);
bool textoarea(const std::string &text, int maxw, int maxh, pixelarea &a, std::string &reason);
