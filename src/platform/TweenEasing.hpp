#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/TweenTypes.hpp"

namespace ll {

// The easing curves: progress through a pass (0..1) to the fraction of the amount applied.
// Every curve gives 0 at the start and 1 at the end, except punch, which returns to 0.
class TweenEasing {
  public:
    static float evaluate(EaseType type, float t);
    static float endValue(EaseType type) { return type == EaseType::punch ? 0.0f : 1.0f; }
    static const char* name(EaseType type);
    static const std::vector<std::string>& easeNames();
    static const std::vector<std::string>& loopNames();
    // Names match without regard to letter case.
    static bool parseEase(std::string_view text, EaseType& out);
    static bool parseLoop(std::string_view text, LoopType& out);
};

}  // namespace ll
