/*
 * Checks when trigger volumes report enter and exit, for a driven car and for kinematic boxes
 * moved by code. Counters on either side write "enter" or "exit" with the other object's name into
 * a log, and comparing whole logs catches wrong order and repeats as well as missing events. Both
 * fixtures hold null pointers until their build method has run, and a test then moves things and
 * steps frames before it reads the logs. Further tests cover volumes switched off or destroyed
 * from inside, sleeping bodies, and rays, which pass through volumes.
 */
#include "engine/core/Object.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

// The counters on gate and car see the same meeting from both sides. Its pointers are set by
// build, which has to come before drive or driveTo.
class Triggers : public PhysicsTest {
  public:
    // A 6 x 4 x 6 volume across the road at z = 30, and a car at the origin facing it.
    Object* gate = nullptr;
    Object* car = nullptr;
    TriggerCounter* atGate = nullptr;
    TriggerCounter* atCar = nullptr;
    void build(float gateYaw = 0.0f) {
        ground();
        gate = &box("Gate", {0, 2, 30}, {6, 4, 6}, true);
        gate->setLocalRotation(glm::angleAxis(glm::radians(gateYaw), glm::vec3(0, 1, 0)));
        gate->tag = "Checkpoint";
        atGate = &gate->addComponent<TriggerCounter>();
        car = &vehicle(spec(VehicleKind::Car));
        // The gate's log names whatever entered it, and the tests look for "Car" there.
        car->name = "Car";
        atCar = &car->addComponent<TriggerCounter>();
    }
    void drive(float seconds) {
        // The throttle is set again for each frame of the run, as a held key would do.
        auto& c = *car->getComponent<CarPhysics>();
        runWhile(seconds, [&] { c.throttleInput = 1.0f; });
    }
    // Full throttle until the car's centre passes z (at most 20 s).
    void driveTo(float z) {
        auto& c = *car->getComponent<CarPhysics>();
        // 1200 frames of 1/60 s are the 20 s limit, which keeps a stuck car from hanging the test.
        for (int i = 0; i < 1200 && car->position().z < z; ++i) {
            c.throttleInput = 1.0f;
            rt.frame(1.0f / 60.0f);
        }
        // A fatal check in a helper leaves only the helper; the calling test goes on and its log
        // checks run too.
        ASSERT_GE(car->position().z, z);
    }
};

TEST_F(Triggers, CarDrivingThroughReportsEnterAndExitOnceOnBothSides) {
    build();
    // The gate spans z = 27 to 33, so at 30 the car's centre is in the middle of it, and at 45 the
    // whole car is well past.
    driveTo(30.0f);
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate"}));
    driveTo(45.0f);
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
    EXPECT_EQ(atGate->log, (std::vector<std::string>{"enter Car", "exit Car"}));
}

TEST_F(Triggers, KinematicBodyMovedThroughReportsOnce) {
    build();
    auto& rb = *car->getComponent<Rigidbody>();
    rb.setKinematic(true);
    glm::vec3 p = car->position();
    // Four seconds at 15 units/s carry the car from z = 0 to about 60, right through the gate.
    runWhile(4.0f, [&] {
        p.z += 0.25f;  // 15 units/s
        rb.movePosition(p);
    });
    EXPECT_TRUE(rb.isKinematic());
    // One physics step at this speed is 0.3 units, the most the body may lag behind the last
    // request.
    EXPECT_NEAR(rb.position().z, p.z, 0.3f);
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
    EXPECT_EQ(atGate->enters, 1);
    EXPECT_EQ(atGate->exits, 1);
}

TEST_F(Triggers, OverlapIsTheExactShapeNotItsBox) {
    // A 20 x 20 gate turned by 45 degrees: a car parked in a corner of its bounding box is
    // outside the gate itself.
    build();
    // The gate was built 6 wide and 6 deep, so this factor makes it 20 by 20 and leaves its height
    // at 4.
    gate->setLocalScale({20.0f / 6.0f, 1.0f, 20.0f / 6.0f});
    gate->setLocalRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    gate->getComponent<BoxCollider>()->refresh();
    auto& rb = *car->getComponent<Rigidbody>();
    float y = car->position().y;
    // Seen from above, the turned gate is a diamond reaching 14.14 from its centre (0, 30), and a
    // point is inside when its x and z offsets add up to less than that. Here they give 10.5 +
    // 10.5 = 21, outside, though each alone is within the bounding box. At the second spot 6 + 6 =
    // 12 is inside.
    rb.teleport({10.5f, y, 19.5f}, glm::quat(1, 0, 0, 0));
    run(1.0f);
    EXPECT_EQ(atCar->enters, 0);
    EXPECT_EQ(atGate->enters, 0);
    rb.teleport({6.0f, y, 24.0f}, glm::quat(1, 0, 0, 0));  // now just inside
    run(0.5f);
    EXPECT_EQ(atCar->enters, 1);
    EXPECT_EQ(atGate->enters, 1);
}

TEST_F(Triggers, SwitchedOffOrDestroyedWhileInsideReportsExit) {
    build();
    Object& second = box("Second", {0, 2, 30}, {6, 4, 6}, true);
    driveTo(30.0f);
    // Gate and Second fill the same space, so the car is in both by now.
    ASSERT_EQ(atCar->enters, 2);
    // The exit is expected at once, with no frame run in between; for the destroyed volume below a
    // short run is allowed first.
    gate->setActive(false);  // as a passed checkpoint is
    EXPECT_EQ(atCar->log.back(), "exit Gate");
    rt.destroy(second);
    run(0.1f);
    EXPECT_EQ(atCar->exits, 2);
    EXPECT_EQ(atCar->log.back(), "exit Second");
    drive(3.0f);
    EXPECT_EQ(atCar->enters, 2);  // nothing comes back
    EXPECT_EQ(atCar->exits, 2);
}

// Switches off whatever volume it enters, as the checkpoint handler does.
class SwitchOff : public ComponentOf<SwitchOff> {
  public:
    LL_CLASS(SwitchOff)
    void onTriggerEnter(Object& other) override { other.setActive(false); }
};

TEST_F(Triggers, HandlerSwitchingTheVolumeOffGetsExitAfterEnter) {
    build();
    car->addComponent<SwitchOff>();
    // The gate is switched off inside its own enter report. The exit this causes must still come
    // after the enter in the counter's log, and driving on past the gate must not add a second
    // one.
    driveTo(40.0f);
    EXPECT_FALSE(gate->activeSelf());
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
}

TEST_F(Triggers, WheelsDriveOverATriggerSlabAndRaysIgnoreIt) {
    ground();
    Object& slab = box("Zone", {0, 0.05f, 10}, {8, 0.1f, 20}, true);
    auto& atSlab = slab.addComponent<TriggerCounter>();
    // Hides the fixture's member of the same name, which stays null here because build is not
    // called.
    Object& car = vehicle(spec(VehicleKind::Car), {0, 0, 10});
    run(1.0f);
    EXPECT_EQ(car.getComponent<CarPhysics>()->groundedWheels(), 4);
    EXPECT_NEAR(car.position().y, VehicleBuilder::rideHeight(spec(VehicleKind::Car)), 0.1f);
    RayHit hit;
    // Starts above the slab, whose top is at 0.1. Stopping there would give a distance of 4.9, so
    // 5.0 shows the ray went on to the ground.
    ASSERT_TRUE(Physics::raycast(rt, {3, 5, 10}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.object->name, "Ground");
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_EQ(atSlab.enters, 0);  // the chassis rides above the slab
}

TEST_F(PhysicsTest, RaycastReportsTheColliderAndCanIgnoreABody) {
    ground();
    Object& car = vehicle(spec(VehicleKind::Car), {0, 0, 0});
    run(0.5f);
    RayHit hit;
    // The direction need not have unit length; this one is 2 long.
    ASSERT_TRUE(Physics::raycast(rt, {0, 10, 0}, {0, -2, 0}, 20, hit));
    EXPECT_EQ(hit.object, &car);
    EXPECT_NEAR(glm::dot(hit.normal, glm::vec3(0, 1, 0)), 1.0f, 1e-3f);
    ASSERT_TRUE(Physics::raycast(rt, {0, 10, 0}, {0, -1, 0}, 20, hit, &car));
    EXPECT_EQ(hit.object->name, "Ground");
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_FALSE(Physics::raycast(rt, {0, 10, 0}, {0, 1, 0}, 20, hit));
    // A miss clears the object, which still held the ground from the ray before.
    EXPECT_EQ(hit.object, nullptr);
}

// A kinematic box (a brick, a moving platform) beside a volume; neither has trigger hooks of its
// own unless a test gives them some.
class KinematicAndVolume : public PhysicsTest {
  public:
    Object* volume = nullptr;
    Object* brick = nullptr;
    Rigidbody* rb = nullptr;
    void build(glm::vec3 brickAt, float z = 0.0f) {
        // A test may call build several times. The ground is made once, while the pointers move on
        // to the newest pair and the earlier pairs stay in the world.
        if (!rt.findObject("Ground")) ground();
        volume = &box("Volume", {0, 2, z}, {4, 4, 4}, true);
        brick = &box("Brick", brickAt, {1, 1, 1});
        rb = &brick->addComponent<Rigidbody>();
        rb->useGravity = false;
        rb->setKinematic(true);
    }
    void slideTo(glm::vec3 to, float seconds = 1.0f) {
        glm::vec3 from = rb->position();
        int frames = static_cast<int>(seconds * 60);
        for (int i = 1; i <= frames; ++i) {
            // Counting from 1 makes the last request land exactly on the target.
            rb->movePosition(glm::mix(from, to, float(i) / frames));
            rt.frame(1.0f / 60.0f);
        }
        // Lets the last request be simulated and its enter or exit be reported before the caller
        // reads a log.
        run(0.1f);
    }
};

TEST_F(KinematicAndVolume, EitherSideListeningHearsAKinematicBodyPass) {
    const struct { bool onVolume, onBrick; } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("hooks on ") + (k.onVolume ? "volume " : "") + (k.onBrick ? "brick" : ""));
        // The pointer difference is the case's index, giving z = 0, 20 and 40. The volumes are 4
        // deep, so pairs left from earlier cases cannot touch this one.
        const float z = 20.0f * float(&k - cases);  // each case on a patch of its own
        build({-8, 2, z}, z);
        TriggerCounter* atVolume = k.onVolume ? &volume->addComponent<TriggerCounter>() : nullptr;
        TriggerCounter* atBrick = k.onBrick ? &brick->addComponent<TriggerCounter>() : nullptr;
        run(0.2f);
        // Stops in the middle before going on, so a body resting inside must not be reported
        // again.
        slideTo({0, 2, z});
        slideTo({8, 2, z});
        if (atVolume) {
            EXPECT_EQ(atVolume->log, (std::vector<std::string>{"enter Brick", "exit Brick"}));
        }
        if (atBrick) {
            EXPECT_EQ(atBrick->log, (std::vector<std::string>{"enter Volume", "exit Volume"}));
        }
    }
}

TEST_F(KinematicAndVolume, HooksAddedInsideAVolumeHearNoEnterUntilTheBodyComesBack) {
    build({0, 2, 0});
    run(1.0f);
    auto& atBrick = brick->addComponent<TriggerCounter>();
    run(0.5f);
    EXPECT_TRUE(atBrick.log.empty()) << "it was inside all along";
    // The first slide leaves the volume and the second returns, so the exit is logged although no
    // enter was heard before it.
    slideTo({8, 2, 0});
    slideTo({0, 2, 0});
    EXPECT_EQ(atBrick.log, (std::vector<std::string>{"exit Volume", "enter Volume"}));
    // The same from the volume's side.
    auto& atVolume = volume->addComponent<TriggerCounter>();
    // The brick is inside again when these hooks are added, so only its next departure is heard.
    run(0.5f);
    EXPECT_TRUE(atVolume.log.empty());
    slideTo({8, 2, 0});
    EXPECT_EQ(atVolume.log, (std::vector<std::string>{"exit Brick"}));
}

TEST_F(KinematicAndVolume, ARestingKinematicBodySleepsAndStillMeetsVolumesThatComeToIt) {
    build({8, 2, 0});
    auto& atBrick = brick->addComponent<TriggerCounter>();
    run(3.0f);
    EXPECT_TRUE(rb->isSleeping()) << "unmoved for three seconds";
    // A volume moved onto it by code, and one that appears around it.
    volume->setLocalPosition({8, 2, 0});
    // The body itself has not moved, so the enter has to come from the volume's move alone.
    run(0.2f);
    EXPECT_EQ(atBrick.log, (std::vector<std::string>{"enter Volume"}));
    box("Second", {8, 2, 0}, {3, 3, 3}, true);
    run(0.2f);
    EXPECT_EQ(atBrick.log, (std::vector<std::string>{"enter Volume", "enter Second"}));
    volume->setLocalPosition({0, 2, 0});
    run(0.2f);
    EXPECT_EQ(atBrick.log.back(), "exit Volume");
    // A move wakes it, and it goes on carrying what it carries.
    EXPECT_TRUE(rb->isSleeping());
    rb->movePosition({8, 2.5f, 0});
    // Long enough for the move to be simulated, too short for the body to fall asleep again.
    run(0.05f);
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_NEAR(rb->position().y, 2.5f, 1e-5f);
}

}  // namespace
}  // namespace ll::test
