// The track obstacles: per-frame spins and swings, the texture scroller and the tween presets.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Log.hpp"
#include "game/props/DandaScript.hpp"
#include "game/props/ExampleClass.hpp"
#include "game/props/HurdleRotation.hpp"
#include "game/props/JhulaScript.hpp"
#include "game/props/MoveHurdleScript.hpp"
#include "game/props/Rotate.hpp"
#include "game/props/Rotate1.hpp"
#include "game/props/Rotate2.hpp"
#include "game/props/RotateSample1.hpp"
#include "game/props/RotatorScript.hpp"
#include "platform/TweenRunner.hpp"

namespace ll {
namespace {

// gtest builds a new fixture, and so a new Runtime, for each test, so objects, clock and time
// scale do not leak from one test to the next.
class PropsTest : public ::testing::Test {
  protected:
    // 1/64 has an exact binary form, so 64 frames add up to one second without rounding drift.
    static constexpr float kDt = 1.0f / 64.0f;
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    // Steps whole frames, so it can stop up to one frame past the target; checks that need the
    // exact moment read the clock back afterwards. The 1e-6 slack keeps rounding in the sum from
    // costing an extra frame. With the time scale at 0 the clock stands, and a target still ahead
    // would keep this looping forever.
    void runTo(double from, double seconds, float dt = kDt) {
        while (rt.time().time - from < seconds - 1e-6) rt.frame(dt);
    }
    // The rotation the engine makes of these Euler angles (z, then x, then y).
    glm::quat euler(glm::vec3 deg) {
        // One shared object does the conversion, so expected values follow the engine's own angle
        // order instead of a second formula kept here.
        scratch.setLocalEuler(deg);
        return scratch.localRotation();
    }
    static float angleDeg(const glm::quat& a, const glm::quat& b) {
        // The dot product is the cosine of half the angle: 90 degrees apart gives 0.7071, acos 45,
        // doubled 90. abs treats q and -q as the same rotation, and min stops a dot rounded above
        // 1 from turning into NaN. Just below 1 the smallest float step already reads as about
        // 0.04 degrees, which is why most limits here are 0.05.
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
    }
    // Must stay declared before scratch, whose initialiser already uses it.
    Runtime rt;
    Object& scratch = rt.createTemplate("scratch");
};

TEST_F(PropsTest, HurdleRotationSpinsAboutItsOwnVerticalAtItsSpeed) {
    for (int speed : {0, 90, -90}) {
        Object& o = rt.createObject("hurdle");
        o.setLocalEuler({10, 30, 0});
        o.addComponent<HurdleRotation>().speed = speed;
        frames(64);  // 1 s
        // Only the y angle may change: after one second it is 30, 120 or -60 for the three speeds,
        // while the tilt of 10 about x stays.
        EXPECT_LT(angleDeg(o.localRotation(), euler({10, 30.0f + speed, 0})), 0.05f) << "speed " << speed;
        rt.destroy(o);
    }
}

TEST_F(PropsTest, RotatorScriptStandsATiltedObstacleUprightAndTurnsItRight) {
    Object& o = rt.createObject("rotator");
    o.setEuler({25, 40, -15});
    // Read before the component is added, because standing the object upright must keep this
    // heading and turn on from it.
    const float heading = o.heading();
    o.addComponent<RotatorScript>();
    frames(1);
    EXPECT_NEAR(glm::length(o.up() - glm::vec3(0, 1, 0)), 0.0f, 1e-5f) << "upright after one frame";
    EXPECT_NEAR(o.heading(), heading + 30.0f * kDt, 1e-3f);
    frames(64);
    // 65 frames, not 64, as the single frame above has already turned it: 30 x 65/64 is about
    // 30.47 degrees.
    EXPECT_NEAR(o.heading(), heading + 30.0f * 65 * kDt, 1e-2f);
}

TEST_F(PropsTest, SwingsFollowGameTimeSoEqualSpeedsMoveInStep) {
    Object& jhula = rt.createObject("jhula");
    jhula.addComponent<JhulaScript>();
    Object& danda = rt.createObject("danda");
    danda.addComponent<DandaScript>();
    runTo(0, 0.25 * std::numbers::pi);  // Danda (speed 2) at the top of its swing
    // The run stops slightly past pi/4, so the expected angles come from the clock's real time,
    // not the requested one.
    double t = rt.time().time;
    EXPECT_LT(angleDeg(danda.localRotation(), euler({20.0f * float(std::sin(2 * t)), 90, 90})), 0.05f);
    EXPECT_NEAR(std::sin(2 * t), 1.0, 1e-3);
    EXPECT_LT(angleDeg(jhula.localRotation(), euler({0, 10.0f * float(std::sin(t)) - 90, 90})), 0.05f);

    // A swing placed later is in the same phase as the one that was there all along.
    Object& late = rt.createObject("late");
    // Added about 0.8 s into the run. A script that counted time from its own start would lag
    // behind jhula here.
    late.addComponent<JhulaScript>();
    runTo(0, 1.5 * std::numbers::pi);  // Jhula (speed 1) at the bottom of its swing
    t = rt.time().time;
    EXPECT_LT(angleDeg(jhula.localRotation(), euler({0, 10.0f * float(std::sin(t)) - 90, 90})), 0.05f);
    // A fixed number beside the formula: sin(1.5 pi) is -1, so y is -10 - 90 = -100.
    EXPECT_LT(angleDeg(jhula.localRotation(), euler({0, -100, 90})), 0.1f);
    // Far tighter than the other limits: it passes only when the dot product rounds to 1 or more,
    // so the two rotations have to agree to float precision.
    EXPECT_LT(angleDeg(late.localRotation(), jhula.localRotation()), 1e-3f);
}

TEST_F(PropsTest, EverythingStandsStillWhilePausedAndResumes) {
    Object& spin = rt.createObject("spin");
    spin.addComponent<HurdleRotation>().speed = 45;
    Object& swing = rt.createObject("swing");
    swing.addComponent<DandaScript>();
    Object& slide = rt.createObject("slide");
    auto& mover = slide.addComponent<MoveHurdleScript>();
    mover.direction = "z";
    mover.directionAmount = 3;
    Object& tex = rt.createObject("belt");
    tex.addComponent<MeshRenderer>();
    tex.addComponent<ExampleClass>();
    // Lets the components start before t0 is taken, so the slide's times below count from its own
    // start.
    frames(1);
    const double t0 = rt.time().time;
    runTo(t0, 0.5);
    const glm::quat a = spin.localRotation(), b = swing.localRotation();
    const glm::vec3 c = slide.position();
    const glm::vec2 d = tex.getComponent<MeshRenderer>()->textureOffset("_MainTex");
    // The slide covers its 3 units in one second at an even pace, so half a second gives 1.5.
    EXPECT_NEAR(c.z, 1.5f, 1e-3f);
    rt.setTimeScale(0.0f);
    // About 4.7 s of real frames, long enough for anything driven by unscaled time to show. The
    // comparisons below are exact, since no value may move at all.
    frames(300);
    EXPECT_EQ(spin.localRotation(), a);
    EXPECT_EQ(swing.localRotation(), b);
    EXPECT_EQ(slide.position(), c);
    EXPECT_EQ(tex.getComponent<MeshRenderer>()->textureOffset("_MainTex"), d);
    rt.setTimeScale(1.0f);
    runTo(t0, 1.25);
    // Counted from the same t0: at 1.25 s the slide is a quarter of the way back, 3 x 0.75 = 2.25.
    EXPECT_NEAR(slide.position().z, 2.25f, 1e-3f) << "on the way back, as if never paused";
    EXPECT_NE(spin.localRotation(), a);
}

TEST_F(PropsTest, ExampleClassScrollsTheMainTextureWithGameTime) {
    Object& o = rt.createObject("belt");
    o.addComponent<MeshRenderer>();
    auto& scroller = o.addComponent<ExampleClass>();
    Object& bare = rt.createObject("bare");
    bare.addComponent<ExampleClass>();  // no renderer: nothing to do, nothing breaks
    frames(100);
    // The test never sets rend; the component has to find the renderer on its own object.
    EXPECT_EQ(scroller.rend.get(), o.getComponent<MeshRenderer>());
    const glm::vec2 off = o.getComponent<MeshRenderer>()->textureOffset("_MainTex");
    EXPECT_FLOAT_EQ(off.x, 0.0f);
    EXPECT_NEAR(off.y, rt.time().time * 0.5, 1e-5);
}

TEST_F(PropsTest, RotateWithoutLoopTurnsOnceAndStops) {
    Object& o = rt.createObject("gate");
    auto& r = o.addComponent<Rotate>();
    r.angle = "x";
    // Counted in turns: 0.25 is the 90 degrees checked at the end.
    r.rotationSpeed = 0.25f;
    r.tim = 2;
    r.ease = EaseType::linear;
    r.lop = LoopType::none;
    r.delay = 0.5f;
    frames(1);
    const double t0 = rt.time().time;
    runTo(t0, 1.5);
    // 1.5 s less the 0.5 s delay is half of the 2 s pass, and linear easing makes that 45 degrees.
    EXPECT_LT(angleDeg(o.localRotation(), glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0))), 0.05f);
    runTo(t0, 6.0);
    EXPECT_LT(angleDeg(o.localRotation(), glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))), 0.05f);
    // A finished tween leaves the runner's list; a loop would still be in it.
    EXPECT_TRUE(o.getComponent<TweenRunner>()->tweens().empty());
}

TEST_F(PropsTest, RotateWithABadAxisWarnsAndStaysPut) {
    Object& o = rt.createObject("gate");
    o.addComponent<Rotate>().angle = "w";
    frames(30);
    EXPECT_TRUE(rt.log().contains("not started"));
    EXPECT_EQ(o.localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(PropsTest, TweenPresetsTurnAboutZOnTheirSchedule) {
    // Each preset at a few times since its scene started: turns about z (easeInOutQuad is 0.125
    // a quarter of the way through a pass and 0.5 half way).
    struct Check {
        double t;
        float turns;
    };
    struct Preset {
        const char* name;
        // The component type differs per row, so a row holds a function; lambdas without captures
        // convert to this plain pointer.
        void (*add)(Object&);
        std::vector<Check> checks;
    };
    // Rotate1 waits 0.4 s, turns once in 6 s, waits 0.4 s again and turns back: at 6.8 + 1.5 it is
    // a quarter of the way back, 1 - 0.125 = 0.875. RotateSample1 does the same with 0.75 turns in
    // 3 s. Times must rise within a row, because the clock only runs forward.
    const Preset presets[] = {
        {"Rotate1",
         [](Object& o) { o.addComponent<Rotate1>(); },
         {{0.3, 0}, {0.4 + 3, 0.5f}, {6.6, 1}, {6.8 + 1.5, 0.875f}}},
        {"Rotate2", [](Object& o) { o.addComponent<Rotate2>(); }, {{1.5, 0.125f}, {3, 0.5f}, {6 + 3, 0.5f}}},
        {"RotateSample1",
         [](Object& o) { o.addComponent<RotateSample1>(); },
         {{0.4 + 1.5, 0.375f}, {3.6, 0.75f}, {3.8 + 0.75, 0.75f * 0.875f}, {7.0, 0.0f}}},
    };
    for (const auto& p : presets) {
        Object& o = rt.createObject(p.name);
        p.add(o);
        frames(1);
        const double t0 = rt.time().time;
        for (const auto& c : p.checks) {
            // The listed times are multiples of 0.05 but not of 1/64, so the default step would
            // overshoot them.
            runTo(t0, c.t, 0.05f);  // frames land on the checked times
            const glm::quat want = glm::angleAxis(glm::radians(360.0f * c.turns), glm::vec3(0, 0, 1));
            EXPECT_LT(angleDeg(o.localRotation(), want), 0.05f) << p.name << " at " << c.t;
        }
        rt.destroy(o);
    }
}

TEST_F(PropsTest, ComponentsAreKnownByName) {
    for (const char* n : {"HurdleRotation", "RotatorScript", "JhulaScript", "DandaScript", "ExampleClass",
                          "Rotate", "MoveHurdleScript", "Rotate1", "Rotate2", "RotateSample1"})
        EXPECT_NE(Registry::instance().find(n), nullptr) << n;
    const ClassInfo* rotate = Registry::instance().find("Rotate");
    ASSERT_NE(rotate, nullptr);
    for (const char* f : {"angle", "rotationSpeed", "tim", "ease", "lop", "delay"})
        EXPECT_NE(rotate->field(f), nullptr) << f;
    // Ties the stored number 2 to its name, so reordering the enum names fails here.
    EXPECT_EQ(rotate->field("lop")->enumNames.at(2), "pingPong");
}

}  // namespace
}  // namespace ll
