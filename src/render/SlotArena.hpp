#pragma once
#include <cstdint>
#include <map>

namespace ll {

// Ranges of slots handed out of one fixed span and given back in any order: where meshes share
// one GPU buffer. First fit; freed neighbours merge again.
class SlotArena {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit SlotArena(uint32_t capacity);
    // The first slot of a free run of count slots, or kNone when no run is that long.
    uint32_t take(uint32_t count);
    // Gives back a run that take() handed out.
    void give(uint32_t first, uint32_t count);
    uint32_t capacity() const { return capacity_; }
    uint32_t used() const { return used_; }
    bool empty() const { return used_ == 0; }

  private:
    uint32_t capacity_, used_ = 0;
    std::map<uint32_t, uint32_t> free_;  // first slot -> length, runs apart from each other
};

}  // namespace ll
