#include "engine/core/Object.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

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
        gate->localRotation = glm::angleAxis(glm::radians(gateYaw), glm::vec3(0, 1, 0));
        gate->tag = "Checkpoint";
        atGate = &gate->addComponent<TriggerCounter>();
        car = &vehicle(spec(VehicleKind::Car));
        car->name = "Car";
        atCar = &car->addComponent<TriggerCounter>();
    }
    void drive(float seconds) {
        auto& c = *car->getComponent<CarPhysics>();
        runWhile(seconds, [&] { c.throttleInput = 1.0f; });
    }
    // Full throttle until the car's centre passes z (at most 20 s).
    void driveTo(float z) {
        auto& c = *car->getComponent<CarPhysics>();
        for (int i = 0; i < 1200 && car->position().z < z; ++i) {
            c.throttleInput = 1.0f;
            rt.frame(1.0f / 60.0f);
        }
        ASSERT_GE(car->position().z, z);
    }
};

TEST_F(Triggers, CarDrivingThroughReportsEnterAndExitOnceOnBothSides) {
    build();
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
    runWhile(4.0f, [&] {
        p.z += 0.25f;  // 15 units/s
        rb.movePosition(p);
    });
    EXPECT_TRUE(rb.isKinematic());
    EXPECT_NEAR(rb.position().z, p.z, 0.3f);
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
    EXPECT_EQ(atGate->enters, 1);
    EXPECT_EQ(atGate->exits, 1);
}

TEST_F(Triggers, OverlapIsTheExactShapeNotItsBox) {
    // A 20 x 20 gate turned by 45 degrees: a car parked in a corner of its bounding box is
    // outside the gate itself.
    build();
    gate->localScale = {20.0f / 6.0f, 1.0f, 20.0f / 6.0f};
    gate->localRotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    gate->getComponent<BoxCollider>()->refresh();
    auto& rb = *car->getComponent<Rigidbody>();
    float y = car->position().y;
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
    ASSERT_EQ(atCar->enters, 2);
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
    driveTo(40.0f);
    EXPECT_FALSE(gate->activeSelf());
    EXPECT_EQ(atCar->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
}

TEST_F(Triggers, WheelsDriveOverATriggerSlabAndRaysIgnoreIt) {
    ground();
    Object& slab = box("Zone", {0, 0.05f, 10}, {8, 0.1f, 20}, true);
    auto& atSlab = slab.addComponent<TriggerCounter>();
    Object& car = vehicle(spec(VehicleKind::Car), {0, 0, 10});
    run(1.0f);
    EXPECT_EQ(car.getComponent<CarPhysics>()->groundedWheels(), 4);
    EXPECT_NEAR(car.position().y, VehicleBuilder::rideHeight(spec(VehicleKind::Car)), 0.1f);
    RayHit hit;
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
    ASSERT_TRUE(Physics::raycast(rt, {0, 10, 0}, {0, -2, 0}, 20, hit));
    EXPECT_EQ(hit.object, &car);
    EXPECT_NEAR(glm::dot(hit.normal, glm::vec3(0, 1, 0)), 1.0f, 1e-3f);
    ASSERT_TRUE(Physics::raycast(rt, {0, 10, 0}, {0, -1, 0}, 20, hit, &car));
    EXPECT_EQ(hit.object->name, "Ground");
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_FALSE(Physics::raycast(rt, {0, 10, 0}, {0, 1, 0}, 20, hit));
    EXPECT_EQ(hit.object, nullptr);
}

}  // namespace
}  // namespace ll::test
