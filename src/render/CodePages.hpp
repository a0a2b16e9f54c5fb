#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ll {

// Lets go of the pages of a shared library's machine code this process has mapped. The software
// rasteriser's shader compiler is some 50 MB of code that runs only while shaders are built, yet
// once touched its pages stay counted against the game for good. Let go, they stay in the
// system's file cache and are mapped again, cheaply, when a later shader needs them.
class CodePages {
  public:
    struct Range {
        uintptr_t begin, end;
    };
    // The read-only executable file mappings in `maps` (the text of /proc/self/maps) whose file
    // name contains `library`. Writable or anonymous mappings are never among them: letting go of
    // those would lose their contents.
    static std::vector<Range> find(const std::string& maps, const std::string& library);
    // Finds the library's code in this process now. The ranges hold for as long as the library
    // stays loaded, which the owner sees to (the window keeps its GL driver while it lives).
    explicit CodePages(const std::string& library);
    // Lets go of the pages mapped since the last call; returns the bytes covered. A few
    // microseconds when none were.
    size_t release() const;
    size_t bytes() const;

  private:
    std::vector<Range> ranges_;
};

}  // namespace ll
