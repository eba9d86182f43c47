// libpng's errors arrive through its longjmp; every object that lives across setjmp here is a
// plain pointer or is owned by the caller, so nothing is skipped when it jumps.
#include "png/pngfile.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

struct pngerrors {
    std::string message;
};

// Keeps the message and jumps to the setjmp of the running encode or decode, where it becomes the
// caller's reason. libpng requires that an error handler does not return.
void onerror(png_structp png, png_const_charp message) {
    static_cast<pngerrors *>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Empty rather than null, because libpng prints warnings to stderr when it has no handler.
void onwarning(png_structp, png_const_charp) {}

void writebytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is a vector, so there is nothing to flush. With a null flush function libpng would
// fall back on its stdio one, which takes the io pointer for a FILE.
void flushbytes(png_structp) {}

// The input and the read position in it; at never exceeds length, which readbytes relies on when
// it subtracts them.
struct reader {
    const uint8_t *data;
    size_t length, at;
};

void readbytes(png_structp png, png_bytep data, png_size_t length) {
    auto *r = static_cast<reader *>(png_get_io_ptr(png));
    // Compares with what is left instead of adding length to at, so the sum cannot overflow.
    // png_error does not return, so the copy below stays inside the data.
    if (length > r->length - r->at) png_error(png, "the file ends inside the picture");
    std::memcpy(data, r->data + r->at, length);
    r->at += length;
}

// Packs one row of one-byte indices into the row bytes of the given depth.
void packrow(const uint8_t *pixels, int width, int bitdepth, uint8_t *out) {
    if (bitdepth == 8) {
        std::memcpy(out, pixels, static_cast<size_t>(width));
        return;
    }
    if (bitdepth == 4) {
        for (int x = 0; x + 1 < width; x += 2)
            out[x / 2] = static_cast<uint8_t>(pixels[x] << 4 | pixels[x + 1]);
        // An odd width leaves one pixel for the high half of the last byte, with the low half 0:
        // at width 5, pixel 4 goes alone into byte 2.
        if (width & 1) out[width / 2] = static_cast<uint8_t>(pixels[width - 1] << 4);
        return;
    }
    // Depths 1 and 2. The row is cleared first because the pixels are ORed in; the size rounds up,
    // so 5 pixels at depth 2 take (5 + 3) / 4 = 2 bytes.
    int perbyte = 8 / bitdepth;
    std::memset(out, 0, static_cast<size_t>((width + perbyte - 1) / perbyte));
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel takes the highest bits. At depth 2, pixel 5 is second in byte 1 and
        // shifts by 8 - 2 * 2 = 4. An index too large for the depth would spill into its
        // neighbour's bits.
        int shift = 8 - bitdepth * (x % perbyte + 1);
        out[x / perbyte] |= static_cast<uint8_t>(pixels[x] << shift);
    }
}

void copychunks(png_structp png, png_infop info, std::vector<pngchunk> &chunks) {
    png_unknown_chunkp unknown = nullptr;
    int count = png_get_unknown_chunks(png, info, &unknown);
    for (int i = 0; i < count; ++i) {
        pngchunk c;
        std::memcpy(c.name, unknown[i].name, 4);
        // A copy is needed because libpng owns the chunk data and frees it with the info struct.
        c.data.assign(unknown[i].data, unknown[i].data + unknown[i].size);
        chunks.push_back(std::move(c));
    }
}

}  // namespace

namespace {

// Everything that an encode keeps across libpng's longjmp, owned by encodeindexedpng's frame.
struct encodestate {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    std::vector<png_unknown_chunk> unknown;
};

// Runs the libpng calls of an encode in the order the library needs: header, palette and extra
// chunks, then rows, then the end. An error in one of them jumps out of this function without
// running destructors, so its buffers live in the encodestate.
void writepicture(encodestate &e, int width, int height, const uint8_t *pixels, size_t stride,
                  const uint32_t *palette, int colours, int bitdepth,
                  const std::vector<pngchunk> &chunks) {
    png_structp png = e.png;
    png_set_IHDR(png, e.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bitdepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Room for the 256 colours a palette picture can have at most; the caller must not pass more.
    png_color entries[256];
    for (int i = 0; i < colours; ++i)
        entries[i] = {static_cast<png_byte>(palette[i] >> 16),
                      static_cast<png_byte>(palette[i] >> 8), static_cast<png_byte>(palette[i])};
    png_set_PLTE(png, e.info, entries, colours);
    e.unknown.resize(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Five bytes are the four letters of the name and its closing zero.
        std::memcpy(e.unknown[i].name, chunks[i].name, 5);
        e.unknown[i].data = const_cast<png_bytep>(chunks[i].data.data());
        e.unknown[i].size = chunks[i].data.size();
        // Places the chunks after the palette and before the pixel data.
        e.unknown[i].location = PNG_HAVE_PLTE;
    }
    if (!e.unknown.empty()) {
        // Without this libpng would leave out chunks whose names mark them as unsafe to copy.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(png, e.info, e.unknown.data(), static_cast<int>(e.unknown.size()));
    }
    // Palette pictures compress best unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, e.info);
    // Enough for every depth, as depth 8 needs the most, one byte per pixel.
    e.row.resize(static_cast<size_t>(width) + 1);
    for (int y = 0; y < height; ++y) {
        packrow(pixels + static_cast<size_t>(y) * stride, width, bitdepth, e.row.data());
        png_write_row(png, e.row.data());
    }
    png_write_end(png, nullptr);
}

}  // namespace

bool encodeindexedpng(int width, int height, const uint8_t *pixels, size_t stride,
                      const uint32_t *palette, int colours, int bitdepth,
                      const std::vector<pngchunk> &chunks, std::vector<uint8_t> &out,
                      std::string &reason) {
    pngerrors errors;
    encodestate e;
    out.clear();
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onerror, onwarning);
    e.info = e.png ? png_create_info_struct(e.png) : nullptr;
    if (!e.png || !e.info) {
        png_destroy_write_struct(&e.png, &e.info);
        reason = "out of memory for the PNG encoder";
        return false;
    }
    // Returns 0 when first called and 1 when onerror jumps here. The structs were created before
    // this point, so their pointers are still valid for the cleanup. Part of the picture may
    // already be in out, hence the clear.
    if (setjmp(png_jmpbuf(e.png))) {
        png_destroy_write_struct(&e.png, &e.info);
        reason = errors.message;
        out.clear();
        return false;
    }
    png_set_write_fn(e.png, &out, writebytes, flushbytes);
    writepicture(e, width, height, pixels, stride, palette, colours, bitdepth, chunks);
    png_destroy_write_struct(&e.png, &e.info);
    return true;
}

namespace {

// Everything that a decode keeps across libpng's longjmp, owned by decodepng's frame.
struct decodestate {
    png_structp png = nullptr;
    png_infop info = nullptr, endinfo = nullptr;
    std::vector<png_bytep> rows;
    std::string names;
};

void readpicture(decodestate &d, pngdecodemode mode, pngimage &out, size_t maxpixels) {
    png_structp png = d.png;
    png_infop info = d.info;
    png_read_info(png, info);
    // Size, type, depth and palette are taken before any conversion is set up, so they describe
    // the file even when the pixels come out as RGBA.
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colourtype = png_get_color_type(png, info);
    out.bitdepth = png_get_bit_depth(png, info);
    out.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // The limits set in decodepng bound each side alone: with a maximum of 1,000,000, a 2000 x
    // 1000 picture passes them and is refused here, before its pixels are allocated.
    if (static_cast<size_t>(out.width) * static_cast<size_t>(out.height) > maxpixels)
        png_error(png, "the picture is too large");
    if (out.colourtype == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        for (int i = 0; i < count; ++i)
            out.palette.push_back(static_cast<uint32_t>(entries[i].red << 16 |
                                                        entries[i].green << 8 | entries[i].blue));
        png_bytep alpha = nullptr;
        int entriesalpha = 0;
        // The list may be shorter than the palette; by the PNG standard the entries beyond it are
        // opaque.
        if (png_get_tRNS(png, info, &alpha, &entriesalpha, nullptr) && alpha)
            out.transparency.assign(alpha, alpha + entriesalpha);
    }
    if (mode == PNG_AS_RGBA) {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // Adds an opaque alpha byte only where expansion has not already produced an alpha
        // channel.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_strip_16(png);
        // Spreads indices of 1, 2 or 4 bits to one byte each without scaling their values.
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    size_t perpixel = mode == PNG_AS_RGBA ? 4 : 1;
    // As stored, only palette and plain grey pictures come to one byte per pixel; RGB has three
    // and grey with alpha two, so those are refused.
    if (rowbytes != perpixel * static_cast<size_t>(out.width))
        png_error(png, "this colour type cannot be read as stored");
    out.pixels.resize(rowbytes * static_cast<size_t>(out.height));
    // An interlaced picture is read in several passes over the rows, so libpng needs pointers to
    // all of them at once.
    d.rows.resize(static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) d.rows[y] = &out.pixels[rowbytes * static_cast<size_t>(y)];
    png_read_image(png, d.rows.data());
    png_read_end(png, d.endinfo);
    // Chunks found before the pixels come first, then those found after them, which png_read_end
    // put into endinfo.
    copychunks(png, info, out.chunks);
    copychunks(png, d.endinfo, out.chunks);
}

}  // namespace

bool decodepng(const uint8_t *data, size_t length, pngdecodemode mode, pngimage &out,
               std::string &reason, size_t maxpixels, const std::vector<std::string> &keep) {
    out = pngimage{};
    if (!ispng(data, length)) {
        reason = "it is not a PNG file";
        return false;
    }
    // libpng reads an ancillary chunk whole into memory as long as its length field says before
    // it finds the file ending sooner, so a few bytes could ask for gigabytes: no chunk may
    // claim more bytes than the file has left.
    for (size_t at = 8; at + 8 <= length;) {
        size_t size = static_cast<size_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 |
                      data[at + 3];
        // The loop condition guarantees at + 8 <= length, so the subtraction cannot wrap.
        if (size > length - at - 8) {
            reason = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        // Steps over length, name, data and checksum: from 8, a header chunk of 13 bytes leads to
        // 8 + 12 + 13 = 33.
        at += 12 + size;
    }
    pngerrors errors;
    reader source{data, length, 0};
    decodestate d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onerror, onwarning);
    d.info = d.png ? png_create_info_struct(d.png) : nullptr;
    d.endinfo = d.png ? png_create_info_struct(d.png) : nullptr;
    // libpng takes the names as one run of five-byte records, so each must have exactly four
    // letters, followed by the zero from c_str.
    for (const std::string &k : keep) d.names.append(k.c_str(), 5);
    if (!d.png || !d.info || !d.endinfo) {
        png_destroy_read_struct(&d.png, &d.info, &d.endinfo);
        reason = "out of memory for the PNG decoder";
        return false;
    }
    if (setjmp(png_jmpbuf(d.png))) {
        png_destroy_read_struct(&d.png, &d.info, &d.endinfo);
        reason = errors.message;
        // Drops whatever was filled in before the error, so a failed decode leaves an empty
        // picture.
        out = pngimage{};
        return false;
    }
    png_set_read_fn(d.png, &source, readbytes);
    // The bounds on ancillary chunks, and neither side may exceed the pixels allowed: what a
    // decode holds is bounded whatever the file.
    png_set_chunk_malloc_max(d.png, CHUNK_BYTES_MOST);
    png_set_chunk_cache_max(d.png, CHUNK_CACHE_MOST);
    // Capped before narrowing, since a maximum of 2^32 would otherwise become 0.
    png_uint_32 side = static_cast<png_uint_32>(std::min<size_t>(maxpixels, PNG_UINT_31_MAX));
    png_set_user_limits(d.png, side, side);
    if (!keep.empty())
        png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>(d.names.data()),
                                    static_cast<int>(keep.size()));
    readpicture(d, mode, out, maxpixels);
    png_destroy_read_struct(&d.png, &d.info, &d.endinfo);
    return true;
}
