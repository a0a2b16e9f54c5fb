// The chase view in real runs: framed to the vehicle's size, cut behind the vehicle after a
// reset, never behind a wall or under the road, looking ahead to the landing in the air,
// widening with speed, and shaking at a hurdle hit.
#include <gtest/gtest.h>

#include <cmath>

#include "app/GameSetup.hpp"
#include "engine/Engine.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/vehicles/CameraFeel.hpp"
#include "game/vehicles/SmoothFollow.hpp"
#include "game/vehicles/VehicleCameraController.hpp"
#include "game/vehicles/VehicleKindRig.hpp"
#include "game/vehicles/VehicleSounds.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/Collider.hpp"
#include "physics/Physics.hpp"
#include "physics/PlaneCamera.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class CameraFeelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GameSetup::install(rt, Options{}), "");
        rt.log().setEchoLevel(LogLevel::Off);
        rt.device().fixReachability(Reachability::NotReachable);
    }
    void startRun(int car, int level = 1) {
        rt.prefs().setInt("Privacy", 1);
        rt.prefs().setInt("Mode", 1);
        rt.prefs().setInt("C_Level", level);
        rt.prefs().setInt("SelectedCar", car);
        rt.loadScene(0);
        rt.flushSceneLoad();
        rt.loadScene("Level1");
        rt.flushSceneLoad();
        frames(200);
        ASSERT_TRUE(vehicle());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    Object* vehicle() { return VehicleManagerScript::SelectedVehhicle.get(); }
    // High above the road and moving on: a jump of a few seconds.
    void launch() {
        body().teleport({0, 14, 120}, glm::quat(1, 0, 0, 0));
        body().setVelocity({0, 2, 25});
    }
    Rigidbody& body() { return *vehicle()->getComponent<Rigidbody>(); }
    CameraFeel& feel() { return *rt.findFirst<CameraFeel>(); }
    Object& cam() { return feel().object(); }
    // Nothing solid between the vehicle and the camera.
    bool clearView() {
        const glm::vec3 from = vehicle()->position() + vehicle()->up() * 0.8f;
        const glm::vec3 d = cam().position() - from;
        RayHit hit;
        return !Physics::raycast(rt, from, d, glm::length(d), hit, vehicle());
    }
    Runtime rt;
};

TEST_F(CameraFeelTest, TheChaseIsFramedToTheVehiclesSize) {
    startRun(0);  // the standard car keeps the chase's own values
    EXPECT_FLOAT_EQ(feel().sizeScale, 1.0f);
    auto* vc = rt.findFirst<VehicleCameraController>();
    EXPECT_FLOAT_EQ(vc->smoothFollowSettings.distance, 10.0f);
    EXPECT_FLOAT_EQ(vc->smoothFollowSettings.height, 5.0f);

    struct Case {
        int car;
        float minScale, maxScale;
    };
    const Case cases[] = {{1, 1, 1}, {2, 1.4f, 2.2f}, {3, 1, 1}, {9, 1.5f, 2.2f}, {15, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.car);
        startRun(c.car);
        EXPECT_GE(feel().sizeScale, c.minScale);
        EXPECT_LE(feel().sizeScale, c.maxScale);
    }
    // On the bus the whole bus is in view: the camera is further back and higher than the car's.
    startRun(2);
    vc = rt.findFirst<VehicleCameraController>();
    EXPECT_GT(vc->smoothFollowSettings.distance, 14.0f);
    EXPECT_GT(vc->smoothFollowSettings.height, 6.5f);
    frames(30);
    const glm::vec3 back = cam().position() - vehicle()->position();
    EXPECT_GT(glm::length(glm::vec2(back.x, back.z)), 13.0f);
}

TEST_F(CameraFeelTest, AResetCutsToBehindTheVehicle) {
    for (int car : {0, 3}) {  // the ladder's chase controller and the bike's follow camera
        SCOPED_TRACE(car);
        startRun(car);
        rt.input().keyEvent("Up", true);
        frames(90);
        rt.input().keyEvent("Up", false);
        // The checkpoint faces sideways, so the old view is far from the new one.
        Object* cp = LevelsHandlerScript::lastCheckPointPosition.get();
        ASSERT_TRUE(cp);
        cp->setEuler({0, 90, 0});
        GamePlayScript::instance->ResetVehicle();
        frames(3);
        glm::vec3 back = cam().position() - vehicle()->position();
        back.y = 0;
        const glm::vec3 behind = -vehicle()->forward();
        EXPECT_GT(glm::dot(glm::normalize(back), glm::normalize(glm::vec3(behind.x, 0, behind.z))), 0.95f);
    }
}

TEST_F(CameraFeelTest, InALoopTheViewStaysInsideAndAboveTheRoad) {
    bool pulled = false;
    for (int car : {0, 3}) {
        SCOPED_TRACE(car);
        startRun(car, 2);  // level 2 has a loop
        rt.input().keyEvent("Up", true);
        int blocked = 0;
        for (int i = 0; i < 600; ++i) {
            frames(1);
            if (!clearView()) ++blocked;
            pulled = pulled || feel().pulledIn;
        }
        rt.input().keyEvent("Up", false);
        EXPECT_EQ(blocked, 0);
    }
    EXPECT_TRUE(pulled) << "the loop never came between a vehicle and its camera";
}

TEST_F(CameraFeelTest, InTheAirTheViewTurnsTowardTheLanding) {
    startRun(0);
    launch();
    frames(40);
    ASSERT_TRUE(feel().landingKnown);
    EXPECT_GT(feel().aheadWeight, 0.2f);
    const glm::vec3 cp = cam().position(), f = cam().forward();
    const glm::vec3 toLanding = glm::normalize(feel().landingPoint - cp);
    const glm::vec3 toVehicle = glm::normalize(vehicle()->position() - cp);
    EXPECT_GT(glm::dot(f, toLanding), glm::dot(toVehicle, toLanding));
    // Down again from that height: a hard landing shakes the view, briefly.
    auto* sounds = vehicle()->getComponent<VehicleSounds>();
    int n = 0;
    while (sounds->hardLandings == 0 && n++ < 300) frames(1);
    ASSERT_EQ(sounds->hardLandings, 1);
    frames(1);
    EXPECT_GT(feel().shakeLeft, 0.0f);
    frames(120);  // the view comes back to the vehicle
    EXPECT_LT(feel().aheadWeight, 0.05f);
    EXPECT_EQ(feel().shakeLeft, 0.0f);
}

// The landing is kept from one cast while the vehicle stays on its arc; knocked off it, the view
// turns to the new landing within a frame or two, not after the arc's next check.
TEST_F(CameraFeelTest, KnockedOffItsArcTheLandingMovesAtOnce) {
    startRun(0);
    launch();
    frames(35);
    ASSERT_TRUE(feel().landingKnown);
    const glm::vec3 before = feel().landingPoint;
    frames(3);
    EXPECT_LT(glm::length(feel().landingPoint - before), 0.5f) << "on its arc the landing stays";
    body().setVelocity(body().velocity() + glm::vec3(0, 0, -12));
    frames(2);
    ASSERT_TRUE(feel().landingKnown);
    EXPECT_GT(before.z - feel().landingPoint.z, 5.0f);
}

// Stopped in mid-air (a crash, the run over), the vehicle comes down nowhere: the view goes back to
// it instead of looking for a landing under it.
TEST_F(CameraFeelTest, AVehicleHeldInTheAirHasNoLanding) {
    startRun(0);
    launch();
    frames(35);
    ASSERT_TRUE(feel().landingKnown);
    body().setKinematic(true);
    frames(1);
    EXPECT_FALSE(feel().landingKnown);
    frames(120);
    EXPECT_LT(feel().aheadWeight, 0.05f);
    EXPECT_FALSE(feel().landingKnown);
}

TEST_F(CameraFeelTest, TheViewWidensWithSpeedAndShakesAtAHurdle) {
    startRun(0);
    Camera* c = cam().getComponent<Camera>();
    EXPECT_NEAR(c->fieldOfView, 50.0f, 0.5f);
    body().setVelocity(vehicle()->forward() * 45.0f);
    rt.input().keyEvent("Up", true);
    frames(20);
    EXPECT_GT(c->fieldOfView, 54.0f);
    EXPECT_LT(c->fieldOfView, 60.0f);
    rt.input().keyEvent("Up", false);

    Object* h = rt.findWithTag("hurdle");
    ASSERT_TRUE(h);
    glm::vec3 p = h->transformPoint(h->getComponent<Collider>()->center);
    body().teleport(p, vehicle()->rotation());
    frames(3);
    EXPECT_GT(feel().shakeLeft, 0.0f);
    frames(60);
    EXPECT_EQ(feel().shakeLeft, 0.0f);
}

TEST(VehicleKindRigHelp, ListsEveryKeyOfTheVehicleDriven) {
    struct Case {
        VehicleKindRig::Kind kind;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {VehicleKindRig::Kind::Car, {"A/D", "W/S", "Space", "Return", "Camera: C", "Escape", "Backspace"}},
        {VehicleKindRig::Kind::Bike, {"A/D", "Up/W", "Down/S", "X", "Left Shift", "Return", "Space"}},
        {VehicleKindRig::Kind::Plane,
         {"Up/W", "Down/S", "A/D", "Pitch up: Q", "Pitch down: E", "Space", "Escape"}},
    };
    for (const Case& c : cases) {
        const std::string help = VehicleKindRig::helpFor(c.kind, true);
        for (const char* k : c.keys) EXPECT_NE(help.find(k), std::string::npos) << help << " lacks " << k;
    }
    EXPECT_EQ(VehicleKindRig::helpFor(VehicleKindRig::Kind::Car, false).find("Camera"), std::string::npos);
}

TEST_F(CameraFeelTest, TheHelpPanelListsTheKeysOfTheVehicleDriven) {
    for (int car : {0, 3, 15}) {
        startRun(car);
        auto* rig = rt.findFirst<VehicleKindRig>();
        ASSERT_TRUE(rig->helpText);
        EXPECT_EQ(rig->helpText->text, VehicleKindRig::helpFor(rig->kind, true));
    }
    EXPECT_NE(rt.findFirst<VehicleKindRig>()->helpText->text.find("Pitch up: Q"), std::string::npos);
}

}  // namespace
}  // namespace ll
