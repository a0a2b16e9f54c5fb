// The chase camera's rules: view cycling, smoothing reset, the first frame, heading at rest, nitro
// view; SmoothFollow's turn rate and its start-up.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/scenes/DrivingRig.hpp"
#include "game/vehicles/SmoothFollow.hpp"
#include "game/vehicles/VehicleCameraController.hpp"
#include "game/vehicles/VehicleKindRig.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlaneCamera.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

using Mode = VehicleCameraController::Mode;
constexpr float kDt = 1.0f / 60.0f;

// Most tests share this scene: a vehicle with two children and a camera whose controller has
// already run one frame, so bindings and smoothing state exist before the test body starts. The
// selected vehicle and the nitro flag are static and outlive the Runtime, so both are set or
// cleared around each test.
class ChaseCamera : public ::testing::Test {
  protected:
    void SetUp() override {
        VehicleNitro::isNitro = false;
        vehicle = &rt.createObject("Vehicle");
        // Child order matters: the controller takes the first child as the chase target and the
        // second as the fixed view's anchor.
        follow = &vehicle->addChild("FollowPoint");
        anchor = &vehicle->addChild("FixedAnchor");
        // Off the vehicle's origin on every axis, so a camera placed on the vehicle itself cannot
        // pass for one placed on the anchor.
        anchor->setLocalPosition({0.5f, 1.2f, -0.3f});
        // Must be set before the first frame, because that is when the controller looks up the
        // vehicle to follow.
        VehicleManagerScript::SelectedVehhicle = vehicle;
        Object& camObj = rt.createObject("Camera");
        cam = &camObj.addComponent<Camera>();
        cam->fieldOfView = 65.0f;
        ctl = &camObj.addComponent<VehicleCameraController>();
        rt.frame(kDt);  // starts: binds target and anchor, then the first chase frame
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the static reference is
        // dropped while the vehicle still exists.
        VehicleManagerScript::SelectedVehhicle.reset();
        VehicleNitro::isNitro = false;
    }
    // The release gets a frame of its own, so the next call starts with the key up and counts as a
    // new press.
    void pressC() {
        rt.input().keyEvent("C", true);
        rt.frame(kDt);
        rt.input().keyEvent("C", false);
        rt.frame(kDt);
    }
    Runtime rt;
    Object* vehicle = nullptr;
    Object* follow = nullptr;
    Object* anchor = nullptr;
    Camera* cam = nullptr;
    VehicleCameraController* ctl = nullptr;
};

TEST_F(ChaseCamera, StartBindsTheVehiclesFirstTwoChildren) {
    EXPECT_EQ(ctl->target.get(), follow);
    EXPECT_EQ(ctl->targetFixedPosition.get(), anchor);
    EXPECT_EQ(VehicleCameraController::instance.get(), ctl);
    EXPECT_EQ(ctl->thisCam.get(), cam);
}

// From the chase view the key goes to the top view, then to the fixed view, then back to the
// chase. The button swaps chase and fixed, and in the top view it changes nothing, which the
// fourth step checks.
TEST_F(ChaseCamera, KeyCyclesAllThreeViewsAndTheButtonTogglesTwo) {
    struct Step {
        bool key;
        Mode after;
    };
    const Step steps[] = {{false, Mode::Fixed},   {false, Mode::SmoothFollow}, {true, Mode::TopView},
                          {false, Mode::TopView}, {true, Mode::Fixed},         {true, Mode::SmoothFollow}};
    for (const Step& s : steps) {
        if (s.key)
            pressC();
        else
            ctl->ChangeCameraView();
        // The button changes the mode outside a frame, so a frame has to run before m_prevMode can
        // catch up with it.
        rt.frame(kDt);
        EXPECT_EQ(ctl->mode, s.after) << (s.key ? "key" : "button");
        EXPECT_EQ(ctl->m_prevMode, s.after);
    }
}

TEST_F(ChaseCamera, SwitchingViewsResetsTheSmoothingToTheFacingAtDoubleSpeed) {
    // A heading of 90 faces +X, so double the facing is (2, 0, 0) and the angle is 90. The move to
    // (3, 0, 4) shows that the reset also takes the target's new position; otherwise the jump of 5
    // units would count as travel.
    vehicle->setEuler({0, 90, 0});
    vehicle->setPosition({3, 0, 4});
    ctl->ChangeCameraView();
    rt.frame(kDt);  // fixed view: the reset ran, the chase did not
    EXPECT_NEAR(ctl->m_smoothVelocity.x, 2.0f, 1e-4);
    EXPECT_NEAR(ctl->m_smoothVelocity.z, 0.0f, 1e-4);
    EXPECT_NEAR(ctl->m_smoothTargetAngle, 90.0f, 1e-3);
    EXPECT_NEAR(glm::distance(ctl->m_smoothLastPos, follow->position()), 0.0f, 1e-5);
    // The fixed view sits on the anchor exactly and leaves the field of view alone.
    const float fov = cam->fieldOfView;
    rt.frame(kDt);
    EXPECT_LT(glm::distance(ctl->object().position(), anchor->position()), 1e-4f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, fov);
}

// With no earlier position to compare with, the first frame takes the whole way from the origin as
// one frame's travel. The facing of -90 and the expected 45 are far apart, so the result shows
// which of the two was used.
TEST(ChaseCameraFirstFrame, MeasuresTheFirstVelocityFromTheOrigin) {
    Runtime rt;
    Object& v = rt.createObject("Vehicle");
    v.addChild("FollowPoint");
    v.setPosition({10, 0, 10});
    v.setEuler({0, -90, 0});  // facing away: the chase turns toward origin->target all the same
    VehicleManagerScript::SelectedVehhicle = &v;
    Object& camObj = rt.createObject("Camera");
    camObj.addComponent<Camera>();
    auto& ctl = camObj.addComponent<VehicleCameraController>();
    rt.frame(kDt);
    // v = (10,0,10)/dt; the smoothed velocity moves min(1, 5 dt) of the way there.
    const float f = std::min(1.0f, 5.0f * kDt);
    // In numbers: 10 / (1/60) = 600, and f = 5/60 = 1/12, so about 50 on x. The z part is the
    // same, and equal parts give the 45 degrees checked next.
    EXPECT_NEAR(ctl.m_smoothVelocity.x, 10.0f / kDt * f, 1e-2);
    EXPECT_NEAR(ctl.m_smoothTargetAngle, 45.0f, 1e-3);
    // Without a fixture the test clears the static itself, before the Runtime and its vehicle go
    // out of scope.
    VehicleManagerScript::SelectedVehhicle.reset();
}

TEST_F(ChaseCamera, AStoppedVehicleKeepsTheLastHeadingOfTravel) {
    // Drive along +X for a while, then stop facing +Z.
    for (int i = 0; i < 60; ++i) {
        // One third of a unit per frame, 20 units in the whole second. The vehicle is moved by
        // hand, so the controller can learn the speed only from the change of position.
        vehicle->setPosition(vehicle->position() + glm::vec3(20.0f * kDt, 0, 0));
        rt.frame(kDt);
    }
    const float travelled = ctl->m_smoothTargetAngle;
    EXPECT_GT(travelled, 60.0f);
    vehicle->setEuler({0, 0, 0});
    // Five seconds at rest let the camera's own lag die out, while the target angle must hold its
    // value instead of swinging round to the facing of 0.
    for (int i = 0; i < 300; ++i) rt.frame(kDt);
    EXPECT_FLOAT_EQ(ctl->m_smoothTargetAngle, travelled);
    EXPECT_NEAR(ctl->object().heading(), travelled, 0.5f) << "the camera settles on the travel heading";
    // Behind the target at the set distance, at the set height.
    glm::vec3 d = follow->position() - ctl->object().position();
    EXPECT_NEAR(std::hypot(d.x, d.z), 10.0f, 0.05f);
    EXPECT_NEAR(ctl->object().position().y, follow->position().y + 5.0f, 0.05f);
    // Without followVelocity the facing wins.
    ctl->smoothFollowSettings.followVelocity = false;
    // One frame is enough here: without followVelocity the angle is taken straight from the
    // facing, not eased toward it.
    rt.frame(kDt);
    EXPECT_NEAR(ctl->m_smoothTargetAngle, 0.0f, 1e-3);
}

TEST_F(ChaseCamera, NitroViewSettlesAtEightyAndFifty) {
    // On, off and on again, so the view has to widen, narrow and widen once more. Each leg gets
    // 240 frames, four seconds, to come within 0.01 of its end value.
    for (bool nitro : {true, false, true}) {
        VehicleNitro::isNitro = nitro;
        for (int i = 0; i < 240; ++i) rt.frame(kDt);
        EXPECT_NEAR(cam->fieldOfView, nitro ? 80.0f : 50.0f, 0.01f) << "nitro " << nitro;
    }
}

// The chase divides the distance moved by the frame time, which is zero while paused. A NaN from
// 0/0 would stay in the smoothed values for good, so the checks come after a normal frame has
// followed the paused ones.
TEST_F(ChaseCamera, APausedFrameLeavesTheChaseIntact) {
    rt.setTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) rt.frame(kDt);
    rt.setTimeScale(1.0f);
    rt.frame(kDt);
    EXPECT_TRUE(std::isfinite(ctl->m_smoothVelocity.x) && std::isfinite(ctl->m_smoothTargetAngle));
    EXPECT_TRUE(std::isfinite(ctl->object().position().x));
}

// The samples lie on a line of 0.225 per unit of speed, capped at 3: 40/9 gives 1 and 20/3 gives
// 1.5. Uncapped, 13.34 would give 3.0015, which is outside the tolerance, so that row checks the
// cap.
TEST(SmoothFollowRate, ZeroAtRestFullFromFortyThirds) {
    const float cases[][2] = {{0.0f, 0.0f},         {40.0f / 9.0f, 1.0f}, {20.0f / 3.0f, 1.5f},
                              {40.0f / 3.0f, 3.0f}, {13.34f, 3.0f},       {80.0f, 3.0f}};
    for (auto& c : cases) EXPECT_NEAR(SmoothFollow::rotationDampingFor(c[0]), c[1], 1e-4) << "speed " << c[0];
}

// The camera starts 10 behind and 5 above a car at the origin, which is where the follow view
// settles, so a change of heading comes from the turning rule and not from catching up.
class SmoothFollowCam : public ::testing::Test {
  protected:
    void SetUp() override {
        rt.prefs().setInt("Loaded", 3);  // no reload: this is the second copy
        car = &rt.createObject("Car");
        body = &car->addComponent<Rigidbody>();
        Object& camObj = rt.createObject("Camera");
        camObj.setPosition({0, 5, -10});
        sf = &camObj.addComponent<SmoothFollow>();
        // Set before the first frame, in which the script finds the car's Rigidbody through the
        // target.
        sf->target = car;
        rt.frame(kDt);
        ASSERT_EQ(sf->CarRigidBody.get(), body);
    }
    Runtime rt;
    Object* car = nullptr;
    Rigidbody* body = nullptr;
    SmoothFollow* sf = nullptr;
};

TEST_F(SmoothFollowCam, DoesNotTurnAtRestAndTurnsAtSpeed) {
    car->setEuler({0, 90, 0});
    for (int i = 0; i < 120; ++i) rt.frame(kDt);
    EXPECT_NEAR(sf->object().heading(), 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(sf->rotationDamping, 0.0f);
    // 20 is above 40/3, so the damping reaches its full 3. The velocity serves as the speed
    // reading only: the position expected below is 10 behind and 5 above a car still standing at
    // the origin and facing +X.
    body->setVelocity({20, 0, 0});
    for (int i = 0; i < 240; ++i) rt.frame(kDt);
    EXPECT_FLOAT_EQ(sf->rotationDamping, 3.0f);
    EXPECT_NEAR(sf->object().heading(), 90.0f, 0.5f);
    glm::vec3 p = sf->object().position();
    EXPECT_NEAR(p.x, -10.0f, 0.1f);
    EXPECT_NEAR(p.y, 5.0f, 0.05f);
}

// The start-up: the screen from "Resolution", one reload per entry from "Loaded".
TEST(SmoothFollowStartUp, ReloadsOnceAndSetsTheScreen) {
    struct Case {
        int resolution;
        int w, h;
        bool full;
        float aspect;
    };
    // A resolution of 0 means the preference is not written, and 800 is a value the script does
    // not know; both leave the window at 1280 by 720 and the aspect at 0. The known sizes share
    // one 16:9 aspect, even 900 by 506, whose own ratio is nearer 1.7787.
    const Case cases[] = {{0, 1280, 720, false, 0.0f},
                          {506, 900, 506, true, 1.7777778f},
                          {720, 1280, 720, true, 1.7777778f},
                          {1080, 1920, 1080, true, 1.7777778f},
                          {800, 1280, 720, false, 0.0f}};
    for (const Case& c : cases) {
        Runtime rt;
        if (c.resolution) rt.prefs().setInt("Resolution", c.resolution);
        rt.scenes().add("Start", [](Runtime&) {});
        // The builder runs at every load, so each reload makes a new camera and a new script. What
        // one copy passes to the next is in the preferences, not in the objects.
        rt.scenes().add("FreeMode", [](Runtime& r) {
            Object& o = r.createObject("Camera");
            o.addComponent<Camera>();
            o.addComponent<SmoothFollow>();
        });
        rt.loadScene("FreeMode");
        rt.flushSceneLoad();
        // Counted after the first load is complete, so the checks below see only the loads that
        // follow it.
        const uint64_t loads = rt.sceneLoads();
        rt.frame(kDt);
        EXPECT_EQ(rt.sceneLoads(), loads + 1) << "reloaded at once";
        EXPECT_EQ(rt.sceneName(), "FreeMode");
        EXPECT_EQ(rt.prefs().getInt("Loaded", 0), 3);
        rt.frame(kDt);
        rt.frame(kDt);
        EXPECT_EQ(rt.sceneLoads(), loads + 1) << "the second copy stays";
        EXPECT_EQ(rt.prefs().getInt("Loaded", 0), 7);
        EXPECT_EQ(rt.device().screenWidth, c.w) << c.resolution;
        EXPECT_EQ(rt.device().screenHeight, c.h) << c.resolution;
        EXPECT_EQ(rt.device().fullScreen, c.full) << c.resolution;
        EXPECT_FLOAT_EQ(rt.findFirst<Camera>()->aspect, c.aspect) << c.resolution;
        // The next entry finds 7 and reloads once more.
        rt.loadScene("FreeMode");
        rt.frame(kDt);
        rt.frame(kDt);
        // Three loads: the first entry's reload, the explicit load above, and the reload which
        // that second entry sets off.
        EXPECT_EQ(rt.sceneLoads(), loads + 3);
        rt.frame(kDt);
        EXPECT_EQ(rt.prefs().getInt("Loaded", 0), 7);
    }
}

}  // namespace
}  // namespace ll

namespace ll {
namespace {

// The rig switches on the controls and camera of the spawned vehicle's kind.
TEST(DrivingRigByKind, ControlsAndCamerasFollowTheVehicleKind) {
    struct Case {
        VehicleKindRig::Kind kind;
        const char* panel;
    };
    for (Case c :
         {Case{VehicleKindRig::Kind::Car, "CarControls"}, Case{VehicleKindRig::Kind::Bike, "BikeControls"},
          Case{VehicleKindRig::Kind::Plane, "PlaneControls"}}) {
        // Set before the rig starts, so the car and plane cameras have the full 120 frames to
        // widen to 80.
        VehicleNitro::isNitro = true;
        Runtime rt;
        Object& v = rt.createObject("Vehicle");
        v.addChild("FollowPoint");
        v.addChild("FixedView");
        // The kind is told by the physics component on the vehicle, so each case adds exactly one.
        if (c.kind == VehicleKindRig::Kind::Car) v.addComponent<CarPhysics>();
        if (c.kind == VehicleKindRig::Kind::Bike) v.addComponent<BikePhysics>();
        if (c.kind == VehicleKindRig::Kind::Plane) v.addComponent<PlanePhysics>();
        VehicleManagerScript::SelectedVehhicle = &v;
        Object& camObj = rt.createObject("Camera");
        auto& cam = camObj.addComponent<Camera>();
        Object& canvas = rt.createObject("Canvas");
        Object& controls = canvas.addChild("Controls");
        DrivingRig::add(rt, camObj, controls, canvas);
        for (int i = 0; i < 120; ++i) rt.frame(kDt);
        auto* rig = rt.findFirst<VehicleKindRig>();
        EXPECT_EQ(rig->kind, c.kind);
        // All three panels exist whatever the kind is; the rig only chooses which one is active.
        for (const char* p : {"CarControls", "BikeControls", "PlaneControls"})
            EXPECT_EQ(controls.findChild(p)->activeSelf(), std::string(p) == c.panel) << p;
        // The three camera scripts sit on the same object, so just one may be enabled or they
        // would compete for its position.
        EXPECT_EQ(camObj.getComponent<VehicleCameraController>()->enabled(),
                  c.kind == VehicleKindRig::Kind::Car);
        auto* bikeCam = camObj.getComponent<BikeCamera>();
        EXPECT_EQ(bikeCam->enabled(), c.kind == VehicleKindRig::Kind::Bike);
        if (c.kind == VehicleKindRig::Kind::Bike) {
            EXPECT_EQ(bikeCam->target.get(), v.child(0));
        }
        auto* planeCam = camObj.getComponent<PlaneCamera>();
        EXPECT_EQ(planeCam->enabled(), c.kind == VehicleKindRig::Kind::Plane);
        // Both the chase view and the plane's camera widen to 80 under nitro; the bike's does not.
        if (c.kind != VehicleKindRig::Kind::Bike) {
            EXPECT_NEAR(cam.fieldOfView, 80.0f, 0.01f);
        }
        if (c.kind == VehicleKindRig::Kind::Plane) {
            // The plane's buttons were bound to the spawned plane when the scene started.
            auto* up = controls.findChild("PlaneControls")->findChild("PitchUp")->getComponent<Button>();
            fire(up->onPress);
            EXPECT_FLOAT_EQ(v.getComponent<PlanePhysics>()->pitch, 1.0f);
        }
        // Cleared in every round, because the Runtime and the vehicle are local to the loop body.
        VehicleManagerScript::SelectedVehhicle.reset();
        VehicleNitro::isNitro = false;
    }
}

}  // namespace
}  // namespace ll
