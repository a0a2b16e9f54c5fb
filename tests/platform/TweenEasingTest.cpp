// The easing curves: ends, mirror pairs and the shape of the less obvious ones.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/TweenEasing.hpp"

namespace ll {
namespace {

float ease(EaseType e, float t) {
    return TweenEasing::evaluate(e, t);
}

TEST(TweenEasing, EveryCurveStartsAtZeroAndEndsAtOneWithoutAJump) {
    for (int i = 0; i < kEaseTypeCount; ++i) {
        const auto e = static_cast<EaseType>(i);
        // A punch swings out and returns to its start, so it ends at 0 where the other curves end
        // at 1.
        const float end = e == EaseType::punch ? 0.0f : 1.0f;
        SCOPED_TRACE(TweenEasing::name(e));
        EXPECT_NEAR(ease(e, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(ease(e, 1.0f), end, 1e-6f);
        // Close to the ends the curve is close to its end values: no step when a pass begins or ends.
        EXPECT_NEAR(ease(e, 1e-6f), 0.0f, 2e-3f);
        // The tolerance is wider than at the exact ends because some curves are very steep there:
        // easeInCirc at 1 - 1e-6 is about 1 - sqrt(2e-6), already 0.0014 short of 1.
        EXPECT_NEAR(ease(e, 1.0f - 1e-6f), end, 2e-3f);
        // Outside the pass the curve holds its ends.
        EXPECT_FLOAT_EQ(ease(e, -0.5f), ease(e, 0.0f));
        EXPECT_FLOAT_EQ(ease(e, 1.5f), ease(e, 1.0f));
    }
}

TEST(TweenEasing, InAndOutCurvesMirrorEachOtherAndInOutIsPointSymmetric) {
    struct Family {
        EaseType in, out, inOut;
    };
    // Linear is its own mirror image and so fills all three places of its row.
    const Family families[] = {
        {EaseType::easeInQuad, EaseType::easeOutQuad, EaseType::easeInOutQuad},
        {EaseType::easeInCubic, EaseType::easeOutCubic, EaseType::easeInOutCubic},
        {EaseType::easeInQuart, EaseType::easeOutQuart, EaseType::easeInOutQuart},
        {EaseType::easeInQuint, EaseType::easeOutQuint, EaseType::easeInOutQuint},
        {EaseType::easeInSine, EaseType::easeOutSine, EaseType::easeInOutSine},
        {EaseType::easeInExpo, EaseType::easeOutExpo, EaseType::easeInOutExpo},
        {EaseType::easeInCirc, EaseType::easeOutCirc, EaseType::easeInOutCirc},
        {EaseType::easeInBounce, EaseType::easeOutBounce, EaseType::easeInOutBounce},
        {EaseType::easeInBack, EaseType::easeOutBack, EaseType::easeInOutBack},
        {EaseType::easeInElastic, EaseType::easeOutElastic, EaseType::easeInOutElastic},
        {EaseType::linear, EaseType::linear, EaseType::linear},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(TweenEasing::name(f.in));
        // Steps of 0.05 take in both ends and the middle; at t = 0.5 the second check forces the
        // in-out curve through 0.5.
        for (int k = 0; k <= 20; ++k) {
            const float t = k / 20.0f;
            EXPECT_NEAR(ease(f.in, t), 1.0f - ease(f.out, 1.0f - t), 1e-5f) << "t=" << t;
            EXPECT_NEAR(ease(f.inOut, t), 1.0f - ease(f.inOut, 1.0f - t), 1e-5f) << "t=" << t;
        }
    }
}

TEST(TweenEasing, CurvesHaveTheirKnownShape) {
    // Catches swapped in/out curves and wrong powers, which the mirror test cannot see.
    struct Point {
        EaseType e;
        float t, v;
    };
    // Values worked out by hand from the formulas: easeOutQuint at 0.5 is 1 - 0.5^5 = 0.96875,
    // easeInOutCubic at 0.25 is 4 * 0.25^3 = 0.0625, and easeInSine at 0.5 is 1 - cos(45 degrees)
    // = 0.2928932.
    const Point points[] = {
        {EaseType::easeInQuad, 0.5f, 0.25f},
        {EaseType::easeOutQuad, 0.5f, 0.75f},
        {EaseType::easeInOutCubic, 0.25f, 0.0625f},
        {EaseType::easeOutQuint, 0.5f, 0.96875f},
        {EaseType::easeInOutQuart, 0.75f, 0.96875f},
        {EaseType::easeInSine, 0.5f, 0.2928932f},
        {EaseType::easeInCirc, 0.5f, 0.1339746f},
        {EaseType::easeOutBounce, 0.5f, 0.765625f},
        {EaseType::linear, 0.3f, 0.3f},
        {EaseType::easeInOutExpo, 0.5f, 0.5f},
    };
    for (const auto& p : points) EXPECT_NEAR(ease(p.e, p.t), p.v, 1e-5f) << TweenEasing::name(p.e);

    // Finds the highest or lowest value over 1001 evenly spaced points. A peak between two points
    // is slightly missed, so the limits below leave some room.
    auto extreme = [](EaseType e, bool highest) {
        float best = ease(e, 0.0f);
        for (int k = 1; k <= 1000; ++k)
            best = highest ? std::max(best, ease(e, k / 1000.0f)) : std::min(best, ease(e, k / 1000.0f));
        return best;
    };
    EXPECT_LT(extreme(EaseType::easeInBack, false), -0.05f) << "back pulls away before it goes";
    EXPECT_GT(extreme(EaseType::easeOutBack, true), 1.05f);
    EXPECT_GT(extreme(EaseType::easeOutElastic, true), 1.1f);
    EXPECT_GT(extreme(EaseType::spring, true), 1.1f) << "a spring overshoots";
    // Together with the line above this holds the spring's peak between 1.1 and 1.25, so it
    // overshoots but not wildly.
    EXPECT_LT(extreme(EaseType::spring, true), 1.25f);
    EXPECT_NEAR(extreme(EaseType::punch, true), 1.0f, 1e-3f) << "a punch reaches the full amount";
    EXPECT_LT(extreme(EaseType::punch, false), -0.1f) << "and swings back past the start";
}

TEST(TweenEasing, NamesFollowTheNumberingAndMatchInAnyCase) {
    EXPECT_EQ(TweenEasing::easeNames().size(), static_cast<size_t>(kEaseTypeCount));
    EXPECT_STREQ(TweenEasing::name(EaseType::linear), "linear");
    // Tween options may give an ease as a number, so the position of a name in the enum matters to
    // callers. Inserting a curve earlier in the list would shift this value.
    EXPECT_EQ(static_cast<int>(EaseType::linear), 21);
    for (int i = 0; i < kEaseTypeCount; ++i) {
        EaseType e{};
        // Goes from number to name and back, which fails if the name table and the enum are in
        // different orders.
        ASSERT_TRUE(TweenEasing::parseEase(TweenEasing::easeNames()[i], e));
        EXPECT_EQ(static_cast<int>(e), i);
    }
    EaseType e{};
    EXPECT_TRUE(TweenEasing::parseEase("EASEINOUTQUAD", e));
    EXPECT_EQ(e, EaseType::easeInOutQuad);
    // One letter too many must fail: the whole name has to match, not just its beginning.
    EXPECT_FALSE(TweenEasing::parseEase("easeInOutQuads", e));
    LoopType l{};
    EXPECT_TRUE(TweenEasing::parseLoop("pingpong", l));
    // The number counts here too, since a loop type can be given as 2 in the options.
    EXPECT_EQ(static_cast<int>(l), 2);
    EXPECT_FALSE(TweenEasing::parseLoop("", l));
}

}  // namespace
}  // namespace ll
