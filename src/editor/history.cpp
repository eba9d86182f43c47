// The undo history. The editor commits a change after every action of a tool or command (a
// Paint drag only once the button is up): the image buffer is compared with a copy of it as of
// the last change, and what differs is stored as runs of the two versions' bytes exclusive-or'd,
// so that one run applied again takes the buffer either way, a one-cell change costs a few
// bytes and the largest icon's full change costs its size. Each change is one allocation of
// exactly its size; the bytes are counted with their bookkeeping, and the oldest changes are
// dropped while the count exceeds HISTORY_LIMIT.
#include "editor/history.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "image/imagestore.h"

namespace {

// A change: runs, each a 16-bit offset, a 16-bit length and that many bytes.
struct change {
    std::unique_ptr<uint8_t[]> runs;
    size_t length;
};

// What a change costs beyond its runs: its entry and the allocator's header.
constexpr size_t CHANGE_OVERHEAD = sizeof(change) + 16;
// A run header costs four bytes, so equal stretches shorter than this are taken into a run.
constexpr size_t RUN_GAP = 4;

std::deque<change> changes;
size_t applied;  // changes[0, applied) are in the image; the rest can be redone
size_t counted;  // the runs and the overheads of all changes
std::vector<uint8_t> last;

void put16(std::vector<uint8_t> &out, size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void apply(const change &c) {
    const uint8_t *p = c.runs.get(), *end = p + c.length;
    while (p < end) {
        size_t offset = p[0] | p[1] << 8, length = p[2] | p[3] << 8;
        p += 4;
        for (size_t i = 0; i < length; ++i) {
            imagebuf[offset + i] ^= p[i];
            last[offset + i] ^= p[i];
        }
        p += length;
    }
}

void dropredo() {
    while (changes.size() > applied) {
        counted -= changes.back().length + CHANGE_OVERHEAD;
        changes.pop_back();
    }
}

}  // namespace

void resethistory() {
    changes.clear();
    applied = 0;
    counted = 0;
    last.assign(imagebuf, imagebuf + imagelen);
}

bool commitchange() {
    const size_t n = imagelen;
    if (std::memcmp(imagebuf, last.data(), n) == 0) return false;
    std::vector<uint8_t> runs;
    size_t i = 0;
    while (i < n) {
        if (imagebuf[i] == last[i]) {
            ++i;
            continue;
        }
        // A run from i to the last difference that no longer stretch of equal bytes follows.
        size_t end = i + 1, same = 0;
        for (size_t j = end; j < n && same <= RUN_GAP; ++j) {
            if (imagebuf[j] == last[j]) {
                ++same;
            } else {
                same = 0;
                end = j + 1;
            }
        }
        put16(runs, i);
        put16(runs, end - i);
        for (size_t j = i; j < end; ++j) runs.push_back(imagebuf[j] ^ last[j]);
        i = end;
    }
    std::memcpy(last.data(), imagebuf, n);
    dropredo();
    change c{std::make_unique<uint8_t[]>(runs.size()), runs.size()};
    std::memcpy(c.runs.get(), runs.data(), runs.size());
    counted += c.length + CHANGE_OVERHEAD;
    changes.push_back(std::move(c));
    ++applied;
    while (historybytes() > HISTORY_LIMIT && !changes.empty()) {
        counted -= changes.front().length + CHANGE_OVERHEAD;
        changes.pop_front();
        --applied;
    }
    return true;
}

bool undochange() {
    if (applied == 0) return false;
    apply(changes[--applied]);
    return true;
}

bool redochange() {
    if (applied == changes.size()) return false;
    apply(changes[applied++]);
    return true;
}

size_t historybytes() {
    return counted + last.capacity();
}

size_t undosteps() {
    return applied;
}

size_t redosteps() {
    return changes.size() - applied;
}
