// PNG reading for builds that have no libpng (the browser): the same decoding as pngfile.cpp,
// with its own inflate. Pictures decode as RGBA the way libpng's expand, scale-16, grey-to-RGB
// and add-alpha transformations give them, or as stored (palette indices or grey levels).
// Critical chunks with a bad checksum are refused, as libpng refuses them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "png/pngfile.h"

namespace {

// Inflate (RFC 1951), decoding Huffman codes a bit at a time over counts per length.
struct bitreader {
    // The reader borrows these bytes, so the buffer they come from must stay alive and unchanged
    // while it is in use.
    const uint8_t *data;
    size_t length, at = 0;
    // Bits taken from data but not yet handed out, the next one lowest. Between successful calls
    // of take fewer than 8 remain, because a byte is fetched only when the bits at hand do not
    // suffice.
    uint32_t bits = 0;
    int count = 0;
    // Set when a read wants more bits than the data has, and not cleared by take. Such a read
    // returns 0, which is also a valid value, so callers must look at this flag; after several
    // reads in a row one look is enough.
    bool ended = false;
    int take(int n) {
        while (count < n) {
            if (at >= length) {
                ended = true;
                return 0;
            }
            // The new byte goes above the bits still waiting. The longest read here is 13 bits, so
            // at most 12 + 8 = 20 bits are held and 32 are plenty.
            bits |= static_cast<uint32_t>(data[at++]) << count;
            count += 8;
        }
        int v = static_cast<int>(bits & ((1u << n) - 1));
        bits >>= n;
        count -= n;
        return v;
    }
};

// The longest Huffman code deflate allows, in bits.
constexpr int MAXBITS = 15;

// A canonical code needs no stored bit patterns: count[n] says how many symbols have codes of n
// bits, and symbol lists the symbols by code length and, within a length, by value. 288 places
// hold the largest alphabet, that of the fixed literal and length code. count[0] is the number of
// symbols without a code.
struct huffman {
    std::array<short, MAXBITS + 1> count{};
    std::array<short, 288> symbol{};
};

// False when the lengths over-subscribe the code.
bool buildcode(huffman &h, const short *lengths, int n) {
    // Only the counts need clearing: decodesymbol reaches no more places of symbol than the counts
    // allow.
    h.count.fill(0);
    for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
    // A code without symbols is accepted, since a block made only of literals needs no distances.
    // Decoding with it gives -1.
    if (h.count[0] == n) return true;
    // left is the number of codes still free at each length: it doubles with each added bit, and
    // the codes of that length are taken off. Lengths 1, 2, 2 go 2 - 1 = 1, then 2 - 2 = 0, a full
    // code; three codes of length 1 give 2 - 3 = -1 and are refused. Codes left over are allowed,
    // and decodesymbol returns -1 when it meets one.
    int left = 1;
    for (int len = 1; len <= MAXBITS; ++len) {
        left = (left << 1) - h.count[len];
        if (left < 0) return false;
    }
    // offs[n] is where the symbols of length n begin in the sorted list. With lengths 2, 1, 2 for
    // symbols 0, 1, 2 the list becomes 1, 0, 2, which stands for the codes 0, 10 and 11.
    std::array<short, MAXBITS + 1> offs{};
    for (int len = 1; len < MAXBITS; ++len) offs[len + 1] = offs[len] + h.count[len];
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h.symbol[offs[lengths[s]]++] = static_cast<short>(s);
    return true;
}

// Reads one symbol, or returns -1 when the data ends or no code matches within 15 bits. At each
// length, first is the lowest code of that length and index the place of its symbol. With the list
// 1, 0, 2 and the bits 1, 1: one bit gives code 1, past the single code 0, so first becomes 2 and
// index 1; two bits give code 3, which is symbol[1 + (3 - 2)] = 2.
int decodesymbol(bitreader &in, const huffman &h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAXBITS; ++len) {
        // Huffman codes arrive highest bit first, unlike the other numbers in the stream, so each
        // is put together one bit at a time.
        code |= in.take(1);
        if (in.ended) return -1;
        int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// The shortest copy length for each of the symbols 257 to 285; the extra bits from the next table
// are added to it. Symbol 266 has place 9: base 13 and one extra bit, so a length of 13 or 14.
const short LENGTHBASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const short LENGTHEXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same scheme for distances: symbol 4 has base 5 and one extra bit, so a distance of 5 or 6.
const short DISTBASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                            33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const short DISTEXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes the symbols of one compressed block onto the end of out. True means either that the
// block's end symbol came or that out is full; the caller tells them apart by the size of out.
bool inflatecodes(bitreader &in, std::vector<uint8_t> &out, size_t most, const huffman &lengths,
                  const huffman &distances, std::string &reason) {
    for (;;) {
        int symbol = decodesymbol(in, lengths);
        // The fixed code also has codes for 286 and 287, which have no entry in the length tables.
        if (symbol < 0 || symbol > 285) {
            reason = "the compressed image data is damaged";
            return false;
        }
        if (symbol < 256) {
            if (out.size() >= most) return true;
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        int length = LENGTHBASE[symbol] + in.take(LENGTHEXTRA[symbol]);
        int d = decodesymbol(in, distances);
        // This test also catches data that ended within the length's extra bits, since the flag
        // stays set.
        if (d < 0 || d > 29 || in.ended) {
            reason = "the compressed image data is damaged";
            return false;
        }
        size_t distance = static_cast<size_t>(DISTBASE[d] + in.take(DISTEXTRA[d]));
        // A copy may reach back only to the first byte of output, so with 10 bytes written a
        // distance of 11 is refused.
        if (in.ended || distance > out.size()) {
            reason = "the compressed image data refers back too far";
            return false;
        }
        // The copy goes byte by byte because it may overlap what it writes: distance 1 and length
        // 5 repeat the last byte five times. It stops at most, so out never grows past it.
        for (int i = 0; i < length && out.size() < most; ++i)
            out.push_back(out[out.size() - distance]);
    }
}

// Inflates a zlib stream into at most most bytes (the rest is not needed); checks its sum when
// the stream ends within them.
bool inflatezlib(const std::vector<uint8_t> &z, size_t most, std::vector<uint8_t> &out,
                 std::string &reason) {
    // The two header bytes must name deflate with a window of at most 32 KiB, be a multiple of 31
    // when read as one number, and ask for no preset dictionary. 0x78 0x9C passes: 0x789C is 30876
    // = 31 * 996.
    if (z.size() < 2 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || (z[0] * 256 + z[1]) % 31 != 0 ||
        (z[1] & 0x20)) {
        reason = "the image data is not a zlib stream";
        return false;
    }
    bitreader in{z.data() + 2, z.size() - 2};
    out.clear();
    int last = 0;
    do {
        last = in.take(1);
        int type = in.take(2);
        if (in.ended) break;
        if (type == 0) {
            // A stored block starts on a byte boundary. Fewer than 8 bits are waiting here, all
            // from the byte already begun, so dropping them puts at on the block's length.
            in.bits = 0;
            in.count = 0;
            if (in.at + 4 > in.length) break;
            size_t n = in.data[in.at] | in.data[in.at + 1] << 8;
            // The length is followed by its complement: 5 is stored as 05 00 FA FF, and the two
            // numbers XOR to 0xFFFF.
            if ((n ^ (in.data[in.at + 2] | in.data[in.at + 3] << 8)) != 0xFFFF) {
                reason = "the compressed image data is damaged";
                return false;
            }
            in.at += 4;
            // The copy is limited both by the input left and by the room left in out; the
            // subtraction cannot wrap, as out never holds more than most bytes.
            size_t take = std::min(n, in.length - in.at);
            take = std::min(take, most - out.size());
            out.insert(out.end(), in.data + in.at, in.data + in.at + take);
            in.at += take;
            if (take < n && out.size() < most) break;
        } else if (type == 1) {
            static huffman fixedlengths, fixeddistances;
            // The fixed tables are built at their first use and kept. Once built, count[7] is 24
            // (symbols 256 to 279), so zero means not built yet.
            if (!fixedlengths.count[7]) {
                short l[288];
                for (int s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
                buildcode(fixedlengths, l, 288);
                short d[30];
                for (short &v : d) v = 5;
                buildcode(fixeddistances, d, 30);
            }
            if (!inflatecodes(in, out, most, fixedlengths, fixeddistances, reason)) return false;
        } else if (type == 2) {
            // The counts are stored less their minimum. There are at least 257 literal and length
            // symbols because the end symbol, 256, must be among them.
            int nlen = in.take(5) + 257, ndist = in.take(5) + 1, ncode = in.take(4) + 4;
            static const short ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
            // Used twice: first for the 19 lengths of the code that packs the real lengths, then
            // for those lengths themselves, at most 286 + 30 = 316.
            short lengths[320] = {};
            // The lengths come in the order of ORDER, with the seldom used ones last so that they
            // can be left out; those not sent stay 0, meaning no code.
            for (int i = 0; i < ncode; ++i) lengths[ORDER[i]] = static_cast<short>(in.take(3));
            huffman codes, lencode, distcode;
            if (in.ended || nlen > 286 || ndist > 30 || !buildcode(codes, lengths, 19)) {
                reason = "the compressed image data is damaged";
                return false;
            }
            // The lengths of the packing code must not remain among those read next.
            std::memset(lengths, 0, sizeof lengths);
            // Literal and distance lengths form one run, so a repeat may cross from the first
            // group into the second. Symbols 0 to 15 are lengths themselves, 16 repeats the
            // previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives 11 to 138.
            for (int i = 0; i < nlen + ndist;) {
                int symbol = decodesymbol(in, codes), repeat = 0;
                short value = 0;
                if (symbol < 0) break;
                if (symbol < 16) {
                    lengths[i++] = static_cast<short>(symbol);
                    continue;
                }
                if (symbol == 16) {
                    if (i == 0) break;
                    value = lengths[i - 1];
                    repeat = 3 + in.take(2);
                } else {
                    repeat = symbol == 17 ? 3 + in.take(3) : 11 + in.take(7);
                }
                if (i + repeat > nlen + ndist) {
                    i = -1;
                    break;
                }
                while (repeat--) lengths[i++] = value;
                if (i == nlen + ndist) break;
            }
            // The distance lengths follow the literal ones directly. A block whose symbol 256 has
            // no code could not end, so it is refused.
            if (in.ended || !buildcode(lencode, lengths, nlen) ||
                !buildcode(distcode, lengths + nlen, ndist) || lengths[256] == 0) {
                reason = "the compressed image data is damaged";
                return false;
            }
            if (!inflatecodes(in, out, most, lencode, distcode, reason)) return false;
        } else {
            reason = "the compressed image data is damaged";
            return false;
        }
        if (in.ended) break;
        // Once out is full the rest of the stream is left unread, its checksum included.
        if (out.size() >= most) return true;
    } while (!last);
    if (in.ended || !last) {
        reason = "not enough image data";
        return false;
    }
    // The checksum starts at the next whole byte, so the rest of the last one is dropped.
    in.take(in.count & 7);
    size_t at = in.at - static_cast<size_t>(in.count / 8);
    // Adler-32: a is 1 plus the sum of the bytes, b the sum of all values of a, both modulo 65521.
    // The single byte 97 gives a = 98 and b = 98, stored highest byte first as 00 62 00 62.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : out) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    if (at + 4 > in.length || (static_cast<uint32_t>(in.data[at]) << 24 | in.data[at + 1] << 16 |
                               in.data[at + 2] << 8 | in.data[at + 3]) != ((b << 16) | a)) {
        reason = "the image data's checksum is wrong";
        return false;
    }
    return true;
}

// Filled by the first call of crc32. Entry 0 is 0 even when filled, which is why entry 1 serves as
// the sign that the table is ready.
uint32_t crctable[256];

uint32_t crc32(const uint8_t *data, size_t length) {
    if (!crctable[1]) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crctable[n] = c;
        }
    }
    uint32_t crc = ~0u;
    for (size_t i = 0; i < length; ++i) crc = crctable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG numbers are stored highest byte first. The cast keeps a top byte of 128 or more from being
// shifted into the sign of an int.
uint32_t word(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Samples per pixel: grey and palette 1, grey with alpha 2, RGB 3, RGBA 4. Any other type gives 0,
// but the header check refuses those before this is called.
int channels(int colourtype) {
    switch (colourtype) {
        case 0:
        case 3:
            return 1;
        case 4:
            return 2;
        case 2:
            return 3;
        case 6:
            return 4;
    }
    return 0;
}

// Undoes the filters of one pass in place; the rows lose their filter bytes.
bool unfilter(uint8_t *data, size_t rows, size_t rowbytes, size_t bpp, std::vector<uint8_t> &out) {
    // The row above the first one counts as zeros. Each interlace pass is a picture of its own
    // here, so every call starts afresh.
    std::vector<uint8_t> previous(rowbytes, 0);
    // The result goes to out, rowbytes a row without gaps, and data itself is left as it is.
    // rowbytes does not count the filter byte, hence the + 1 in the input's step.
    out.resize(rows * rowbytes);
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t *in = data + y * (rowbytes + 1);
        uint8_t *row = &out[y * rowbytes];
        int filter = in[0];
        ++in;
        for (size_t x = 0; x < rowbytes; ++x) {
            // a is the byte one pixel to the left, b the one above, c the one above a. All are
            // bytes already restored, so rows and bytes must be handled in order.
            int a = x >= bpp ? row[x - bpp] : 0, b = previous[x],
                c = x >= bpp ? previous[x - bpp] : 0, v = in[x];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4: {
                    // The Paeth filter adds whichever neighbour is nearest to a + b - c, with ties
                    // going to a, then b. For a = 10, b = 20, c = 12 the estimate is 18, the
                    // differences are 8, 2 and 6, and b is taken.
                    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                        pc = std::abs(p - c);
                    v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    return false;
            }
            // Filter sums are modulo 256, so the cast drops the carry: 250 + 10 becomes 4.
            row[x] = static_cast<uint8_t>(v);
        }
        std::memcpy(previous.data(), row, rowbytes);
    }
    return true;
}

// The samples of one pixel, at the picture's own depth.
void samples(const uint8_t *row, size_t x, int depth, int count, uint16_t *out) {
    for (int c = 0; c < count; ++c) {
        size_t i = x * static_cast<size_t>(count) + static_cast<size_t>(c);
        if (depth == 16) {
            out[c] = static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        } else if (depth == 8) {
            out[c] = row[i];
        } else {
            // Small samples are packed from the high bits down. At 2 bits, pixel 5 starts at bit
            // 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
            size_t bit = i * static_cast<size_t>(depth);
            out[c] =
                static_cast<uint16_t>((row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
        }
    }
}

}  // namespace

// Works in two stages: a walk over the chunks gathers header, palette, transparency and joined
// image data, then that data is inflated, unfiltered and spread over the pixels pass by pass. A
// failure can leave out partly filled, so its contents count only when the result is true.
bool decodepng(const uint8_t *data, size_t length, pngdecodemode mode, pngimage &out,
               std::string &reason, size_t maxpixels, const std::vector<std::string> &keep) {
    out = pngimage{};
    if (!ispng(data, length)) {
        reason = "it is not a PNG file";
        return false;
    }
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> trns;
    bool header = false, ended = false, sawdata = false;
    int width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    int cache = CHUNK_CACHE_MOST;  // the places of the chunk cache left, as libpng counts them
    for (size_t at = 8; !ended;) {
        // A chunk takes 12 bytes besides its data: length, name and checksum. Testing for them
        // first keeps the subtraction in the size test below from wrapping.
        if (at + 12 > length) {
            reason = "the file ends before its last chunk";
            return false;
        }
        size_t size = word(data + at);
        if (size > length - at - 12) {
            reason = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t *name = data + at + 4, *body = data + at + 8;
        // A capital first letter, bit 0x20 clear, marks a chunk that a decoder must understand.
        bool critical = !(name[0] & 0x20);
        // The checksum covers the name and the data but not the length.
        bool intact = crc32(name, size + 4) == word(body + size);
        at += 12 + size;
        std::string n(reinterpret_cast<const char *>(name), 4);
        bool kept = std::find(keep.begin(), keep.end(), n) != keep.end();
        if (!intact && critical) {
            reason = n + ": CRC error";
            return false;
        }
        // libpng counts text and suggested palettes against its chunk cache whatever their
        // checksum, before it reads them; this reader reads neither.
        if ((n == "tEXt" || n == "zTXt" || n == "iTXt" || n == "sPLT") && cache > 1) --cache;
        // libpng keeps the private chunks it is asked for whatever their checksum, and drops
        // the ancillary chunks it knows.
        if (!intact && !kept) continue;
        if (!header && n != "IHDR") {
            reason = "the picture's header is missing";
            return false;
        }
        if (n == "IHDR") {
            // A second header is refused too, so the size and depth cannot change once set.
            if (header || size != 13) {
                reason = "the picture's header is invalid";
                return false;
            }
            header = true;
            uint32_t w = word(body), h = word(body + 4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
            bool depthok =
                type == 0 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                : type == 3
                    ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                    : ((type == 2 || type == 4 || type == 6) && (depth == 8 || depth == 16));
            if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !depthok ||
                body[10] != 0 || body[11] != 0 || interlace > 1) {
                reason = "the picture's header is invalid";
                return false;
            }
            if (static_cast<size_t>(w) * static_cast<size_t>(h) > maxpixels) {
                reason = "the picture is too large";
                return false;
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            out.width = width;
            out.height = height;
            out.colourtype = type;
            out.bitdepth = depth;
            out.interlaced = interlace == 1;
        } else if (n == "PLTE") {
            if (size % 3 != 0 || size == 0 || size > 768 || sawdata) {
                reason = "the palette is invalid";
                return false;
            }
            for (size_t i = 0; i < size; i += 3)
                out.palette.push_back(
                    static_cast<uint32_t>(body[i] << 16 | body[i + 1] << 8 | body[i + 2]));
        } else if (n == "tRNS") {
            // As libpng takes it: the first that fits, before the data: a grey or RGB
            // picture's one colour, or for a palette picture after the palette, no more values
            // than the palette has entries; none with an alpha channel.
            const size_t entries = std::min<size_t>(out.palette.size(), 1u << depth);
            const bool fits = type == 0   ? size == 2
                              : type == 2 ? size == 6
                                          : type == 3 && size > 0 && size <= entries;
            if (fits && trns.empty() && !sawdata) trns.assign(body, body + size);
        } else if (n == "IDAT") {
            sawdata = true;
            // The chunks of image data are pieces of one zlib stream, cut at arbitrary places, so
            // they are joined before inflating.
            compressed.insert(compressed.end(), body, body + size);
        } else if (n == "IEND") {
            ended = true;
        } else if (critical) {
            reason = n + ": unknown critical chunk";
            return false;
        } else if (kept && size <= CHUNK_BYTES_MOST) {
            // As libpng: a place of the cache for each chunk kept, none into its last two.
            if (cache > 2) {
                // From 64 places the test above lets through at most 62 kept chunks, fewer when
                // text or suggested-palette chunks have taken places.
                --cache;
                pngchunk c;
                std::memcpy(c.name, name, 4);
                c.data.assign(body, body + size);
                out.chunks.push_back(std::move(c));
            } else {
                // With 1 both tests of the cache fail from here on: nothing more is kept or
                // counted.
                cache = 1;
            }
        }
    }
    if (type == 3 && out.palette.empty()) {
        reason = "the palette is missing";
        return false;
    }
    // As libpng: a palette picture's palette has no more entries than its depth can index.
    if (type == 3 && out.palette.size() > (1u << depth)) out.palette.resize(1u << depth);
    // Another picture's palette only suggests colours to a display that has few: the picture is
    // its pixels, and as with libpng no palette comes with it.
    if (type != 3) out.palette.clear();
    if (type == 3) out.transparency = trns;
    if (!sawdata) {
        reason = "the image data is missing";
        return false;
    }
    const int count = channels(type);
    const size_t bitsperpixel = static_cast<size_t>(count * depth);
    // Filters look back whole bytes: 6 for 16-bit RGB, but 1 for pixels smaller than a byte, where
    // the neighbour is simply the byte before.
    const size_t bpp = std::max<size_t>(1, bitsperpixel / 8);
    // The passes: the whole picture, or the seven of the interlaced order.
    struct pass {
        // The first column and row of a pass, and the steps between its columns and rows. The
        // second interlaced pass, {4, 0, 8, 8}, holds columns 4, 12, 20 and so on of rows 0, 8,
        // 16.
        int x, y, dx, dy;
    };
    static const pass WHOLE[1] = {{0, 0, 1, 1}};
    static const pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const pass *passes = interlace ? ADAM7 : WHOLE;
    const int npasses = interlace ? 7 : 1;
    // The exact size of the inflated data, which is also the limit given to inflatezlib. A 3 x 3
    // picture at 1 bit needs 3 * 2 = 6 bytes plain, but 12 interlaced, where six short rows each
    // take a filter byte and a data byte.
    size_t needed = 0;
    for (int p = 0; p < npasses; ++p) {
        // Rounded up, so that a step begun counts: for the pass starting at column 4, a width of 5
        // gives (5 - 4 + 7) / 8 = 1 and a width of 3 gives 6 / 8 = 0.
        size_t pw = static_cast<size_t>((width - passes[p].x + passes[p].dx - 1) / passes[p].dx);
        size_t ph = static_cast<size_t>((height - passes[p].y + passes[p].dy - 1) / passes[p].dy);
        // A pass without columns or rows has no bytes at all, not even filter bytes, and must be
        // skipped here just as in the decoding loop below.
        if (pw && ph) needed += ph * ((pw * bitsperpixel + 7) / 8 + 1);
    }
    std::vector<uint8_t> raw;
    if (!inflatezlib(compressed, needed, raw, reason)) return false;
    // A stream can end properly, with a right checksum, and still be too short for the picture.
    if (raw.size() < needed) {
        reason = "not enough image data";
        return false;
    }
    const size_t perpixel = mode == PNG_AS_RGBA ? 4 : 1;
    // One byte a pixel can hold only a single sample, so just grey and palette pictures pass.
    if (mode == PNG_AS_STORED && count != 1) {
        reason = "this colour type cannot be read as stored";
        return false;
    }
    out.pixels.assign(perpixel * static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // The grey or RGB value that tRNS makes transparent, at the picture's depth.
    uint16_t key[3] = {};
    // A palette picture is left out because its trns holds opacities, not a colour.
    bool keyed = (type == 0 && trns.size() >= 2) || (type == 2 && trns.size() >= 6);
    for (int c = 0; keyed && c < (type == 0 ? 1 : 3); ++c)
        key[c] = static_cast<uint16_t>(trns[2 * c] << 8 | trns[2 * c + 1]);
    auto eight = [&](uint16_t v) -> uint8_t {
        // Nearest 8-bit value in whole numbers: 128 gives 65535 >> 16 = 0, 129 gives 65790 >> 16 =
        // 1, and 65535 gives 255. The largest sum fits 32 bits.
        if (depth == 16) return static_cast<uint8_t>((v * 255u + 32895u) >> 16);
        if (depth == 8 || type == 3) return static_cast<uint8_t>(v);
        // Spreads the small depths over the full range: 2-bit levels 0 to 3 become 0, 85, 170 and
        // 255.
        return static_cast<uint8_t>(v * 255 / ((1 << depth) - 1));
    };
    size_t at = 0;
    std::vector<uint8_t> rows;
    for (int p = 0; p < npasses; ++p) {
        const pass &ps = passes[p];
        size_t pw = static_cast<size_t>((width - ps.x + ps.dx - 1) / ps.dx);
        size_t ph = static_cast<size_t>((height - ps.y + ps.dy - 1) / ps.dy);
        if (!pw || !ph) continue;
        size_t rowbytes = (pw * bitsperpixel + 7) / 8;
        if (!unfilter(&raw[at], ph, rowbytes, bpp, rows)) {
            reason = "bad adaptive filter value";
            return false;
        }
        // Passes lie one after another in raw, so this step must match the size counted for the
        // pass in needed.
        at += ph * (rowbytes + 1);
        for (size_t y = 0; y < ph; ++y) {
            const uint8_t *row = &rows[y * rowbytes];
            // Maps the pass's own row to the picture's: row 2 of the last interlaced pass is 1 + 2
            // * 2 = 5.
            size_t py = static_cast<size_t>(ps.y) + y * static_cast<size_t>(ps.dy);
            for (size_t x = 0; x < pw; ++x) {
                size_t px = static_cast<size_t>(ps.x) + x * static_cast<size_t>(ps.dx);
                uint8_t *to = &out.pixels[(py * static_cast<size_t>(width) + px) * perpixel];
                uint16_t s[4];
                samples(row, x, depth, count, s);
                if (mode == PNG_AS_STORED) {
                    // A 16-bit grey keeps its high byte here, without the rounding of RGBA: 0x12FF
                    // gives 0x12, where eight gives 0x13.
                    to[0] =
                        depth == 16 ? static_cast<uint8_t>(s[0] >> 8) : static_cast<uint8_t>(s[0]);
                    continue;
                }
                if (type == 3) {
                    // An index past the palette becomes opaque black instead of an error; entries
                    // past the transparency values are opaque too.
                    uint32_t rgb = s[0] < out.palette.size() ? out.palette[s[0]] : 0;
                    to[0] = static_cast<uint8_t>(rgb >> 16);
                    to[1] = static_cast<uint8_t>(rgb >> 8);
                    to[2] = static_cast<uint8_t>(rgb);
                    to[3] = s[0] < trns.size() ? trns[s[0]] : 255;
                } else if (type == 0 || type == 4) {
                    to[0] = to[1] = to[2] = eight(s[0]);
                    // The key is compared with the sample before scaling, since distinct 16-bit
                    // greys such as 0x1234 and 0x1235 share one 8-bit value and only the exact one
                    // is transparent.
                    to[3] = type == 4 ? eight(s[1]) : keyed && s[0] == key[0] ? 0 : 255;
                } else {
                    for (int c = 0; c < 3; ++c) to[c] = eight(s[c]);
                    // Type 6 has its own alpha sample; for plain RGB all three samples must equal
                    // the key.
                    to[3] = type == 6 ? eight(s[3])
                            : keyed && s[0] == key[0] && s[1] == key[1] && s[2] == key[2] ? 0
                                                                                          : 255;
                }
            }
        }
    }
    return true;
}
