/*
 * Drives cars, bikes and planes over one flat ground through a table of scenarios. A row pairs a
 * vehicle kind with a function that sets inputs, steps time and checks the outcome. The single
 * parameterized test builds the ground and the vehicle, lets it settle, then hands the fixture and
 * the vehicle to the row. Time passes only where a row calls run or runWhile, so a check sees the
 * state after the last frame stepped.
 */
#include <functional>

#include "engine/core/Object.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll::test {
namespace {

struct DriveCase {
    // Becomes the last part of the test's name, so it must be unique in the table and, by gtest's
    // rules, made of letters, digits and underscores.
    const char* name;
    VehicleKind kind;
    std::function<void(PhysicsTest&, Object&)> drive;  // acts and checks
};

// PhysicsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Driving : public PhysicsTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(Driving, OnFlatGround) {
    ground();
    Object& v = vehicle(spec(GetParam().kind));
    run(0.5f);  // settle on the suspension
    // A failed ASSERT inside a row returns only from the row's function. Nothing follows this
    // call, so the test ends there as well.
    GetParam().drive(*this, v);
}

// For rows of kind Car only: the component pointer is dereferenced without a check.
CarPhysics& carOf(Object& v) {
    return *v.getComponent<CarPhysics>();
}

const DriveCase kCases[] = {
    {"ThrottleFromRestGainsSpeed", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         auto& car = carOf(v);
         EXPECT_NEAR(car.speed(), 0.0f, 0.2f);
         t.runWhile(3.0f, [&] { car.throttleInput = 1.0f; });
         EXPECT_GT(car.speed(), 12.0f);
         EXPECT_GT(v.position().z, 10.0f);  // forward is +z
         EXPECT_NEAR(v.position().x, 0.0f, 0.5f);
     }},
    {"BrakeStops", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         auto& car = carOf(v);
         t.runWhile(4.0f, [&] { car.throttleInput = 1.0f; });
         // Without real speed first, the brake check below would also pass for a car that never
         // moved.
         ASSERT_GT(car.speed(), 15.0f);
         t.runWhile(4.0f, [&] {
             car.throttleInput = 0.0f;
             car.brakeInput = 1.0f;
         });
         EXPECT_NEAR(car.speed(), 0.0f, 0.2f);
         float z = v.position().z;
         t.run(1.0f);
         EXPECT_NEAR(v.position().z, z, 0.1f);  // held, not creeping
     }},
    {"OutOfRangeInputsAreClamped", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         // What the input adapter sends with the forward pedal held: brake -1 must not brake.
         auto& car = carOf(v);
         t.runWhile(3.0f, [&] {
             car.throttleInput = 3.0f;
             car.brakeInput = -1.0f;
         });
         float clamped = car.speed();
         // Same floor after the same three seconds as ThrottleFromRestGainsSpeed: a brake of -1
         // must cost nothing.
         EXPECT_GT(clamped, 12.0f);
         EXPECT_LT(clamped, 25.0f);  // 3 acts as 1
     }},
    {"ReverseFromRestDrivesBackward", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         auto& car = carOf(v);
         t.runWhile(2.0f, [&] { car.throttleInput = -1.0f; });
         // Speed is signed: backward motion reads negative, in step with the falling z.
         EXPECT_LT(car.speed(), -2.0f);
         EXPECT_LT(v.position().z, -1.0f);
     }},
    {"StableAtFiftyWhileTurning", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         auto& car = carOf(v);
         // Kept above the 50 units/s the car is given next, so it does not start out beyond its
         // top speed.
         car.topSpeed = 55.0f;
         v.getComponent<Rigidbody>()->setVelocity({0, 0, 50});
         // Starts at the largest value upright can give and takes the minimum after each frame, so
         // even a brief tip is caught. The limit of 0.9 is a tilt of about 26 degrees.
         float lowest = 1.0f;
         t.runWhile(5.0f, [&] {
             car.throttleInput = 1.0f;
             car.steerInput = 0.4f;
             lowest = std::min(lowest, upright(v));
         });
         EXPECT_GT(lowest, 0.9f);
         EXPECT_GT(car.speed(), 35.0f);
         EXPECT_EQ(car.groundedWheels(), 4);
         EXPECT_GT(v.position().x, 5.0f);  // turned right
     }},
    {"ResetStandsUprightAtRest", VehicleKind::Car,
     [](PhysicsTest& t, Object& v) {
         auto& car = carOf(v);
         auto& rb = *v.getComponent<Rigidbody>();
         // Roll it onto its roof with some spin, then reset while it still tumbles.
         rb.teleport(v.position() + glm::vec3(0, 2, 0),
                     glm::angleAxis(glm::radians(170.0f), glm::vec3(0, 0, 1)) *
                         glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
         rb.setAngularVelocity({1, 0, 2});
         t.run(1.5f);
         ASSERT_LT(upright(v), 0.0f);
         // Heading is worked out from the forward vector flattened onto the ground, because the
         // car is upside down here. atan2(x, z) gives 0 along +z and 90 along +x. No frame runs
         // between this and the reset, so it is the facing at the moment of the reset.
         glm::vec3 f = v.rotation() * glm::vec3(0, 0, 1);
         float facing = glm::degrees(std::atan2(f.x, f.z));
         // Set so that the check after the reset can tell a cleared throttle from one that was
         // never pressed.
         car.throttleInput = 1.0f;
         car.resetVehicle();
         EXPECT_EQ(car.throttleInput, 0.0f);
         t.run(2.0f);
         EXPECT_GT(upright(v), 0.995f);
         EXPECT_LT(glm::length(rb.velocity()), 0.2f);
         EXPECT_LT(glm::length(rb.angularVelocity()), 0.1f);
         EXPECT_EQ(car.groundedWheels(), 4);
         // remainder folds the difference into -180 to 180, so headings of 359.5 and 0.5 differ by
         // -1 and not by 359.
         EXPECT_NEAR(std::remainder(v.heading() - facing, 360.0f), 0.0f, 2.0f);  // keeps the way it faced
     }},
    {"BikeRidesStraightForThirtySeconds", VehicleKind::Bike,
     [](PhysicsTest& t, Object& v) {
         auto& bike = *v.getComponent<BikePhysics>();
         float lowest = 1.0f;
         t.runWhile(30.0f, [&] {
             bike.accelFwd = 1.0f;
             lowest = std::min(lowest, upright(v));
         });
         EXPECT_FALSE(bike.crash);
         EXPECT_GT(lowest, 0.98f);
         // 100 km/h is about 27.8 m/s, to be compared with the topSpeed of 34 in the fixture's
         // bike spec.
         EXPECT_GT(bike.speed, 100.0f);  // km/h
         EXPECT_TRUE(bike.grounded);
         EXPECT_GE(bike.currentGear, 4);
         EXPECT_NEAR(v.position().x, 0.0f, 2.0f);
     }},
    {"BikeLeansThroughATurnWithoutFalling", VehicleKind::Bike,
     [](PhysicsTest& t, Object& v) {
         auto& bike = *v.getComponent<BikePhysics>();
         t.runWhile(4.0f, [&] { bike.accelFwd = 1.0f; });
         float lowest = 1.0f, lean = 0.0f;
         t.runWhile(6.0f, [&] {
             bike.accelFwd = 0.5f;
             bike.steerAmount = 0.6f;
             lowest = std::min(lowest, upright(v));
             // The roll is negated so that a lean to the right counts as positive; max keeps the
             // deepest one, in radians. A lean to the left would leave the starting 0 and fail the
             // 0.1 limit, which is about 6 degrees.
             lean = std::max(lean, -glm::roll(bike.bikeSetting.MainBody->localRotation()));
         });
         EXPECT_FALSE(bike.crash);
         EXPECT_GT(lowest, 0.98f);  // the body stays up ...
         EXPECT_GT(lean, 0.1f);     // ... the drawn bike leans right
         EXPECT_GT(v.position().x, 3.0f);
     }},
    {"CrashedBikeIgnoresInputsAndFalls", VehicleKind::Bike,
     [](PhysicsTest& t, Object& v) {
         auto& bike = *v.getComponent<BikePhysics>();
         // The flag is set by hand before any throttle, so the row tests what follows from a crash
         // and not how one is detected.
         bike.crash = true;
         t.runWhile(4.0f, [&] { bike.accelFwd = 1.0f; });
         EXPECT_LT(bike.speed, 3.0f);
         EXPECT_LT(upright(v), 0.8f);  // nothing holds it up
     }},
    {"PlaneTakesOff", VehicleKind::Plane,
     [](PhysicsTest& t, Object& v) {
         auto& plane = *v.getComponent<PlanePhysics>();
         ASSERT_TRUE(plane.call("SetThrottle", 1.0f));
         // Height of the plane while it stands on its wheels, so the later difference is pure
         // climb.
         float ground = v.position().y;
         t.run(2.0f);
         EXPECT_TRUE(plane.grounded());  // rolls first ...
         EXPECT_GT(plane.speed(), 10.0f);
         t.run(4.0f);
         plane.call("SetPitch", 1.0f);  // ... is pulled up ...
         t.run(1.0f);
         plane.call("SetPitch", 0.0f);
         t.run(5.0f);  // ... and flies
         EXPECT_FALSE(plane.grounded());
         EXPECT_GT(v.position().y - ground, 8.0f);
         EXPECT_GT(upright(v), 0.8f);
         plane.call("SetRoll", 1.0f);
         // Read after the roll command but before another frame runs, so it is still the heading
         // from before the turn.
         float heading = v.heading();
         t.run(2.0f);
         plane.call("SetRoll", 0.0f);
         t.run(3.0f);
         EXPECT_GT(std::remainder(v.heading() - heading, 360.0f), 3.0f);  // banked to the right, turned right
         EXPECT_GT(upright(v), 0.8f);                                     // and levelled again
     }},
    {"PlaneAtFullThrottleHoldsItsHeightAndTurnsBackAtTheCeiling", VehicleKind::Plane,
     [](PhysicsTest& t, Object& v) {
         auto& plane = *v.getComponent<PlanePhysics>();
         plane.ceiling = 40.0f;
         plane.SetThrottle(1.0f);
         t.run(6.0f);
         plane.SetPitch(1.0f);
         t.run(1.0f);
         plane.SetPitch(0.0f);
         t.run(3.0f);
         ASSERT_FALSE(plane.grounded());
         // Released, the nose levels and the plane flies on at about its height.
         const float cruise = v.position().y;
         // Both start at the cruise height, so the rise and the lowest point are measured over
         // these 30 seconds alone, without the climb before them.
         float low = cruise, high = cruise;
         t.runWhile(30.0f, [&] {
             low = std::min(low, v.position().y);
             high = std::max(high, v.position().y);
         });
         EXPECT_LT(high - cruise, 5.0f);
         EXPECT_GT(low, 1.0f);
         EXPECT_GT(plane.speed(), 40.0f);
         // Pulled up for good: the ceiling sends it back within the band.
         plane.SetPitch(1.0f);
         // Starts over, so the peak checked below comes from the pulled-up flight only. It is
         // sampled once a second for 60 seconds.
         high = 0.0f;
         float lateHigh = 0.0f;
         for (int s = 0; s < 60; ++s) {
             t.run(1.0f);
             high = std::max(high, v.position().y);
             if (s >= 30) lateHigh = std::max(lateHigh, v.position().y);
         }
         EXPECT_GT(high, 30.0f);  // it did climb to the ceiling
         EXPECT_LT(high, plane.ceiling + plane.ceilingBand);
         EXPECT_LT(lateHigh, plane.ceiling + plane.ceilingBand);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Driving, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll::test
