#include "render/RenderScaler.hpp"

#include <algorithm>
#include <cmath>

namespace ll {

namespace {
constexpr int kWindow = 8;          // frames averaged before each decision
constexpr double kStallMs = 100.0;  // a load or a dragged window, not the picture's cost
}  // namespace

void RenderScaler::setRange(float lowest, float highest) {
    highest_ = std::clamp(highest, 0.1f, 1.0f);
    lowest_ = std::clamp(lowest, 0.1f, highest_);
    // A new quality level starts at its best and finds its level from there.
    scale_ = highest_;
    sumMs_ = 0;
    frames_ = 0;
}

float RenderScaler::frame(double ms) {
    if (!(ms > 0.0) || ms > kStallMs || lowest_ >= highest_) return scale_;
    sumMs_ += ms;
    if (++frames_ < kWindow) return scale_;
    const double avg = sumMs_ / frames_;
    sumMs_ = 0;
    frames_ = 0;
    // Aim a little under the budget so frames that vary still make it; raise only with clear
    // room, or the scale would swing back and forth around the budget.
    const double target = budgetMs * 0.9;
    float next = scale_;
    if (avg > budgetMs * 0.97)
        next = scale_ * static_cast<float>(std::max(0.8, std::sqrt(target / avg)));
    else if (avg < budgetMs * 0.75)
        next = scale_ * static_cast<float>(std::min(1.06, std::sqrt(target / avg)));
    scale_ = std::clamp(next, lowest_, highest_);
    return scale_;
}

}  // namespace ll
