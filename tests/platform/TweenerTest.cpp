// Tweener: passes, loop types and delays, game time, option tables and bad options.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Log.hpp"
#include "platform/Tween.hpp"
#include "platform/TweenRunner.hpp"
#include "platform/Tweener.hpp"

namespace ll {
namespace {

TEST(Tween, LoopTypesAndDelaysOverSeveralPasses) {
    // One pass takes 1 s after a 0.5 s wait; the cycle is 1.5 s.
    struct Case {
        LoopType loop;
        double t;
        float progress;
    };
    // Passes start at 0, 1.5, 3 and 4.5 s, and each begins with the 0.5 s wait. For loop at 2.5 s,
    // 1.0 s of the second cycle is gone, 0.5 s of it moving, so progress is 0.5; at 1.75 s it
    // waits at 0 again. For pingPong the odd passes run backwards, so at 1.75 s it waits at 1 and
    // at 3.25 s it is back at 0.
    const Case cases[] = {
        {LoopType::none, 0.25, 0.0f},     {LoopType::none, 1.0, 0.5f},      {LoopType::none, 1.5, 1.0f},
        {LoopType::none, 7.0, 1.0f},      {LoopType::loop, 0.25, 0.0f},     {LoopType::loop, 1.25, 0.75f},
        {LoopType::loop, 1.75, 0.0f},     {LoopType::loop, 2.5, 0.5f},      {LoopType::loop, 4.0, 0.5f},
        {LoopType::pingPong, 1.0, 0.5f},  {LoopType::pingPong, 1.75, 1.0f}, {LoopType::pingPong, 2.5, 0.5f},
        {LoopType::pingPong, 3.25, 0.0f}, {LoopType::pingPong, 4.0, 0.5f},  {LoopType::pingPong, 5.5, 0.5f},
    };
    for (const auto& c : cases) {
        Tween tw;
        tw.time = 1.0f;
        tw.delay = 0.5f;
        tw.loop = c.loop;
        EXPECT_NEAR(tw.progressAt(c.t), c.progress, 1e-5f)
            << "loop " << static_cast<int>(c.loop) << " t=" << c.t;
    }
    // No time is set here, so the finish at 1.5 s also pins the default pass length to 1 s: 0.5 s
    // wait plus 1 s of movement.
    Tween once;
    once.delay = 0.5f;
    EXPECT_FALSE(once.finishedAt(1.4));
    EXPECT_TRUE(once.finishedAt(1.5));
    Tween looping = once;
    looping.loop = LoopType::pingPong;
    // A looping tween has no end, however late it is asked.
    EXPECT_FALSE(looping.finishedAt(1e6));
}

class TweenerTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 64.0f;  // exact in binary, so game time lands on the checked times
    // Runs until `seconds` of game time have passed since `from`.
    void runTo(double from, double seconds) {
        while (rt.time().time - from < seconds - 1e-9) rt.frame(kDt);
    }
    // Counts the warnings in the whole log so far; callers compare the numbers before and after a
    // step.
    int warnings() {
        int n = 0;
        for (auto& l : rt.log().lines()) n += l.level == LogLevel::Warning;
        return n;
    }
    // Angle between two unit rotations. The absolute value is there because q and -q are the same
    // rotation, and the min keeps a dot product rounded just above 1 from turning acos into NaN.
    static float angleDeg(const glm::quat& a, const glm::quat& b) {
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
    }
    Runtime rt;
};

TEST_F(TweenerTest, MoveByRunsInGameTimeAlongTheObjectsOwnAxisAndPausesInPlace) {
    Object& o = rt.createObject("slider");
    o.setLocalPosition({1, 2, 3});
    o.setEuler({0, 90, 0});  // its own x axis points along world -z
    const glm::vec3 start = o.position(), axis = o.right();
    ASSERT_TRUE(Tweener::MoveBy(o, Tweener::Hash("x", 4, "time", 1, "delay", 0.5, "looptype", "pingPong")));
    const double t0 = rt.time().time;
    // Signed distance from the start along the axis taken before the move. Sideways drift does not
    // show in it, so the length check below covers that.
    auto offset = [&] { return glm::dot(o.position() - start, axis); };

    runTo(t0, 1.0);
    EXPECT_NEAR(offset(), 2.0f, 1e-3f);
    EXPECT_NEAR(glm::length(o.position() - start - axis * offset()), 0.0f, 1e-4f)
        << "only along its own axis";
    // runTo waits for game time, which stands still at scale 0, so it would never return here. The
    // paused stretch is counted in frames instead.
    rt.setTimeScale(0.0f);
    for (int i = 0; i < 200; ++i) rt.frame(kDt);
    EXPECT_NEAR(offset(), 2.0f, 1e-3f) << "frozen while paused";
    rt.setTimeScale(1.0f);
    runTo(t0, 1.75);
    EXPECT_NEAR(offset(), 4.0f, 1e-3f) << "resting at the far end";
    runTo(t0, 2.5);
    EXPECT_NEAR(offset(), 2.0f, 1e-3f) << "on the way back, resumed where it stopped";
    runTo(t0, 3.25);
    EXPECT_NEAR(offset(), 0.0f, 1e-3f);
    // 31.0 s is twenty cycles of 1.5 s plus 1.0 s, so the object is halfway through a forward
    // pass, just as at 1.0 s.
    runTo(t0, 31.0);  // twenty more passes: no drift
    EXPECT_NEAR(offset(), 2.0f, 1e-3f);
}

TEST_F(TweenerTest, RotateByTurnsAboutItsOwnAxisAndComposesWithOtherTweens) {
    Object& o = rt.createObject("spinner");
    o.setEuler({90, 0, 0});  // pitched: its own y axis points along world +z
    const glm::quat start = o.localRotation();
    ASSERT_TRUE(Tweener::RotateBy(o, Tweener::Hash("Y", 0.25, "Time", 2)));  // 90 degrees over 2 s
    // Along the turning axis, which the turn leaves where it is.
    ASSERT_TRUE(Tweener::MoveBy(o, Tweener::Hash("y", 1.0f, "time", 2)));
    const double t0 = rt.time().time;
    runTo(t0, 1.0);
    EXPECT_LT(angleDeg(o.localRotation(), start * glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0))),
              0.05f);
    // Well past the 2 s pass: the turn must hold at 90 degrees and not run on.
    runTo(t0, 5.0);
    EXPECT_LT(angleDeg(o.localRotation(), start * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))),
              0.05f);
    EXPECT_TRUE(o.getComponent<TweenRunner>()->tweens().empty()) << "one pass, then done";
    // The object's own y axis points along world +z, so moving 1 unit along it from the origin
    // ends at (0, 0, 1).
    EXPECT_NEAR(glm::length(o.position() - glm::vec3(0, 0, 1)), 0.0f, 1e-3f)
        << "the move ran alongside the turn";
}

TEST_F(TweenerTest, BadOptionsWarnAndNeverCrash) {
    Object& o = rt.createObject("o");
    struct Case {
        const char* what;
        TweenOptions opts;
        bool starts;
        int warnings;
    };
    // A missing axis or a bad amount, time or delay stops the tween from starting. An unknown key,
    // ease or loop type costs a warning, but the tween still starts.
    const Case cases[] = {
        {"unknown key ignored", TweenOptions("x", 1, "time", 1, "speed", 3), true, 1},
        {"other axis", TweenOptions("w", 1, "time", 1), false, 1},
        {"no axis at all", TweenOptions("time", 1), false, 1},
        {"negative time", TweenOptions("x", 1, "time", -1), false, 1},
        {"time as text", TweenOptions("x", 1, "time", "soon"), false, 1},
        {"negative delay", TweenOptions("x", 1, "delay", -0.5), false, 1},
        {"amount as text", TweenOptions("x", "far"), false, 1},
        {"unknown ease kept linear", TweenOptions("x", 1, "easetype", "wobbly"), true, 1},
        {"ease out of range", TweenOptions("x", 1, "easetype", 33), true, 1},
        {"fractional ease", TweenOptions("x", 1, "easetype", 2.5), true, 1},
        {"unknown loop", TweenOptions("x", 1, "looptype", "forever"), true, 1},
        {"names and numbers in any case", TweenOptions("X", 1, "EaseType", "easeoutbounce", "LOOPTYPE", 2.0),
         true, 0},
        {"endless zero-length loop runs once", TweenOptions("x", 1, "time", 0, "looptype", "loop"), true, 1},
    };
    // The object has no TweenRunner until a tween has been started on it, so a missing one counts
    // as zero tweens.
    auto running = [&] {
        auto* r = o.getComponent<TweenRunner>();
        return r ? r->tweens().size() : 0u;
    };
    // The rows share one object and one log, so only differences are checked. No frame runs in
    // between, so no tween can finish and make the unsigned subtraction wrap.
    for (const auto& c : cases) {
        const int before = warnings();
        const size_t had = running();
        EXPECT_EQ(Tweener::MoveBy(o, c.opts), c.starts) << c.what;
        EXPECT_EQ(running() - had, c.starts ? 1u : 0u) << c.what;
        EXPECT_EQ(warnings() - before, c.warnings) << c.what;
    }
}

TEST_F(TweenerTest, OptionKeysIgnoreCaseAndTakeNamesOrNumbers) {
    Object& o = rt.createObject("o");
    ASSERT_TRUE(Tweener::RotateBy(
        o, Tweener::Hash("Z", 2, "TIME", 3, "Delay", 0.25f, "EaseType", "easeoutbounce", "loopType", 2.0)));
    ASSERT_TRUE(Tweener::RotateBy(o, Tweener::Hash("z", 0.5, "easetype", 2, "looptype", "Loop")));
    ASSERT_TRUE(Tweener::RotateBy(o, Tweener::Hash("z", 1, "easetype", "wobbly")));
    // Tweens are listed in the order they were started, and with no frame run in between the three
    // are still there as given.
    const auto& tw = o.getComponent<TweenRunner>()->tweens();
    ASSERT_EQ(tw.size(), 3u);
    // The key picks the component: z fills the third one and the other two stay 0.
    EXPECT_EQ(tw[0].amount, glm::vec3(0, 0, 2));
    EXPECT_EQ(tw[0].time, 3.0f);
    EXPECT_EQ(tw[0].delay, 0.25f);
    EXPECT_EQ(tw[0].ease, EaseType::easeOutBounce);
    EXPECT_EQ(tw[0].loop, LoopType::pingPong);
    // Given as the number 2, which stands for the same curve as the name easeInOutQuad.
    EXPECT_EQ(tw[1].ease, EaseType::easeInOutQuad);
    EXPECT_EQ(tw[1].loop, LoopType::loop);
    EXPECT_EQ(tw[2].ease, EaseType::linear) << "a bad ease falls back to linear";
    EXPECT_EQ(tw[2].loop, LoopType::none);
}

}  // namespace
}  // namespace ll
