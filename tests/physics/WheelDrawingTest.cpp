// The drawn wheels of every kind follow the raycast wheels: they stand on the ground where the
// rays touch it, steer as the front axle does (the bike's forks with its wheel, the plane's nose
// leg), and turn as far as the ground has rolled under them.
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/VehicleRig.hpp"

namespace ll::test {
namespace {

constexpr float kPi = 3.14159265f;

struct Drawn {
    const VehicleRig* rig = nullptr;
    std::vector<Object*> wheels;  // in the rig's order
};

Drawn drawnOf(Object& v) {
    Drawn d;
    auto collect = [&](const std::vector<Handle<Object>>& hs) {
        for (auto& h : hs) d.wheels.push_back(h.get());
    };
    if (auto* c = v.getComponent<CarPhysics>()) {
        d.rig = c->wheelRig();
        collect(c->wheels);
    } else if (auto* b = v.getComponent<BikePhysics>()) {
        d.rig = b->wheelRig();
        collect(b->wheels);
    } else if (auto* p = v.getComponent<PlanePhysics>()) {
        d.rig = p->wheelRig();
        collect(p->wheels);
    }
    return d;
}

// Turn of `o` about the vertical axis relative to `frame`, radians (right is positive).
float yawIn(const Object& o, const Object& frame) {
    const glm::vec3 f = glm::inverse(frame.rotation()) * o.forward();
    return std::atan2(f.x, f.z);
}

struct WheelCase {
    const char* name;
    VehicleKind kind;
};
class DrawnWheels : public PhysicsTest, public ::testing::WithParamInterface<WheelCase> {};

VehicleSpec busSpec() {
    VehicleSpec s;
    s.kind = VehicleKind::Bus;
    s.name = "Bus";
    s.size = {2.6f, 2.8f, 9.0f};
    s.mass = 6000;
    s.engineForce = 40000;
    s.topSpeed = 34;
    return s;
}

TEST_P(DrawnWheels, StandOnTheGroundWhereTheRaysTouchIt) {
    ground();
    const VehicleSpec s = GetParam().kind == VehicleKind::Bus ? busSpec() : spec(GetParam().kind);
    Object& v = vehicle(s);
    run(1.5f);
    const Drawn d = drawnOf(v);
    ASSERT_NE(d.rig, nullptr);
    ASSERT_EQ(static_cast<int>(d.wheels.size()), d.rig->wheelCount());
    for (int i = 0; i < d.rig->wheelCount(); ++i) {
        ASSERT_TRUE(d.rig->contact(i)) << "wheel " << i;
        const glm::vec3 centre = d.wheels[static_cast<size_t>(i)]->position();
        // Touching: the centre one radius over the ground, straight above the ray's contact.
        EXPECT_NEAR(centre.y, d.rig->radius(i), 0.05f) << "wheel " << i;
        const glm::vec3 contact = d.rig->contactPoint(i);
        EXPECT_NEAR(glm::length(glm::vec2(centre.x - contact.x, centre.z - contact.z)), 0.0f, 0.05f)
            << "wheel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawnWheels,
                         ::testing::Values(WheelCase{"Car", VehicleKind::Car},
                                           WheelCase{"Bus", VehicleKind::Bus},
                                           WheelCase{"Bike", VehicleKind::Bike},
                                           WheelCase{"Plane", VehicleKind::Plane}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, CarFrontWheelsSteerWithTheAxleAndTheRearStayStraight) {
    ground();
    Object& v = vehicle(spec(VehicleKind::Car));
    run(0.5f);
    auto& car = *v.getComponent<CarPhysics>();
    runWhile(1.0f, [&] { car.steerInput = 1.0f; });
    const Drawn d = drawnOf(v);
    const float angle = d.rig->steer(0);
    ASSERT_GT(angle, glm::radians(20.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(yawIn(*d.wheels[static_cast<size_t>(i)], v), i < 2 ? angle : 0.0f, 0.02f)
            << "wheel " << i;
}

TEST_F(PhysicsTest, BikeForksTurnWithTheFrontWheel) {
    ground();
    Object& v = vehicle(spec(VehicleKind::Bike));
    run(0.5f);
    auto& bike = *v.getComponent<BikePhysics>();
    runWhile(1.0f, [&] { bike.steerAmount = 1.0f; });
    const Drawn d = drawnOf(v);
    const float angle = d.rig->steer(0);
    ASSERT_GT(std::abs(angle), glm::radians(10.0f));
    Object* fork = bike.frontFork.get();
    ASSERT_NE(fork, nullptr);
    Object* body = bike.bikeSetting.MainBody.get();
    ASSERT_NE(body, nullptr);
    // The forks carry the wheel round, so the wheel sits in them, and the rear stays in line.
    EXPECT_NEAR(yawIn(*fork, *body), angle, 0.02f);
    EXPECT_NEAR(yawIn(*d.wheels[0], *body), angle, 0.02f);
    EXPECT_NEAR(yawIn(*d.wheels[1], *body), 0.0f, 0.02f);
}

TEST_F(PhysicsTest, PlaneNoseLegSteersOnTheGround) {
    ground();
    Object& v = vehicle(spec(VehicleKind::Plane));
    run(0.5f);
    auto& plane = *v.getComponent<PlanePhysics>();
    runWhile(0.5f, [&] { plane.roll = -1.0f; });
    const Drawn d = drawnOf(v);
    EXPECT_NEAR(yawIn(*d.wheels[0], v), d.rig->steer(0), 0.02f);
    EXPECT_LT(d.rig->steer(0), -glm::radians(10.0f));
    for (size_t i : {size_t{1}, size_t{2}}) EXPECT_NEAR(yawIn(*d.wheels[i], v), 0.0f, 0.02f);
}

// Spin about the axle of a wheel that points straight ahead, radians in [0, 2 pi).
float spinOf(const Object& wheel, const Object& frame) {
    const glm::vec3 up = glm::inverse(frame.rotation()) * wheel.up();
    return std::fmod(std::atan2(up.z, up.y) + 2.0f * kPi, 2.0f * kPi);
}

TEST_F(PhysicsTest, CarAndBikeWheelsTurnAsFarAsTheyRoll) {
    ground();
    Object* vs[2] = {&vehicle(spec(VehicleKind::Car), {-20, 0, 0}),
                     &vehicle(spec(VehicleKind::Bike), {20, 0, 0})};
    run(0.5f);
    std::vector<float> before[2];
    float z0[2];
    for (int k = 0; k < 2; ++k) {
        for (Object* w : drawnOf(*vs[k]).wheels) before[k].push_back(spinOf(*w, *vs[k]));
        z0[k] = vs[k]->getComponent<Rigidbody>()->position().z;  // as simulated, where the spin comes from
    }
    runWhile(0.6f, [&] {
        vs[0]->getComponent<CarPhysics>()->throttleInput = 1.0f;
        vs[1]->getComponent<BikePhysics>()->accelFwd = 1.0f;
    });
    for (int k = 0; k < 2; ++k) {
        const Drawn d = drawnOf(*vs[k]);
        const float rolled = vs[k]->getComponent<Rigidbody>()->position().z - z0[k];
        ASSERT_GT(rolled, 0.5f);
        for (size_t i = 0; i < d.wheels.size(); ++i) {
            const float want =
                std::fmod(before[k][i] + rolled / d.rig->radius(static_cast<int>(i)), 2.0f * kPi);
            float diff = std::abs(spinOf(*d.wheels[i], *vs[k]) - want);
            diff = std::min(diff, 2.0f * kPi - diff);
            EXPECT_LT(diff, 0.25f) << (k == 0 ? "car" : "bike") << " wheel " << i;
        }
    }
}

}  // namespace
}  // namespace ll::test
