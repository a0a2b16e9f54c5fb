/*
 * Puts a single body through forces, velocity changes, moves made by code and switching off and
 * on, then reads back where it is and how fast it goes. Most checks are table entries that each
 * get a fresh crate and step the world themselves through the fixture passed to them. A second
 * group repeats kinematic moves at several frame steps, because the drawn pose and the simulated
 * one are read separately and must end up equal. The last test empties the physics world under
 * objects that still exist.
 */
#include <functional>

#include "engine/core/Object.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

// One row of the table. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores. The check receives the fixture because a plain lambda has no
// other way to step the world.
struct BodyCase {
    const char* name;
    std::function<void(PhysicsTest&, Object&, Rigidbody&)> check;
};

class Body : public PhysicsTest, public ::testing::WithParamInterface<BodyCase> {};

// A 2 kg crate floating without gravity at (0, 10, 0), unless a case says otherwise.
TEST_P(Body, Behaves) {
    Object& o = box("Crate", {0, 10, 0}, {1, 1, 1});
    auto& rb = o.addComponent<Rigidbody>();
    rb.mass = 2.0f;
    rb.useGravity = false;
    rb.angularDrag = 0.0f;
    GetParam().check(*this, o, rb);
}

// Each push repeated every physics step for a second, as gameplay code applies it.
class Pusher : public ComponentOf<Pusher> {
  public:
    LL_CLASS(Pusher)
    glm::vec3 amount{0.0f};
    ForceMode mode = ForceMode::Force;
    bool relative = false;
    void onPhysicsStep() override {
        // Looked up on each step and used unchecked, so the object must carry a Rigidbody for as
        // long as this is enabled.
        auto* rb = object().getComponent<Rigidbody>();
        if (relative)
            rb->addRelativeForce(amount, mode);
        else
            rb->addForce(amount, mode);
    }
};

// Adds a new Pusher, runs one second and disables it, so that later runs in the same case are free
// of the push. The caller reads the velocity afterwards.
void pushFor(PhysicsTest& t, Object& o, glm::vec3 amount, ForceMode mode, bool relative = false) {
    auto& p = o.addComponent<Pusher>();
    p.amount = amount;
    p.mode = mode;
    p.relative = relative;
    t.run(1.0f);
    p.setEnabled(false);
}

const BodyCase kCases[] = {
    {"ForceIsDividedByMass",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         pushFor(t, o, {10, 0, 0}, ForceMode::Force);
         EXPECT_NEAR(rb.velocity().x, 5.0f, 0.01f);  // 10 N on 2 kg for 1 s
     }},
    {"AccelerationIgnoresMass",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         // 10 units/s² for 1 s gives 10; dividing by the 2 kg mass would give 5.
         pushFor(t, o, {0, 0, 10}, ForceMode::Acceleration);
         EXPECT_NEAR(rb.velocity().z, 10.0f, 0.01f);
     }},
    {"ImpulseEachStep",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         pushFor(t, o, {0, 1, 0}, ForceMode::Impulse);  // 50 steps of 1 N s on 2 kg
         EXPECT_NEAR(rb.velocity().y, 25.0f, 0.01f);
     }},
    {"VelocityChangeEachStep",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         // 50 steps of 0.1 add up to 5 whatever the mass; divided by 2 kg it would be 2.5.
         pushFor(t, o, {0.1f, 0, 0}, ForceMode::VelocityChange);
         EXPECT_NEAR(rb.velocity().x, 5.0f, 0.01f);
     }},
    {"RelativeForceActsInTheBodysAxes",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         rb.teleport(o.position(), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
         pushFor(t, o, {0, 0, 10}, ForceMode::Acceleration, true);  // its forward is world +x now
         EXPECT_NEAR(rb.velocity().x, 10.0f, 0.01f);
         EXPECT_NEAR(rb.velocity().z, 0.0f, 0.01f);
     }},
    {"KinematicKeepsItsPoseUnderGravityAndForces",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         rb.useGravity = true;
         rb.setVelocity({3, 0, 0});
         t.run(0.2f);
         // Read from the body before the switch, since the object's own position may be a blend
         // between steps.
         glm::vec3 at = rb.position();
         rb.setKinematic(true);
         EXPECT_TRUE(rb.isKinematic());
         EXPECT_EQ(o.position(), at);  // stops where it is simulated, not at the drawn blend
         pushFor(t, o, {100, 0, 0}, ForceMode::Force);
         EXPECT_EQ(o.position(), at);
         // Exactly zero: neither the earlier 3 units/s nor the push may survive in a kinematic
         // body.
         EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
         rb.setKinematic(false);
         t.run(0.5f);
         // Half a second of free fall is about 1.2 units, so 0.5 leaves ample room. The x check
         // below shows that the old sideways speed does not return.
         EXPECT_LT(o.position().y, at.y - 0.5f);  // falls again, from where it stood
         EXPECT_NEAR(o.position().x, at.x, 1e-3f);
     }},
    {"MovedByCodeTheBodyFollows",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         t.run(0.1f);
         rb.setVelocity({0, 0, 2});
         // Moves the object, not the body, so the body has to pick up the new pose by itself. From
         // z = 1, half a second at 2 units/s ends at z = 2.
         o.setPosition({5, 3, 1});
         t.run(0.5f);
         EXPECT_NEAR(o.position().x, 5.0f, 1e-4f);
         EXPECT_NEAR(o.position().z, 2.0f, 0.05f);  // kept its velocity
         EXPECT_NEAR(rb.position().x, 5.0f, 1e-4f);
     }},
    {"MoveRequestsApplyAtTheNextStep",
     [](PhysicsTest& t, Object&, Rigidbody& rb) {
         rb.useGravity = true;
         rb.setVelocity({4, 0, 0});
         t.run(0.2f);
         glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
         rb.movePosition({-3, 7, 2});
         rb.moveRotation(q);
         // Both velocities are cleared so that the one step below adds nothing but gravity to the
         // requested pose.
         rb.setVelocity(glm::vec3(0.0f));
         rb.setAngularVelocity(glm::vec3(0.0f));
         // 0.2 s at 4 units/s has brought it to about x = 0.8, and the request for -3 must not
         // show before a step runs.
         EXPECT_GT(rb.position().x, 0.5f);  // not yet
         // A frame as long as one physics step, so exactly one step's worth of gravity is
         // expected: about 9.8 * 0.02 = 0.2 units/s.
         t.rt.frame(0.02f);
         EXPECT_NEAR(rb.position().x, -3.0f, 1e-4f);
         EXPECT_NEAR(rb.position().y, 7.0f, 0.01f);  // one step of falling from rest
         EXPECT_NEAR(glm::dot(rb.rotation(), q), 1.0f, 1e-5f);
         EXPECT_NEAR(glm::length(rb.velocity()), 0.2f, 0.01f);
     }},
    {"KinematicMovePositionPushesADynamicBody",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         rb.setKinematic(true);
         // Unit boxes with centres 2 apart leave a gap of 1, so the crate has to travel before it
         // touches.
         Object& other = t.box("Ball", {0, 10, 2}, {1, 1, 1});
         auto& orb = other.addComponent<Rigidbody>();
         orb.useGravity = false;
         glm::vec3 p = o.position();
         t.runWhile(1.0f, [&] {
             p.z += 0.1f;
             rb.movePosition(p);
         });
         // Slightly more than one frame's move of 0.1, as the last request may still be waiting
         // for its step.
         EXPECT_NEAR(rb.position().z, p.z, 0.11f);
         EXPECT_GT(other.position().z, p.z + 0.5f);  // shoved ahead
         EXPECT_GT(orb.velocity().z, 2.0f);
     }},
    {"DisabledBodyLeavesTheWorldAndComesBackWithItsVelocity",
     [](PhysicsTest& t, Object& o, Rigidbody& rb) {
         rb.setVelocity({1, 0, 0});
         t.run(0.1f);
         rb.setEnabled(false);
         EXPECT_FALSE(rb.simulated());
         // Taken after the body is disabled, so the comparison below can be exact.
         float x = o.position().x;
         t.run(0.5f);
         EXPECT_EQ(o.position().x, x);
         rb.setEnabled(true);
         t.run(0.5f);
         // Half a second at the 1 unit/s it had before; the tolerance covers about one step.
         EXPECT_NEAR(o.position().x, x + 0.5f, 0.03f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Body, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A kinematic body moved by code ends drawn where its collider is, whatever the frame step:
// one move (a lift on the spot) and a run of moves that stops (a mover at the end of a pass).
class KinematicMove : public PhysicsTest, public ::testing::WithParamInterface<float> {
  public:
    // Steps by the tested frame length, not the fixture's usual one. The callback runs before the
    // frame, so a move it requests is there for that frame's steps. The total may overshoot by up
    // to one frame.
    void frames(float seconds, const std::function<void()>& each = {}) {
        const float dt = GetParam();
        for (float t = 0.0f; t < seconds; t += dt) {
            if (each) each();
            rt.frame(dt);
        }
    }
};

TEST_P(KinematicMove, EndsDrawnAtItsTarget) {
    Object& o = box("Frozen", {0, 10, 0}, {1, 1, 1});
    auto& rb = o.addComponent<Rigidbody>();
    rb.useGravity = false;
    frames(0.1f);
    rb.setKinematic(true);
    frames(0.1f);
    const glm::quat q = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    rb.movePosition(rb.position() + glm::vec3(0, 1.6f, 0));
    rb.moveRotation(q);
    frames(0.1f);
    EXPECT_NEAR(o.position().y, 11.6f, 1e-4f) << "drawn";
    EXPECT_NEAR(rb.position().y, 11.6f, 1e-4f) << "collider";
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(o.rotation(), q)), 1.0f, 1e-5f);

    glm::vec3 p = rb.position();
    // The number of moves depends on the frame step, so the checks compare with the last requested
    // x, not with a fixed distance.
    frames(0.3f, [&] {
        p.x += 0.05f;
        rb.movePosition(p);
    });
    // Frames without new requests, in which the drawn pose must catch up with the collider.
    frames(0.1f);
    EXPECT_NEAR(o.position().x, p.x, 1e-4f) << "drawn";
    EXPECT_NEAR(rb.position().x, p.x, 1e-4f) << "collider";
}

INSTANTIATE_TEST_SUITE_P(FrameSteps, KinematicMove,
                         ::testing::Values(0.02f, 1.0f / 60.0f, 0.01f, 1.0f / 30.0f, 0.013f),
                         [](const auto& info) {
                             // Truncated to a whole number because test names cannot hold a dot:
                             // 1/60 becomes dt166.
                             return "dt" + std::to_string(static_cast<int>(info.param * 10000));
                         });

TEST_F(PhysicsTest, FreshWorldAtSceneLoadDropsTheOldBodies) {
    ground();
    Object& o = box("Crate", {0, 3, 0}, {1, 1, 1});
    auto& rb = o.addComponent<Rigidbody>();
    run(0.2f);
    ASSERT_TRUE(rb.simulated());
    // The ground and the crate.
    ASSERT_EQ(world->pieceCount(), 2u);
    world->resetWorld();
    EXPECT_EQ(world->pieceCount(), 0u);
    EXPECT_FALSE(rb.simulated());
    run(0.2f);  // the old components are inert, not dangling
    // The crate's body went with the old world, so destroying the object now must cope with having
    // nothing left to remove.
    rt.destroy(o);
    run(0.1f);
    EXPECT_EQ(world->pieceCount(), 0u);
}

}  // namespace
}  // namespace ll::test
