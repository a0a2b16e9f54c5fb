#include <gtest/gtest.h>

#include "engine/core/Object.hpp"
#include "game/vehicles/CarSpeed.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/Rigidbody.hpp"

namespace ll::test {
namespace {

class CarSpeedTest : public PhysicsTest {};

// Two cars driving side by side, read frame after frame, in and out of each other's turn: each
// reading is the car's own speed of that moment, also right after a push within the frame.
TEST_F(CarSpeedTest, FollowsEachCarThroughFramesAndPushes) {
    ground();
    Object& a = vehicle(spec(VehicleKind::Car), {-4, 0, 0});
    Object& b = vehicle(spec(VehicleKind::Car), {4, 0, 0}, 90.0f);
    auto& ca = *a.getComponent<CarPhysics>();
    auto& cb = *b.getComponent<CarPhysics>();
    run(0.5f);
    ca.throttleInput = 1.0f;
    cb.throttleInput = 0.6f;
    for (int i = 0; i < 40; ++i) {
        rt.frame(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(CarSpeed::of(ca), ca.speed()) << "frame " << i;
        EXPECT_FLOAT_EQ(CarSpeed::of(cb), cb.speed()) << "frame " << i;
        EXPECT_FLOAT_EQ(CarSpeed::of(ca), ca.speed()) << "frame " << i;  // asked again
    }
    ASSERT_GT(ca.speed(), 3.0f);
    ASSERT_NE(ca.speed(), cb.speed());
    // A push between two readings of one frame (a reset, a stop) shows in the second.
    const float before = CarSpeed::of(ca);
    a.getComponent<Rigidbody>()->setVelocity(a.forward() * -3.0f);
    EXPECT_NE(CarSpeed::of(ca), before);
    EXPECT_FLOAT_EQ(CarSpeed::of(ca), ca.speed());
    EXPECT_NEAR(CarSpeed::of(ca), -3.0f, 0.05f);
}

}  // namespace
}  // namespace ll::test
