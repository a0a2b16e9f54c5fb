#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include <algorithm>

#include "render/RenderScaler.hpp"

namespace ll {
namespace {

// A machine whose frame costs a fixed part plus pixel work that grows with the view's area.
struct Machine {
    double fixedMs, pixelMsAtFull;
    double frameMs(float scale) const { return fixedMs + pixelMsAtFull * scale * scale; }
};

struct Trace {
    float lowest = 1, highest = 0, last = 0;
    double lastMs = 0;
};

Trace drive(RenderScaler& s, const Machine& m, int frames) {
    Trace r;
    for (int i = 0; i < frames; ++i) {
        const double ms = m.frameMs(s.scale());
        r.lastMs = ms;
        s.frame(ms);
        r.lowest = std::min(r.lowest, s.scale());
        r.highest = std::max(r.highest, s.scale());
    }
    r.last = s.scale();
    return r;
}

TEST(RenderScalerTest, SettlesWhereFramesFitTheBudgetWithinTheRange) {
    struct Case {
        Machine machine;
        float lo, hi;
        float expectAtLeast, expectAtMost;  // where the scale ends
        bool fits;                          // frames end within 1/60 s
    } cases[] = {
        {{2, 8}, 0.5f, 1.0f, 1.0f, 1.0f, true},     // fast: the full view
        {{6, 30}, 0.5f, 1.0f, 0.5f, 0.6f, true},    // slow: lowered until it fits
        {{4, 60}, 0.35f, 0.5f, 0.35f, 0.5f, true},  // a low level's own, lower range
        {{25, 30}, 0.5f, 1.0f, 0.5f, 0.5f, false},  // hopeless: the floor, never below it
    };
    for (const auto& c : cases) {
        RenderScaler s;
        s.setRange(c.lo, c.hi);
        EXPECT_EQ(s.scale(), c.hi);
        const Trace r = drive(s, c.machine, 400);
        EXPECT_GE(r.lowest, c.lo);
        EXPECT_LE(r.highest, c.hi);
        EXPECT_GE(r.last, c.expectAtLeast) << c.machine.fixedMs << "+" << c.machine.pixelMsAtFull;
        EXPECT_LE(r.last, c.expectAtMost) << c.machine.fixedMs << "+" << c.machine.pixelMsAtFull;
        if (c.fits) {
            EXPECT_LE(r.lastMs, s.budgetMs);
        }
        // Once settled it holds still instead of swinging around the budget.
        const Trace after = drive(s, c.machine, 200);
        EXPECT_LE(after.highest - after.lowest, 0.05f);
    }
}

TEST(RenderScalerTest, ClimbsBackWhenTheLoadGoesAndIgnoresStalls) {
    RenderScaler s;
    s.setRange(0.5f, 1.0f);
    drive(s, {10, 40}, 200);
    ASSERT_LT(s.scale(), 0.7f);
    drive(s, {2, 8}, 400);
    EXPECT_EQ(s.scale(), 1.0f);
    // A level loading or a dragged window is no reason to blur the picture.
    for (int i = 0; i < 20; ++i) s.frame(i % 2 ? 400.0 : 8.0);
    EXPECT_EQ(s.scale(), 1.0f);
    // A new range starts at its top.
    s.setRange(0.35f, 0.5f);
    EXPECT_EQ(s.scale(), 0.5f);
}

}  // namespace
}  // namespace ll
#endif
