// The motorbike rider: crash rules, the grounded grace, the lean, the IK goals by speed, the
// dashboard; and on real physics, a wall that throws the rider off until ResetPlayerTime.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/mesh/Animator.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/scenes/DrivingRig.hpp"
#include "game/vehicles/BikeAnimation1.hpp"
#include "game/vehicles/BikeSwitch.hpp"
#include "game/vehicles/MeterScript.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "game/vehicles/VehicleKindRig.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CapsuleCollider.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

// At 0.05 s a frame, four frames make up the 0.2 s grace in the air, and a lean that relaxes at 10
// a second moves by 0.5 in one frame. The expected values of the tests on the Rider fixture rest
// on this step.
constexpr float kDt = 0.05f;

// Calls the static crash rule directly, so no frame runs and no component is needed. Speed 1.0 is
// still harmless and 1.01 is a crash, so the comparison is strict. The fender sits two levels
// below the bike, which shows that the bike's own parts are recognised through the hierarchy and
// not only as direct children.
TEST(RiderCrash, OnlyAHitOfAnotherObjectAboveSpeedOneThatIsNoPatch) {
    Runtime rt;
    Object& bike = rt.createObject("Bike");
    Object& fender = bike.addChild("Body").addChild("Fender");
    Object& wall = rt.createObject("Wall");
    Object& patch = rt.createObject("Ramp");
    patch.tag = "patch";
    Object& rider = rt.createObject("FallenRider");  // a rider lying in the way is a hit too
    struct Case {
        const Object* hit;
        float speed;
        bool crash;
    };
    const Case cases[] = {{nullptr, 20.0f, false}, {&wall, 0.5f, false},    {&wall, 1.0f, false},
                          {&wall, 1.01f, true},    {&fender, 20.0f, false}, {&patch, 20.0f, false},
                          {&rider, 20.0f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(BikeAnimation1::isCrash(c.hit, bike, c.speed), c.crash)
            << (c.hit ? c.hit->name : "no hit") << " at " << c.speed;
}

// A bike without a physics world: the test plays the controller's readings.
class Rider : public ::testing::Test {
  protected:
    // Builds the bike as a template and instantiates it last, so that all references are filled in
    // before the components of the copy come to life. The pointers the tests use are read back
    // from the copy, because the template's own objects are not the ones that get ridden.
    void SetUp() override {
        Object& t = rt.createTemplate("Bike");
        auto& bp = t.addComponent<BikePhysics>();
        Object& body = t.addChild("Body");
        bp.bikeSetting.MainBody = &body;
        Object& r = body.addChild("Rider");
        r.setLocalPosition({0, 1, -0.2f});
        Object& torso = r.addChild("Torso");
        torso.addComponent<CapsuleCollider>();
        // Both sides share one loop: the name prefix makes "LeftUpperArm" or "RightUpperArm", and
        // its first letter picks the sign of x, so the left limbs sit at negative x. Each arm and
        // leg is a chain of three nested bones, whose offsets are relative to the bone above.
        for (const char* side : {"Left", "Right"}) {
            Object& up = torso.addChild(std::string(side) + "UpperArm");
            up.setLocalPosition({side[0] == 'L' ? -0.2f : 0.2f, 0.5f, 0});
            Object& fore = up.addChild(std::string(side) + "Forearm");
            fore.setLocalPosition({0, -0.1f, 0.3f});
            fore.addChild(std::string(side) + "Hand").setLocalPosition({0, -0.1f, 0.3f});
            Object& th = r.addChild(std::string(side) + "Thigh");
            th.setLocalPosition({side[0] == 'L' ? -0.1f : 0.1f, 0, 0});
            Object& shin = th.addChild(std::string(side) + "Shin");
            shin.setLocalPosition({0, 0, 0.4f});
            shin.addChild(std::string(side) + "Foot").setLocalPosition({0, -0.4f, 0.05f});
        }
        r.addComponent<Animator>();
        auto& rrb = r.addComponent<Rigidbody>();
        // Starts kinematic so that the creation test can see a change: the body is found
        // non-kinematic before any frame has run.
        rrb.setKinematic(true);
        auto& a1 = t.addComponent<BikeAnimation1>();
        a1.myBike = &t;
        a1.player = &r;
        a1.eventPoint = &t.addChild("Probe");
        a1.ikActive = true;
        // The grips and pegs are children of the body and not of the rider, so the goals move with
        // the bike.
        a1.IKPoints.leftHand = &body.addChild("GripL");
        a1.IKPoints.rightHand = &body.addChild("GripR");
        a1.IKPoints.leftFoot = &body.addChild("PegL");
        a1.IKPoints.rightFoot = &body.addChild("PegR");
        a1.IKPoints.leftHand->setLocalPosition({-0.3f, 1.6f, 0.5f});
        a1.IKPoints.rightHand->setLocalPosition({0.3f, 1.6f, 0.5f});
        a1.IKPoints.leftFoot->setLocalPosition({-0.2f, 0.5f, 0.3f});
        a1.IKPoints.rightFoot->setLocalPosition({0.2f, 0.5f, 0.3f});
        bikeObj = &rt.instantiate(t);
        bike = bikeObj->getComponent<BikePhysics>();
        anim1 = bikeObj->getComponent<BikeAnimation1>();
        rider = anim1->player.get();
        animator = anim1->animator.get();
        bike->grounded = true;
    }
    // Advances n steps of 0.05 s, for example frames(3) for 0.15 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    // Together with riderColliders this tells the two states of the rider apart: seated means a
    // kinematic body with its colliders off, and ragdoll means the reverse of both. The torso
    // capsule stands for the colliders.
    bool riderKinematic() const { return rider->getComponent<Rigidbody>()->isKinematic(); }
    bool riderColliders() const {
        return rider->findChild("Torso")->getComponent<CapsuleCollider>()->enabled();
    }
    // The raw pointers below refer to objects that live in this runtime. GoogleTest makes a new
    // fixture for each test, so no bike state passes from one test to the next through them.
    Runtime rt;
    Object* bikeObj = nullptr;
    BikePhysics* bike = nullptr;
    BikeAnimation1* anim1 = nullptr;
    Object* rider = nullptr;
    Animator* animator = nullptr;
};

// No frame has run when this test starts, so the first checks see the state left by instantiation
// alone.
TEST_F(Rider, CreationTurnsTheRagdollOnAndTheFirstFrameSeatsTheRider) {
    ASSERT_NE(animator, nullptr);
    EXPECT_FALSE(riderKinematic());
    EXPECT_TRUE(riderColliders());
    // The seat position is the rider's local offset from SetUp, stored before the first frame. A
    // later reset puts the rider back at this offset.
    EXPECT_NEAR(anim1->myPosition.z, -0.2f, 1e-6);
    frames(1);
    EXPECT_TRUE(riderKinematic());
    EXPECT_FALSE(riderColliders());
    EXPECT_EQ(rider->parent(), bike->bikeSetting.MainBody.get());
    EXPECT_TRUE(animator->enabled());
}

// The rider's own grounded flag lags behind the bike's when it leaves the ground: after three
// frames (0.15 s) it still holds and at the fourth (0.2 s) it drops, in the component and in the
// animator alike. The way back has no delay and takes one frame.
TEST_F(Rider, GroundedGraceOfAFifthOfASecondAndAnInstantReturn) {
    frames(1);
    bike->grounded = false;
    frames(3);  // 0.15 s in the air
    EXPECT_TRUE(anim1->grounded);
    EXPECT_TRUE(animator->GetBool("grounded"));
    frames(1);  // 0.2 s
    EXPECT_FALSE(anim1->grounded);
    EXPECT_FALSE(animator->GetBool("grounded"));
    bike->grounded = true;
    frames(1);
    EXPECT_TRUE(anim1->grounded);
    // One frame on the ground is enough to bring the timer to 2.0, so short hops do not add up to
    // a used grace.
    EXPECT_FLOAT_EQ(anim1->groundedTime, 2.0f);
}

TEST_F(Rider, LeanFollowsTheSteeringOnlyAboveFiftyOnTheGround) {
    struct Case {
        float speed;
        bool grounded;
        float steerBefore, bikeSteer, after;
    };
    // With a step of 0.05 s the relaxing lean loses 10 * 0.05 = 0.5 a frame, so 0.8 becomes 0.3.
    // From -0.2 the same step would overshoot to 0.3, hence the expected 0 in the last row. In the
    // second row the bike still steers at 0.8, which shows that at exactly 50 the steering is
    // ignored.
    const Case cases[] = {
        {60.0f, true, 0.0f, 0.8f, 0.8f},   // follows at once
        {50.0f, true, 0.8f, 0.8f, 0.3f},   // at 50 it relaxes, 10 a second
        {60.0f, false, 0.8f, 0.8f, 0.3f},  // in the air (after the grace) it relaxes
        {10.0f, true, -0.2f, 1.0f, 0.0f},  // relaxes to 0 and stops there
    };
    // Seats the rider first, so the cases measure the lean while riding.
    frames(1);
    for (const Case& c : cases) {
        bike->speed = c.speed;
        bike->steer = c.bikeSteer;
        bike->grounded = c.grounded;
        // The rider's flag and timer are set along with the bike's reading. With grace left over
        // from the case before, the row in the air would still count as grounded and the lean
        // would follow the steering.
        anim1->grounded = c.grounded;
        anim1->groundedTime = 0.0f;
        anim1->steer = c.steerBefore;
        frames(1);
        EXPECT_NEAR(anim1->steer, c.after, 1e-5) << "speed " << c.speed << " grounded " << c.grounded;
        EXPECT_NEAR(animator->GetFloat("right"), c.after, 1e-5);
    }
}

// The sign needs both conditions: gear 0 or below and the Backward flag. Rolling backward in gear
// 1 still sends +7, and so does gear 0 without the flag, while gear -1 counts as reverse just like
// gear 0.
TEST_F(Rider, AnimatorSpeedIsNegativeOnlyInReverseGearMovingBackward) {
    struct Case {
        int gear;
        bool backward;
        float sent;
    };
    bike->speed = 7.0f;
    for (Case c : {Case{0, true, -7.0f}, Case{-1, true, -7.0f}, Case{1, true, 7.0f}, Case{0, false, 7.0f}}) {
        bike->currentGear = c.gear;
        bike->Backward = c.backward;
        frames(1);
        EXPECT_FLOAT_EQ(animator->GetFloat("speed"), c.sent) << "gear " << c.gear;
    }
}

TEST_F(Rider, IkGoalsByActivityAndSpeed) {
    using G = AvatarIKGoal;
    // A limb counts as pinned when its position weight is exactly 1 and its goal lies within
    // 0.0001 of the world position of the grip or peg. This looks at the goal handed to the
    // animator, not at where the bone ends up.
    auto pinned = [&](G g, const Handle<Object>& point) {
        return animator->GetIKPositionWeight(g) == 1.0f &&
               glm::distance(animator->GetIKPosition(g), point->position()) < 1e-4f;
    };
    auto& p = anim1->IKPoints;
    struct Case {
        bool active;
        float speed;
        int gear;
        bool backward;
        // Mind the order when adding rows: the right foot comes before the left foot.
        bool lh, rh, rf, lf;
    };
    // The speeds are unsigned readings; the sign comes from gear and Backward as in the animator
    // speed test, so 5 in gear 0 moving backward is judged as -5. The rows run one after another
    // on the same rider, so each must also release goals that the row before had pinned, such as
    // the right hand after the row at 30.
    const Case cases[] = {
        {true, 40.0f, 3, false, true, true, true, true},   // above 30 all four
        {true, 30.0f, 3, false, true, true, true, false},  // at 30 no left foot goal
        {true, 5.0f, 0, true, true, false, false, false},  // backward below -1: left hand only
        {true, 1.0f, 0, true, true, false, false, false},  // -1 exactly counts as backward
        {true, 0.5f, 0, true, true, true, true, false},    // -0.5: the hands and right foot
        {false, 40.0f, 3, false, false, false, false, false},
    };
    frames(1);
    for (const Case& c : cases) {
        anim1->ikActive = c.active;
        bike->speed = c.speed;
        bike->currentGear = c.gear;
        bike->Backward = c.backward;
        frames(1);
        EXPECT_EQ(pinned(G::LeftHand, p.leftHand), c.lh) << c.speed;
        EXPECT_EQ(pinned(G::RightHand, p.rightHand), c.rh) << c.speed;
        EXPECT_EQ(pinned(G::RightFoot, p.rightFoot), c.rf) << c.speed;
        EXPECT_EQ(pinned(G::LeftFoot, p.leftFoot), c.lf) << c.speed;
    }
    // With IK off the right hand's weights are 0.
    EXPECT_EQ(animator->GetIKPositionWeight(G::RightHand), 0.0f);
    EXPECT_EQ(animator->GetIKRotationWeight(G::RightHand), 0.0f);
}

// Asking for a reset while seated must neither detach nor shift the rider, which is why the
// position is compared before and after.
TEST_F(Rider, ResetWhileRidingChangesNothingAndStopBikeFreezesTheVehicle) {
    // The fixture gives the bike no body of its own, so one is added here for StopBike to freeze.
    auto& rb = bikeObj->addComponent<Rigidbody>();
    frames(2);
    const glm::vec3 seated = rider->position();
    anim1->ResetPlayerTime();
    frames(1);
    EXPECT_EQ(rider->parent(), bike->bikeSetting.MainBody.get());
    EXPECT_LT(glm::distance(rider->position(), seated), 1e-5f);
    VehicleManagerScript::SelectedVehhicle = bikeObj;
    anim1->StopBike();
    EXPECT_TRUE(rb.isKinematic());
    // The selection is static and would outlive this test's runtime, so it is cleared for the
    // tests that follow.
    VehicleManagerScript::SelectedVehhicle.reset();
}

// The two gearboxes find neutral differently. The automatic shows N at a speed of 1.0 or less
// whatever the gear, while the manual goes by its neutral flag alone: gear 2 at a standstill reads
// "2", and gear 0 at speed 9 with the flag set reads "N". Gear 0 is R in both, and a manual gear
// of -1 is printed as a plain number in green.
TEST(Dashboard, GearTextsAndColoursOfBothGearboxes) {
    const glm::vec4 green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
    struct Case {
        bool automatic;
        int gear;
        float speed;
        bool neutral;
        const char* text;
        glm::vec4 color;
    };
    const Case cases[] = {
        {true, 3, 20.0f, false, "3", green}, {true, 1, 1.5f, false, "1", green},
        {true, 1, 1.0f, false, "N", white},  {true, 0, 5.0f, false, "R", red},
        {true, 0, 0.0f, false, "N", white},  {false, 2, 0.0f, true, "N", white},
        {false, 2, 0.0f, false, "2", green}, {false, -1, 3.0f, false, "-1", green},
        {false, 0, 0.0f, false, "R", red},   {false, 0, 9.0f, true, "N", white},
    };
    for (const Case& c : cases) {
        // The case's gear is passed both as the second and as the last argument, so these rows do
        // not tell the two apart.
        auto l = MeterScript::gearLabel(c.automatic, c.gear, c.speed, c.neutral, c.gear);
        EXPECT_EQ(l.text, c.text) << (c.automatic ? "auto " : "manual ") << c.gear << " at " << c.speed;
        EXPECT_EQ(l.color, c.color) << c.text;
    }
}

TEST(Dashboard, NeedleFromMinus175UpToItsStopAt5300AndTheTexts) {
    // The needle moves 0.05 degrees per rpm from -175: 2000 rpm gives -175 + 100 = -75, and 5300
    // rpm gives -175 + 265 = 90. At 9000 rpm the line would reach 275, but the needle stays at 90.
    const float cases[][2] = {{0.0f, -175.0f}, {2000.0f, -75.0f}, {5300.0f, 90.0f}, {9000.0f, 90.0f}};
    for (auto& c : cases) EXPECT_FLOAT_EQ(MeterScript::needleAngle(c[0]), c[1]) << c[0] << " rpm";

    Runtime rt;
    auto& bp = rt.createObject("Bike").addComponent<BikePhysics>();
    Object& dash = rt.createObject("Dash");
    Object& needle = dash.addChild("Needle");
    dash.setEuler({0, 40, 0});  // the needle's world rotation does not depend on its parent
    auto& meter = dash.addComponent<MeterScript>();
    meter.BikeUI.tachometerNeedle = &needle;
    meter.BikeUI.speedText = &dash.addChild("Speed").addComponent<Text3D>();
    meter.BikeUI.GearText = &dash.addChild("Gear").addComponent<Text3D>();
    // 37.9 is expected as "37", so the speed is cut to a whole number and not rounded.
    bp.speed = 37.9f;
    bp.currentGear = 2;
    bp.motorRPM = 0.0f;
    rt.frame(0.02f);
    // The test never assigns bikeScript, so the meter has to find the bike in the scene by itself.
    EXPECT_EQ(meter.bikeScript.get(), &bp);
    EXPECT_EQ(meter.BikeUI.speedText->text, "37");
    EXPECT_EQ(meter.BikeUI.GearText->text, "2");
    // At 0 rpm the needle angle is -175 and the world rotation turns by +175 about z, so the sign
    // is reversed. The z turn is applied first and the 26 degree tilt about x after it.
    glm::quat want = glm::angleAxis(glm::radians(26.0f), glm::vec3(1, 0, 0)) *
                     glm::angleAxis(glm::radians(175.0f), glm::vec3(0, 0, 1));
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // above 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::fabs(glm::dot(needle.rotation(), want)), 0.9999f);
    bp.motorRPM = 5300.0f;
    rt.frame(0.02f);
    EXPECT_FLOAT_EQ(meter.thisAngle, 90.0f);
}

// The stored number counts from 1 and the bike list from 0: 2 picks bikes[1], while 5 and -3 lie
// outside the two bikes and fall back to bikes[0].
TEST(BikeSwitchTest, ActivatesTheStoredBikeOrTheFirstAndForwardsTheControls) {
    for (int stored : {0, 1, 2, 5, -3}) {
        Runtime rt;
        // The value 0 stands for a player without a stored choice: the key is not written, so the
        // default applies.
        if (stored) rt.prefs().setInt("SelectedBus", stored);
        std::vector<Object*> bikes;
        for (int i = 0; i < 2; ++i) {
            Object& b = rt.createObject("Bike" + std::to_string(i));
            b.addComponent<BikePhysics>();
            // Both bikes start inactive, so an active one at the end was switched on by the
            // switch.
            b.setActive(false);
            bikes.push_back(&b);
        }
        // Filling a template first puts the bike list in place before the copy comes to life. No
        // frame runs afterwards, so the choice has to be made during instantiation.
        Object& sw = rt.createTemplate("Switch");
        auto& s = sw.addComponent<BikeSwitch>();
        for (Object* b : bikes) s.Bikes.emplace_back(b);
        rt.instantiate(sw);
        const int want = (stored == 2) ? 1 : 0;  // "SelectedBus" 1..n, default 1; else the first bike
        EXPECT_TRUE(bikes[want]->activeSelf()) << "stored " << stored;
        EXPECT_FALSE(bikes[1 - want]->activeSelf()) << "stored " << stored;
    }
}

TEST(BikeSwitchTest, CurrentBikeActiveMovesControlAndCamera) {
    Runtime rt;
    Object& cam = rt.createObject("Camera");
    auto& follow = cam.addComponent<BikeCamera>();
    Object& b0 = rt.createObject("Bike0");
    Object& b1 = rt.createObject("Bike1");
    auto& p0 = b0.addComponent<BikePhysics>();
    auto& p1 = b1.addComponent<BikePhysics>();
    auto& s = rt.createObject("Switch").addComponent<BikeSwitch>();
    s.Bikes = {&b0, &b1};
    s.MyCamera = &cam;
    // The switch looks up its first bike in this frame; the explicit change to bike 1 comes only
    // after that.
    rt.frame(0.02f);
    EXPECT_EQ(s.bikeScript.get(), &p0) << "the first bike of the scene";
    // The argument is an index from 0, unlike the stored "SelectedBus". One call moves the camera
    // target and hands activeControl from the old bike to the new one.
    s.CurrentBikeActive(1);
    EXPECT_EQ(follow.target.get(), &b1);
    EXPECT_TRUE(p1.activeControl);
    EXPECT_FALSE(p0.activeControl);
    s.BikeAccelForward(1.0f);
    s.BikeSteer(-1.0f);
    s.BikeHandBrake(true);
    s.BikeShift(true);
    EXPECT_EQ(p1.accelFwd, 1.0f);
    EXPECT_EQ(p1.steerAmount, -1.0f);
    EXPECT_TRUE(p1.brake && p1.shift);
    // The bike that lost control must not receive the input as well.
    EXPECT_EQ(p0.accelFwd, 0.0f);
    p1.currentGear = 4;
    s.ShowBikeUI();
    EXPECT_EQ(s.gearst, 4);
}

// On real physics: a bike ridden into a wall throws its rider off; ResetPlayerTime seats him.
TEST(RiderOnPhysics, AWallThrowsTheRiderOffAndResetSeatsHimAgain) {
    Runtime rt;
    Physics::install(rt);
    std::vector<VehicleSpec> specs;
    std::string error;
    ASSERT_TRUE(VehicleCatalog::load(rt.contentDir / "vehicles.json", specs, error)) << error;
    const VehicleSpec* spec = nullptr;
    // Takes the first bike in the file, so the test depends on no vehicle name or position in the
    // list.
    for (auto& s : specs)
        if (s.kind == VehicleKind::Bike && !spec) spec = &s;
    ASSERT_NE(spec, nullptr);

    Object& ground = rt.createObject("Ground");
    // With a height of 1, a centre at -0.5 puts the road surface at y = 0. The wall's centre at
    // 1.5 with height 3 likewise stands it on the road, and its near face is at z = 29.5.
    ground.setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {40, 1, 200};
    Object& wall = rt.createObject("Wall");
    wall.setPosition({0, 1.5f, 30});
    wall.addComponent<BoxCollider>().size = {20, 3, 1};

    Object& tmpl = VehicleBuilder::build(rt, *spec);
    DrivingRig::equip(rt, tmpl);
    // The template is switched off before copying, and the copy is placed before it is activated,
    // so the bike does not start its active life at the wrong spot. The extra 0.05 lets the wheels
    // drop onto the road instead of starting inside it.
    tmpl.setActive(false);
    Object& bike = rt.instantiate(tmpl);
    bike.setPosition({0, VehicleBuilder::rideHeight(*spec) + 0.05f, 0});
    bike.setActive(true);
    auto* bp = bike.getComponent<BikePhysics>();
    auto* a1 = bike.getComponent<BikeAnimation1>();
    ASSERT_TRUE(bp && a1);
    Object* rider = a1->player.get();
    auto* crashSound = a1->crashSound.get();
    // The scene side: the rider's own button and the reset-to-checkpoint watch.
    VehicleManagerScript::SelectedVehhicle = &bike;
    // Gives the watch a starting count; the later drop from 3 to 2 is what it takes for a spent
    // try.
    GamePlayScript::resetTries = 3;
    Object& canvas = rt.createObject("Canvas");
    auto& getOn = canvas.addChild("GetOn").addComponent<Button>();
    auto& kindRig = rt.createObject("Driving").addComponent<VehicleKindRig>();
    kindRig.bikeResetButton = &getOn;
    // 0.6 s for the bike to settle and for the first frames to seat the rider.
    for (int i = 0; i < 30; ++i) rt.frame(0.02f);
    ASSERT_EQ(rider->parent(), bp->bikeSetting.MainBody.get()) << "seated after the first frames";
    EXPECT_EQ(kindRig.kind, VehicleKindRig::Kind::Bike);
    EXPECT_FALSE(getOn.object().activeSelf()) << "no way back on while riding";

    bp->accelFwd = 1.0f;
    int frames = 0;
    // A timer of 0 means riding, and a crash sets it to RestTime. The limit of 600 frames, 12 s,
    // keeps a bike that never hits the wall from hanging the test.
    while (a1->timer == 0.0f && frames < 600) {
        rt.frame(0.02f);
        ++frames;
    }
    ASSERT_EQ(a1->timer, a1->RestTime) << "no crash after " << frames << " frames";
    // The thrown rider is cut loose from the body, with his own rigidbody simulated and the
    // animator off, so physics and not animation moves him.
    EXPECT_EQ(rider->parent(), nullptr);
    EXPECT_FALSE(rider->getComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(a1->animator->enabled());
    EXPECT_EQ(crashSound->playCount(), 1);
    // Shows that the crash came near the wall and not from a bump in the first metres of road.
    EXPECT_GT(bike.position().z, 20.0f);
    // Still off after a while: the timer does not count down.
    bp->accelFwd = 0.0f;
    // Another 2 s pass, enough to notice a timer that runs down or a rider who climbs back by
    // himself.
    for (int i = 0; i < 100; ++i) rt.frame(0.02f);
    EXPECT_EQ(rider->parent(), nullptr);
    EXPECT_EQ(a1->timer, a1->RestTime);
    EXPECT_TRUE(getOn.object().activeSelf());

    // A try spent on a reset to the checkpoint seats the rider as well.
    GamePlayScript::resetTries = 2;
    rt.frame(0.02f);  // the watch clears the timer; the rider is seated at the next frame
    rt.frame(0.02f);
    EXPECT_EQ(rider->parent(), bp->bikeSetting.MainBody.get());
    EXPECT_TRUE(rider->getComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(a1->animator->enabled());
    EXPECT_FALSE(bp->crash);
    EXPECT_LT(glm::distance(rider->localPosition(), a1->myPosition), 1e-5f);
    EXPECT_FALSE(getOn.object().activeSelf());

    // Thrown off again, the button puts him back.
    a1->timer = a1->RestTime;
    // The button follows the timer only when a frame runs, so it needs this frame to appear and
    // the one after the click to seat the rider.
    rt.frame(0.02f);
    ASSERT_TRUE(getOn.object().activeSelf());
    fire(getOn.onClick);
    rt.frame(0.02f);
    EXPECT_EQ(a1->timer, 0.0f);
    EXPECT_EQ(rider->parent(), bp->bikeSetting.MainBody.get());
    VehicleManagerScript::SelectedVehhicle.reset();
}

}  // namespace
}  // namespace ll
