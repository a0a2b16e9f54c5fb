/*
 * Keeps the free runs of a span in a map ordered by first slot, so take() finds the lowest run
 * that fits and give() finds a run's neighbours by lookup.
 */
#include "render/SlotArena.hpp"

#include <iterator>

namespace ll {

SlotArena::SlotArena(uint32_t capacity) : capacity_(capacity) {
    if (capacity_ > 0) free_.emplace(0u, capacity_);
}

uint32_t SlotArena::take(uint32_t count) {
    if (count == 0) return kNone;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < count) continue;
        const uint32_t first = it->first, left = it->second - count;
        free_.erase(it);
        if (left > 0) free_.emplace(first + count, left);
        used_ += count;
        return first;
    }
    return kNone;
}

void SlotArena::give(uint32_t first, uint32_t count) {
    // Comparing with capacity_ - first keeps a huge count from wrapping round and passing the
    // check.
    if (count == 0 || first >= capacity_ || count > capacity_ - first) return;
    auto next = free_.lower_bound(first);
    // A run that overlaps a free one was not handed out as it stands: keep the books whole.
    if (next != free_.end() && next->first < first + count) return;
    auto prev = next == free_.begin() ? free_.end() : std::prev(next);
    if (prev != free_.end() && prev->first + prev->second > first) return;
    used_ -= count;
    // With 0-2 and 5-9 free, giving back 3-4 first grows to 0-4, then takes in 5-9, leaving one
    // run of ten.
    if (prev != free_.end() && prev->first + prev->second == first) {
        first = prev->first;
        count += prev->second;
        free_.erase(prev);
    }
    if (next != free_.end() && first + count == next->first) {
        count += next->second;
        free_.erase(next);
    }
    free_.emplace(first, count);
}

}  // namespace ll
