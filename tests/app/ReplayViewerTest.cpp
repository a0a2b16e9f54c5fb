// Watching a replay: pause, speed and the orbit camera change how the run is shown, never the run.
#include <gtest/gtest.h>

#include "app/ReplayRig.hpp"
#include "app/ReplayViewer.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/services/Input.hpp"
#include "engine/ui/Text.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"

namespace ll {
namespace {

void press(Runtime& rt, ReplayViewer& v, const std::string& key) {
    rt.input().keyEvent(key, true);
    v.update(1.0f / 60.0f);
    rt.input().keyEvent(key, false);
}

TEST(ReplayViewer, PauseSpeedAndOrbitLeaveTheRunAsRecorded) {
    const auto dir = test::freshDir("viewer");
    const Replay best = test::loadReplay(test::recordBest("ladder", 1, dir));
    ASSERT_FLOAT_EQ(best.dtOfFrame(1), 1.0f / 60.0f);
    Runtime rt;
    test::setUpForReplay(rt);
    ReplayViewer v(rt, best);
    ASSERT_EQ(v.start(), "");

    // At normal speed one recorded frame a shown frame of the same length.
    v.update(1.0f / 60.0f);
    EXPECT_EQ(v.framesLastShown, 1);
    press(rt, v, "Space");
    ASSERT_TRUE(v.paused);
    const uint32_t held = v.driver().framesDone();
    for (int i = 0; i < 20; ++i) v.update(1.0f / 60.0f);
    EXPECT_EQ(v.driver().framesDone(), held);
    EXPECT_NE(v.status()->text.find("PAUSED"), std::string::npos) << v.status()->text;
    press(rt, v, "Space");
    EXPECT_FALSE(v.paused);

    struct Pace {
        const char* key;
        int presses;
        int shownFrames;
        int recordedFrames;
    };
    // From normal speed: twice faster is x4, then down to x0.5 and to the slowest, x0.25.
    for (const Pace& p :
         {Pace{"Up", 2, 3, 12}, Pace{"Up", 1, 1, 4}, Pace{"Down", 3, 4, 2}, Pace{"Down", 5, 8, 2}}) {
        SCOPED_TRACE(std::string(p.key) + " x" + std::to_string(p.presses));
        for (int i = 0; i < p.presses; ++i) press(rt, v, p.key);
        const uint32_t before = v.driver().framesDone();
        for (int i = 0; i < p.shownFrames; ++i) v.update(1.0f / 60.0f);
        EXPECT_EQ(v.driver().framesDone() - before, uint32_t(p.recordedFrames));
    }
    EXPECT_EQ(v.speed, 0);

    // The orbit camera takes over and looks at the vehicle from its distance, also while paused.
    EXPECT_NE(Camera::main(rt), v.orbitCamera());
    press(rt, v, "C");
    ASSERT_TRUE(v.orbit);
    EXPECT_EQ(Camera::main(rt), v.orbitCamera());
    press(rt, v, "Space");
    const float yaw = v.yaw;
    rt.input().keyEvent("Right", true);
    for (int i = 0; i < 30; ++i) v.update(1.0f / 60.0f);
    rt.input().keyEvent("Right", false);
    EXPECT_NEAR(v.yaw - yaw, 45.0f, 2.0f);
    const Object* car = VehicleManagerScript::SelectedVehhicle.get();
    const Object& cam = v.orbitCamera()->object();
    const glm::vec3 target = car->position() + glm::vec3(0, 1, 0);
    EXPECT_NEAR(glm::distance(cam.position(), target), v.distance, 0.01f);
    EXPECT_GT(glm::dot(cam.forward(), glm::normalize(target - cam.position())), 0.999f);
    // The viewer's keys never reach the run: the game's input saw none of them.
    EXPECT_FALSE(rt.input().key("Right"));
    press(rt, v, "C");
    EXPECT_NE(Camera::main(rt), v.orbitCamera());

    // Watched to the end at x4 with all that, the run still finishes where it was recorded.
    press(rt, v, "Space");
    for (int i = 0; i < 4; ++i) press(rt, v, "Up");
    for (int i = 0; i < 20000 && !v.driver().over(); ++i) v.update(1.0f / 60.0f);
    double seconds = 0;
    EXPECT_EQ(v.driver().verdict(seconds), "");
    EXPECT_NEAR(seconds, best.millis / 1000.0, 1e-9);
    EXPECT_NE(v.status()->text.find("FINISHED"), std::string::npos) << v.status()->text;

    // From the start again.
    press(rt, v, "R");
    EXPECT_FALSE(v.driver().over());
    EXPECT_LT(v.driver().framesDone(), 5u);
}

}  // namespace
}  // namespace ll
