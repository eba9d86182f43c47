// The undo history. The editor commits a change after every action of a tool or command (a
// Paint drag only once the button is up): the image buffer is compared with a copy of it as of
// the last change, and what differs is stored as runs of the two versions' bytes exclusive-or'd,
// so that one run applied again takes the buffer either way, a one-cell change costs a few
// bytes and the largest icon's full change costs its size.
//
// The changes lie one after another in a ring of HISTORY_LIMIT bytes less the copy of the
// image, each as its length, its runs and its length again, so that the ring is walked from
// either end. The oldest changes make room for a new one; the ring's pages are taken from the
// system only as changes fill them, and nothing else of the history grows.
#include "editor/history.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Walks the differences between the image buffer and the copy as runs; with a ring position,
// writes them there. Returns their length.
size_t encoderuns(size_t *pos) {
    const size_t n = imagelen;
    size_t length = 0, i = 0;
    while (i < n) {
        if (imagebuf[i] == last[i]) {
            ++i;
            continue;
        }
        // The run ends at the last difference before a longer stretch of equal bytes.
        size_t end = i + 1, same = 0;
        for (size_t j = end; j < n && same <= RUN_GAP; ++j) {
            if (imagebuf[j] == last[j]) {
                ++same;
            } else {
                same = 0;
                end = j + 1;
            }
        }
        length += 4 + (end - i);
        if (pos) {
            put(*pos, static_cast<uint8_t>(i));
            put(*pos, static_cast<uint8_t>(i >> 8));
            put(*pos, static_cast<uint8_t>(end - i));
            put(*pos, static_cast<uint8_t>((end - i) >> 8));
            for (size_t j = i; j < end; ++j) put(*pos, imagebuf[j] ^ last[j]);
        }
        i = end;
    }
    return length;
}

// Applies the runs of the change that starts at pos to the image buffer and the copy.
void apply(size_t pos) {
    size_t length = get32(pos);
    pos = forward(pos, 4);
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
        length -= 4 + count;
    }
}

void dropoldest() {
    size_t size = get32(tail) + FRAME;
    tail = forward(tail, size);
    held -= size;
    --undos;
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
    last.assign(imagebuf, imagebuf + imagelen);
}

bool commitchange() {
    if (std::memcmp(imagebuf, last.data(), imagelen) == 0) return false;
    size_t size = encoderuns(nullptr) + FRAME;
    redos = redoheld = 0;
    while (held + size > capacity && undos > 0) dropoldest();
    if (!ring) ring = static_cast<uint8_t *>(std::malloc(capacity));
    if (size > capacity || !ring) {
        // No room at all: the change is taken as the new start.
        tail = head = held = undos = 0;
        std::memcpy(last.data(), imagebuf, imagelen);
        return true;
    }
    if (undos == 0) tail = head;
    size_t pos = head;
    put32(pos, size - FRAME);
    encoderuns(&pos);
    put32(pos, size - FRAME);
    head = pos;
    held += size;
    ++undos;
    std::memcpy(last.data(), imagebuf, imagelen);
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
