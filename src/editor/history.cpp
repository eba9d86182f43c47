// The undo history. The editor commits a change after every action of a tool or command (a
// Paint drag only once the button is up): the rows of the image buffer marked as written since
// are compared, a word at a time, with a copy of the buffer as of the last change, and what
// differs is stored as runs of the two versions' bytes exclusive-or'd, so that one run applied
// again takes the buffer either way, a one-cell change costs a few bytes and the largest icon's
// full change costs its size. A commit with no row marked costs nothing, and the copy takes only
// the marked rows, so that the work follows what was drawn and not the icon's size.
//
// The changes lie one after another in a ring of HISTORY_LIMIT bytes less the copy of the
// image, each as its length, its runs and its length again, so that the ring is walked from
// either end. The oldest changes make room for a new one; the ring's pages are taken from the
// system only as changes fill them, and nothing else of the history grows.
#include "editor/history.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "image/iconfile.h"
#include "image/imagestore.h"

namespace {

// A run header costs four bytes, so equal stretches shorter than this are taken into a run.
constexpr size_t RUN_GAP = 4;
// A change's two length words.
constexpr size_t FRAME = 8;

uint8_t *ring;
size_t capacity;
size_t tail;      // the oldest change
size_t head;      // the end of the last change in the image
size_t held;      // bytes from tail to head
size_t redoheld;  // bytes of the changes after head that can be redone
size_t undos, redos;
std::vector<uint8_t> last;
// A number for each change, given in the order of the commits and never given again in a run:
// those of the changes that can be undone, oldest first, and of those that can be redone, the
// next last.
std::deque<size_t> applied;
std::vector<size_t> undoneserials;
size_t lastserial;

size_t forward(size_t pos, size_t n) {
    pos += n;
    return pos >= capacity ? pos - capacity : pos;
}

size_t backward(size_t pos, size_t n) {
    return pos >= n ? pos - n : pos + capacity - n;
}

void put(size_t &pos, uint8_t b) {
    ring[pos] = b;
    pos = forward(pos, 1);
}

uint8_t get(size_t &pos) {
    uint8_t b = ring[pos];
    pos = forward(pos, 1);
    return b;
}

void put32(size_t &pos, size_t v) {
    for (int i = 0; i < 4; ++i) put(pos, static_cast<uint8_t>(v >> 8 * i));
}

size_t get32(size_t pos) {
    size_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<size_t>(get(pos)) << 8 * i;
    return v;
}

// The bytes a word at a time, in memory order: the first differing byte of two words is the
// lowest set byte of their exclusive-or on a little-endian machine, the highest on another.
uint64_t loadword(const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

size_t firstbyte(uint64_t x) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(x)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(x)) / 8;
}

// The first index in from..to where the image buffer and the copy differ, or to.
size_t firstdifference(size_t from, size_t to) {
    const uint8_t *a = imagebuf, *b = last.data();
    // Equal stretches four words at a time.
    for (; from + 32 <= to; from += 32) {
        uint64_t x0 = loadword(a + from) ^ loadword(b + from),
                 x1 = loadword(a + from + 8) ^ loadword(b + from + 8),
                 x2 = loadword(a + from + 16) ^ loadword(b + from + 16),
                 x3 = loadword(a + from + 24) ^ loadword(b + from + 24);
        if ((x0 | x1 | x2 | x3) == 0) continue;
        if (x0) return from + firstbyte(x0);
        if (x1) return from + 8 + firstbyte(x1);
        if (x2) return from + 16 + firstbyte(x2);
        return from + 24 + firstbyte(x3);
    }
    for (; from + 8 <= to; from += 8)
        if (uint64_t x = loadword(a + from) ^ loadword(b + from)) return from + firstbyte(x);
    for (; from < to; ++from)
        if (a[from] != b[from]) return from;
    return to;
}

// The first index in from..to where the image buffer and the copy agree, or to: the lowest
// zero byte of a word's exclusive-or (lower bytes' borrows never reach a byte below the first
// zero one, so that byte is found exactly).
size_t firstagreement(size_t from, size_t to) {
    const uint8_t *a = imagebuf, *b = last.data();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t LOW = 0x0101010101010101, HIGH = 0x8080808080808080;
        for (; from + 8 <= to; from += 8) {
            uint64_t x = loadword(a + from) ^ loadword(b + from);
            if (uint64_t zero = (x - LOW) & ~x & HIGH) return from + firstbyte(zero);
        }
    }
    for (; from < to; ++from)
        if (a[from] == b[from]) return from;
    return to;
}

// The stretches of the buffer that the marked rows cover, adjacent rows joined; every byte
// outside them equals the copy.
struct span {
    size_t from, to;
};
std::vector<span> spans;

void takemarkedrows() {
    spans.clear();
    const size_t rowbytes = 4 * planebytes(iconw);
    for (int row = 0; row < iconh; ++row) {
        if (!imagerowmarked(row)) {
            // Whole words of unmarked rows at once.
            if ((row & 63) == 0 && imagerowmarks[row >> 6] == 0) row += 63;
            continue;
        }
        size_t from = row == 0 ? 0 : ICON_HEADER + rowbytes * static_cast<size_t>(row);
        size_t to = row == iconh - 1 ? imagelen : ICON_HEADER + rowbytes * (row + 1);
        if (!spans.empty() && spans.back().to == from)
            spans.back().to = to;
        else
            spans.push_back({from, to});
    }
    std::memset(imagerowmarks, 0, sizeof imagerowmarks);
}

// The next difference at or after from within the spans from index k on (k moves along), or
// imagelen.
size_t nextdifference(size_t &k, size_t from) {
    for (; k < spans.size(); ++k) {
        if (from >= spans[k].to) continue;
        size_t d = firstdifference(std::max(from, spans[k].from), spans[k].to);
        if (d < spans[k].to) return d;
    }
    return imagelen;
}

// The differences between the image buffer and the copy as runs, start and end.
struct run {
    size_t from, to;
};
std::vector<run> runs;

// A run ends at the last difference before a stretch of more than RUN_GAP equal bytes.
size_t findruns() {
    runs.clear();
    size_t k = 0, length = 0;
    size_t i = nextdifference(k, 0);
    while (i < imagelen) {
        size_t end = i, next;
        for (;;) {
            // The difference at end lies in span k; the bytes after that span agree.
            end = firstagreement(end, spans[k].to);
            next = nextdifference(k, end);
            if (next >= imagelen || next - end > RUN_GAP) break;
            end = next;
        }
        runs.push_back({i, end});
        length += 4 + (end - i);
        i = next;
    }
    return length;
}

// out = a ^ b, n bytes.
void xorbytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = loadword(a + i) ^ loadword(b + i);
        std::memcpy(out + i, &w, sizeof w);
    }
    for (; i < n; ++i) out[i] = a[i] ^ b[i];
}

// a ^= in and b ^= in, n bytes.
void xorboth(uint8_t *a, uint8_t *b, const uint8_t *in, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = loadword(in + i), x = loadword(a + i) ^ w, y = loadword(b + i) ^ w;
        std::memcpy(a + i, &x, sizeof x);
        std::memcpy(b + i, &y, sizeof y);
    }
    for (; i < n; ++i) {
        a[i] ^= in[i];
        b[i] ^= in[i];
    }
}

void putheader(uint8_t *out, size_t offset, size_t count) {
    out[0] = static_cast<uint8_t>(offset);
    out[1] = static_cast<uint8_t>(offset >> 8);
    out[2] = static_cast<uint8_t>(count);
    out[3] = static_cast<uint8_t>(count >> 8);
}

// Writes the runs, length bytes in all, to the ring from pos on: straight when they do not
// reach its end, else byte by byte across it.
void putruns(size_t &pos, size_t length) {
    if (pos + length <= capacity) {
        uint8_t *out = ring + pos;
        for (const run &r : runs) {
            size_t count = r.to - r.from;
            putheader(out, r.from, count);
            xorbytes(out + 4, imagebuf + r.from, last.data() + r.from, count);
            out += 4 + count;
        }
        pos = forward(pos, length);
        return;
    }
    for (const run &r : runs) {
        uint8_t header[4];
        putheader(header, r.from, r.to - r.from);
        for (uint8_t byte : header) put(pos, byte);
        for (size_t i = r.from; i < r.to; ++i) put(pos, imagebuf[i] ^ last[i]);
    }
}

// The copy takes what the marked rows hold now.
void updatecopy() {
    for (const span &s : spans) std::memcpy(last.data() + s.from, imagebuf + s.from, s.to - s.from);
}

// The row of the buffer that byte i belongs to.
int rowof(size_t i) {
    size_t row = i < ICON_HEADER ? 0 : (i - ICON_HEADER) / (4 * planebytes(iconw));
    return static_cast<int>(std::min<size_t>(row, static_cast<size_t>(iconh - 1)));
}

// Applies the runs of the change that starts at pos to the image buffer and the copy, and
// marks the rows from its first run to its last.
void apply(size_t pos) {
    size_t length = get32(pos);
    pos = forward(pos, 4);
    size_t first = imagelen, end = 0;
    if (pos + length <= capacity) {
        for (const uint8_t *in = ring + pos, *stop = in + length; in < stop;) {
            size_t offset = in[0] | in[1] << 8, count = in[2] | in[3] << 8;
            xorboth(imagebuf + offset, last.data() + offset, in + 4, count);
            first = std::min(first, offset);
            end = offset + count;
            in += 4 + count;
        }
    } else {
        while (length > 0) {
            size_t offset = get(pos);
            offset |= get(pos) << 8;
            size_t count = get(pos);
            count |= get(pos) << 8;
            for (size_t i = 0; i < count; ++i) {
                uint8_t b = get(pos);
                imagebuf[offset + i] ^= b;
                last[offset + i] ^= b;
            }
            first = std::min(first, offset);
            end = offset + count;
            length -= 4 + count;
        }
    }
    if (first < end) markimagerows(rowof(first), rowof(end - 1));
}

void dropoldest() {
    size_t size = get32(tail) + FRAME;
    tail = forward(tail, size);
    held -= size;
    --undos;
    applied.pop_front();
}

}  // namespace

void resethistory() {
    size_t wanted = HISTORY_LIMIT - imagelen;
    if (wanted != capacity) {
        std::free(ring);
        ring = nullptr;
        capacity = wanted;
    }
    tail = head = held = redoheld = undos = redos = 0;
    applied.clear();
    undoneserials.clear();
    last.assign(imagebuf, imagebuf + imagelen);
    std::memset(imagerowmarks, 0, sizeof imagerowmarks);
}

bool commitchange(bool evenunchanged) {
    takemarkedrows();
    if (spans.empty() && !evenunchanged) return false;
    size_t length = spans.empty() ? 0 : findruns();
    if (length == 0 && !evenunchanged) return false;
    if (length == 0) runs.clear();
    size_t size = length + FRAME;
    redos = redoheld = 0;
    undoneserials.clear();
    while (held + size > capacity && undos > 0) dropoldest();
    if (!ring) ring = static_cast<uint8_t *>(std::malloc(capacity));
    if (size > capacity || !ring) {
        // No room at all: the change is taken as the new start.
        tail = head = held = undos = 0;
        applied.clear();
        updatecopy();
        return true;
    }
    if (undos == 0) tail = head;
    size_t pos = head;
    put32(pos, size - FRAME);
    putruns(pos, length);
    put32(pos, size - FRAME);
    head = pos;
    held += size;
    ++undos;
    applied.push_back(++lastserial);
    updatecopy();
    return true;
}

bool undochange() {
    if (undos == 0) return false;
    size_t size = get32(backward(head, 4)) + FRAME;
    head = backward(head, size);
    apply(head);
    held -= size;
    redoheld += size;
    --undos;
    ++redos;
    undoneserials.push_back(applied.back());
    applied.pop_back();
    return true;
}

bool redochange() {
    if (redos == 0) return false;
    size_t size = get32(head) + FRAME;
    apply(head);
    head = forward(head, size);
    held += size;
    redoheld -= size;
    ++undos;
    --redos;
    applied.push_back(undoneserials.back());
    undoneserials.pop_back();
    return true;
}

size_t historybytes() {
    return held + redoheld + last.size();
}

size_t undosteps() {
    return undos;
}

size_t redosteps() {
    return redos;
}

void swaphistory(historykept &other) {
    std::swap(ring, other.ring);
    std::swap(capacity, other.capacity);
    std::swap(tail, other.tail);
    std::swap(head, other.head);
    std::swap(held, other.held);
    std::swap(redoheld, other.redoheld);
    std::swap(undos, other.undos);
    std::swap(redos, other.redos);
    last.swap(other.last);
    applied.swap(other.applied);
    undoneserials.swap(other.undoneserials);
}

size_t lastchange() {
    return applied.empty() ? 0 : applied.back();
}

bool changeapplied(size_t serial) {
    return std::binary_search(applied.begin(), applied.end(), serial);
}

void historychanges(std::vector<size_t> &held, std::vector<size_t> &undone) {
    held.insert(held.end(), applied.begin(), applied.end());
    undone.insert(undone.end(), undoneserials.begin(), undoneserials.end());
}

size_t takechangenumber() {
    return ++lastserial;
}
