/*
 * Runs whole physics worlds built with the PhysicsTest fixture and judges them by where the bodies
 * end up. One test builds the same busy scene twice and compares the raw bytes of the resulting
 * poses. A parameterised test throws fast bodies at a thin slab, and the last one drives a car
 * through a vertical mesh loop. Vehicle inputs are written again for each frame while the world is
 * stepped, and the checks read positions and velocities afterwards or along the way.
 */
#include <cstring>

#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/MeshCollider.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/SphereCollider.hpp"

namespace ll::test {
namespace {

// Pushes the vehicle forward as the nitro does inside a loop: 40 units/s^2 up to 80 units/s.
class LoopNitro : public ComponentOf<LoopNitro> {
  public:
    LL_CLASS(LoopNitro)
    void onPhysicsStep() override {
        // Used without a null check, so the component may only sit on an object that has a
        // Rigidbody.
        auto* rb = object().getComponent<Rigidbody>();
        // The push is in the body's own frame, so it turns with the car as it climbs. The limit
        // looks at the length of the whole velocity, so climbing and falling speed count too.
        if (glm::length(rb->velocity()) < 80.0f) rb->addRelativeForce({0, 0, 40}, ForceMode::Acceleration);
    }
};

// A few seconds of everything at once: driving, steering, a bike, loose crates knocked over.
struct Scenario : PhysicsTest {
    // gtest leaves TestBody pure virtual; the empty override lets scenario() create the fixture
    // itself, outside a running test.
    void TestBody() override {}
};

std::vector<float> scenario() {
    // A new fixture per call keeps the two runs apart. gtest does not manage this object, so SetUp
    // has to be called by hand.
    Scenario t;
    t.SetUp();
    t.ground();
    // Integer division stacks two rows of three: i = 4 gives x = 0 and y = 1.5, on top of i = 1 at
    // y = 0.5.
    for (int i = 0; i < 6; ++i) {
        Object& crate = t.box(
            "Crate", {static_cast<float>(i % 3) - 1.0f, 0.5f + static_cast<float>(i / 3), 25}, {1, 1, 1});
        crate.addComponent<Rigidbody>().mass = 40;
    }
    Object& car = t.vehicle(PhysicsTest::spec(VehicleKind::Car));
    Object& bike = t.vehicle(PhysicsTest::spec(VehicleKind::Bike), {8, 0, 0});
    auto& c = *car.getComponent<CarPhysics>();
    auto& b = *bike.getComponent<BikePhysics>();
    int frame = 0;
    t.runWhile(8.0f, [&] {
        ++frame;
        c.throttleInput = 1.0f;
        c.steerInput = frame > 200 ? 0.5f : 0.0f;
        b.accelFwd = 1.0f;
        b.steerAmount = frame > 300 ? -0.4f : 0.0f;
    });
    std::vector<float> out;
    // Writes seven floats per rigidbody in visiting order. The determinism test reads index 6 * 7
    // + 2 as the car's z, so the six crates must be visited before the car.
    t.rt.forEachObject([&](Object& o) {
        if (!o.getComponent<Rigidbody>()) return;
        glm::vec3 p = o.position();
        glm::quat q = o.rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    });
    return out;
}

TEST(PhysicsDeterminism, TwoRunsGiveTheSamePosesBitForBit) {
    std::vector<float> a = scenario(), b = scenario();
    // Six crates, a car and a bike make 8 bodies of 7 floats, 56 in all. Both size checks are
    // fatal because memcmp reads that many floats from both vectors.
    ASSERT_EQ(a.size(), 8u * 7u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // The run did something worth comparing: the car moved and crates were hit.
    EXPECT_GT(std::abs(a[6 * 7 + 2]), 50.0f);
}

struct DropCase {
    const char* name;
    bool vehicle;
    float speed;
};

class ThinPlatform : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ThinPlatform, FastBodyDoesNotPassThrough) {
    // Centred at -0.05 and 0.1 thick, so its top face lies at y = 0. In 1/60 s a body at 150
    // units/s covers 2.5 units, 25 times that thickness.
    box("Platform", {0, -0.05f, 0}, {30, 0.1f, 30});  // nothing below it
    Object* o = nullptr;
    if (GetParam().vehicle) {
        o = &vehicle(spec(VehicleKind::Car), {0, 6, 0});
    } else {
        o = &rt.createObject("Ball");
        o->setLocalPosition({0, 6, 0});
        o->addComponent<SphereCollider>().radius = 0.5f;
        o->addComponent<Rigidbody>().continuousCollision = true;
    }
    o->getComponent<Rigidbody>()->setVelocity({0, -GetParam().speed, 0});
    float lowest = 100.0f;
    // Tracks the lowest point of the whole run, since the final height alone would not show a body
    // that sank in and was pushed out again.
    runWhile(1.5f, [&] { lowest = std::min(lowest, o->position().y); });
    EXPECT_GT(lowest, -0.6f);
    EXPECT_GT(o->position().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Drops, ThinPlatform,
                         ::testing::Values(DropCase{"Car80", true, 80}, DropCase{"Car150", true, 150},
                                           DropCase{"Ball80", false, 80}, DropCase{"Ball150", false, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, CarAtNitroSpeedGoesRoundAVerticalLoop) {
    ground();
    const float radius = 20, width = 10, offset = 12, at = 90;
    Object& loop = rt.createObject("Loop");
    loop.setLocalPosition({0, 0, at});
    loop.addComponent<MeshCollider>().mesh = MeshBuilder::loop(radius, width, offset);
    glm::vec3 exit = loop.localPosition() + MeshBuilder::loopExit(radius, offset);

    Object& car = vehicle(spec(VehicleKind::Car));
    car.getComponent<CarPhysics>()->topSpeed = 60;
    car.addComponent<LoopNitro>();
    auto& c = *car.getComponent<CarPhysics>();
    float top = 0, lowestUp = 1;
    bool upsideDown = false;
    // Gives up after 480 frames, 8 s of game time; a car that stalls or falls off then fails the
    // distance check below.
    for (int i = 0; i < 60 * 8 && car.position().z < exit.z + 60; ++i) {
        c.throttleInput = 1.0f;
        rt.frame(1.0f / 60.0f);
        top = std::max(top, car.position().y);
        upsideDown = upsideDown || upright(car) < -0.9f;
        // Tilt counts only once the car has been upside down and is past z = 90 + 20 + 5 = 115, so
        // the loop itself does not spoil the minimum.
        if (upsideDown && car.position().z > at + radius + 5) lowestUp = std::min(lowestUp, upright(car));
    }
    EXPECT_GT(top, 2 * radius - 4);  // went up to the top ...
    EXPECT_TRUE(upsideDown);         // ... on the road, roof down
    EXPECT_GT(car.position().z, exit.z + 60);
    EXPECT_NEAR(car.position().x, exit.x, 3.0f);  // left on the exit lane
    EXPECT_GT(lowestUp, 0.9f);                    // and drove on upright
    EXPECT_EQ(c.groundedWheels(), 4);
}

}  // namespace
}  // namespace ll::test
