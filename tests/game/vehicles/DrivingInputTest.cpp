// The pedal rules of the input adapter and the swipe rules of mainScript.
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Input.hpp"
#include "game/vehicles/VehicleStandardInput.hpp"
#include "game/vehicles/mainScript.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

// Speed is signed, negative when rolling backward. A pressed reverse pedal is written as reverse 1
// with forward -1, and a negative throttle drives backward.
struct PedalCase {
    const char* what;
    bool continuous;
    float speed, forward, reverse;
    bool control;
    float throttle, brake;
};

TEST(PedalRules, EveryRowOfTheThrottleAndBrakeTable) {
    const PedalCase cases[] = {
        // continuous: moving forward passes both pedals through (brake -1 is clamped to 0 later)
        {"forward pedal, moving forward", true, 5.0f, 1.0f, -1.0f, false, 1.0f, -1.0f},
        {"reverse pedal, moving forward", true, 5.0f, -1.0f, 1.0f, false, -1.0f, 1.0f},
        {"just above the speed threshold", true, 0.11f, 0.0f, 0.5f, false, 0.0f, 0.5f},
        {"reverse pedal at rest drives backward", true, 0.0f, -1.0f, 1.0f, false, -1.0f, 0.0f},
        {"reverse pedal at the threshold speed", true, 0.1f, -1.0f, 1.0f, false, -1.0f, 0.0f},
        {"reverse pedal rolling backward", true, -3.0f, -1.0f, 1.0f, false, -1.0f, 0.0f},
        {"forward pedal rolling backward brakes", true, -3.0f, 1.0f, -1.0f, false, 0.0f, 1.0f},
        {"forward pedal just below -0.1 brakes", true, -0.11f, 1.0f, -1.0f, false, 0.0f, 1.0f},
        {"forward pedal at -0.1 drives", true, -0.1f, 1.0f, -1.0f, false, 1.0f, 0.0f},
        {"forward pedal at rest drives", true, 0.0f, 1.0f, -1.0f, false, 1.0f, 0.0f},
        {"pedal at the threshold does nothing", true, 0.0f, 0.1f, -0.1f, false, 0.0f, 0.0f},
        {"no pedal at rest", true, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f},
        {"no pedal rolling backward", true, -3.0f, 0.0f, 0.0f, false, 0.0f, 0.0f},
        // without continuousForwardAndReverse
        {"separate pedals", false, 5.0f, 1.0f, -1.0f, false, 1.0f, -1.0f},
        {"separate pedals, control held", false, 5.0f, 1.0f, -1.0f, true, 1.0f, 0.0f},
        {"separate reverse, control held", false, 0.0f, -1.0f, 1.0f, true, -1.0f, 0.0f},
    };
    // In the separate-pedal rows the speed plays no part: throttle is the forward value and brake
    // the reverse value, and holding control sets the brake to 0.
    for (const auto& c : cases) {
        auto p = VehicleStandardInput::pedals(c.continuous, c.speed, c.forward, c.reverse, c.control);
        EXPECT_FLOAT_EQ(p.throttle, c.throttle) << c.what;
        EXPECT_FLOAT_EQ(p.brake, c.brake) << c.what;
    }
}

// The adapter's step on a real controller: values pass unclamped, the controller clamps.
TEST(PedalRules, StepWritesTheControllerAndClearsTheResetRequest) {
    Runtime rt;
    Object& car = rt.createObject("Car");
    car.addComponent<Rigidbody>();
    auto& cp = car.addComponent<CarPhysics>();
    Object& drv = rt.createObject("Driving");
    auto& in = drv.addComponent<VehicleStandardInput>();
    in.target = &cp;
    in.MySteer(-1.0f);
    // One call feeds both pedals with opposite signs: -1 gives forward -1 and reverse 1, as
    // checked below.
    in.MyRace(-1.0f);
    rt.frame(0.02f);
    EXPECT_FLOAT_EQ(cp.steerInput, -1.0f);
    EXPECT_FLOAT_EQ(cp.throttleInput, -1.0f);
    EXPECT_FLOAT_EQ(in.reverseInput, 1.0f);
    EXPECT_FLOAT_EQ(in.forwardInput, -1.0f);
    // Two requests before the step: one reset, after the inputs were written.
    in.clickresetvehicle();
    in.clickresetvehicle();
    rt.frame(0.02f);
    EXPECT_FALSE(in.m_doReset);
    // The race value of -1 is still held, so a throttle of 0 shows that the reset came after the
    // write; in the other order it would read -1.
    EXPECT_FLOAT_EQ(cp.throttleInput, 0.0f) << "the controller's reset clears its inputs";
    // A release sends 0 and the adapter stops driving.
    in.MyRace(0.0f);
    in.MySteer(0.0f);
    rt.frame(0.02f);
    EXPECT_FLOAT_EQ(cp.steerInput, 0.0f);
    EXPECT_FLOAT_EQ(cp.throttleInput, 0.0f);
    EXPECT_FLOAT_EQ(cp.brakeInput, 0.0f);
}

// Without a target the step ends before it reads the pedals or clears the request. That is why
// forwardInput stays 0 although MyRace was given 1.
TEST(PedalRules, WithoutTargetNothingHappensAndTheResetWaits) {
    Runtime rt;
    auto& in = rt.createObject("Driving").addComponent<VehicleStandardInput>();
    in.clickresetvehicle();
    in.MyRace(1.0f);
    rt.frame(0.02f);
    EXPECT_TRUE(in.m_doReset) << "a reset request survives until a step with a target";
    EXPECT_FLOAT_EQ(in.forwardInput, 0.0f);
}

struct SwipeCase {
    glm::vec2 from, to;
    mainScript::Swipe swipe;
};

// The length of the whole movement must exceed 100, not one axis: (-80, -60) is exactly 100 long
// and does nothing, while (-120, 90) is 150 long and goes left because x is the larger part. The y
// axis grows upward, so 300 to 401 is Up.
TEST(SwipeRules, HundredPixelsAndTiesCountAsVertical) {
    using S = mainScript::Swipe;
    const SwipeCase cases[] = {
        {{500, 300}, {400, 300}, S::None},  // exactly 100: nothing
        {{500, 300}, {399, 300}, S::Left},  // finger moved left
        {{500, 300}, {601, 300}, S::Right}, {{500, 300}, {500, 199}, S::Down},
        {{500, 300}, {500, 401}, S::Up},    {{500, 300}, {420, 240}, S::None},  // 100 on the diagonal
        {{500, 300}, {400, 200}, S::Down},                                      // tie, finger down
        {{500, 300}, {600, 400}, S::Up},                                        // tie, finger up
        {{500, 300}, {400, 400}, S::Up},  // tie with dx > 0 still vertical
        {{500, 300}, {380, 390}, S::Left},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainScript::classify(c.from, c.to), c.swipe) << c.to.x << "," << c.to.y;
}

class SwipeTouch : public ::testing::Test {
  protected:
    void SetUp() override {
        body = &rt.createObject("Body");
        ms = &body->addComponent<mainScript>();
        // Lets the script start before the first touch arrives.
        rt.frame(0.02f);
    }
    // The physics step reads the previous frame's touches, so every event gets two frames.
    void touch(TouchPhase ph, glm::vec2 p) {
        // The same finger index each time, so Began, Moved and Ended belong to one touch.
        rt.input().touchEvent(0, ph, p);
        rt.frame(0.02f);
        rt.frame(0.02f);
    }
    // Signed, so a turn to the left reads negative.
    float heading() const {
        float h = body->heading();
        // A turn of 15 degrees to the left reads 345 on the body and becomes -15 here.
        return h > 180.0f ? h - 360.0f : h;
    }
    Runtime rt;
    Object* body = nullptr;
    mainScript* ms = nullptr;
};

// Distance is measured from where the touch began, not from the last move: 600 to 520 is 80, and
// 600 to 450 is 150. The second move alone is only 70 and would not act.
TEST_F(SwipeTouch, OneActionPerTouchAndTheShortSwipeCanStillAct) {
    touch(TouchPhase::Began, {600, 300});
    touch(TouchPhase::Moved, {520, 300});
    EXPECT_NEAR(heading(), 0.0f, 1e-3) << "80 pixels do nothing";
    EXPECT_NEAR(ms->distance, 80.0f, 1e-3);
    touch(TouchPhase::Moved, {450, 300});
    EXPECT_NEAR(heading(), -15.0f, 1e-3) << "the same touch acts once past 100";
    EXPECT_TRUE(ms->hasSwiped);
    // 500 pixels from the start, but hasSwiped blocks a second action until the finger lifts.
    touch(TouchPhase::Moved, {100, 300});
    EXPECT_NEAR(heading(), -15.0f, 1e-3) << "further travel does nothing more";
    touch(TouchPhase::Ended, {100, 300});
    EXPECT_FALSE(ms->hasSwiped);
    touch(TouchPhase::Began, {100, 300});
    // 200 pixels to the right turn the body by +15, which cancels the earlier -15; the 0 checked
    // next is that sum, not a swipe without effect.
    touch(TouchPhase::Moved, {300, 300});
    EXPECT_NEAR(heading(), 0.0f, 1e-3) << "the next touch acts again";
}

}  // namespace
}  // namespace ll
