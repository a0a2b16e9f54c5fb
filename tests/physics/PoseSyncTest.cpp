// Bodies follow their objects only when code moved them: every way of moving an object (or
// something above it) must reach the body, and an object left alone must not be pulled back.
#include <functional>
#include <tuple>

#include "engine/core/Object.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

struct Move {
    const char* name;
    std::function<void(Object& crate, Object& rack, Object& other)> write;
    glm::vec3 to;  // a point inside the crate afterwards, outside it before
};

const glm::quat kQuarterY = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

// The crate is 4 m long along x, centred at (0, 10, 0) on a rack at the origin: (1.5, 10, 0) is
// inside it, and a quarter turn about y swaps that for (0, 10, 1.5). The point is half a metre
// under the crate's top.
const Move kMoves[] = {
    {"SetLocalPosition",
     [](Object& c, Object&, Object&) {
         c.setLocalPosition({6, 10, 0});
     },
     {6, 10, 0}},
    {"TranslateLocal",
     [](Object& c, Object&, Object&) {
         c.translateLocal({0, 0, 5});
     },
     {0, 10, 5}},
    {"SetLocalRotation", [](Object& c, Object&, Object&) { c.setLocalRotation(kQuarterY); }, {0, 10, 1.5f}},
    {"SetLocalPose",
     [](Object& c, Object&, Object&) {
         c.setLocalPose({0, 10, 6}, kQuarterY);
     },
     {0, 10, 7.5f}},
    {"SetLocalEuler",
     [](Object& c, Object&, Object&) {
         c.setLocalEuler({0, 90, 0});
     },
     {0, 10, 1.5f}},
    {"SetPosition",
     [](Object& c, Object&, Object&) {
         c.setPosition({-6, 12, 0});
     },
     {-6, 12, 0}},
    {"SetRotation", [](Object& c, Object&, Object&) { c.setRotation(kQuarterY); }, {0, 10, -1.5f}},
    {"SetPose",
     [](Object& c, Object&, Object&) {
         c.setPose({5, 5, 5}, kQuarterY);
     },
     {5, 5, 6.5f}},
    {"SetEuler",
     [](Object& c, Object&, Object&) {
         c.setEuler({0, 90, 0});
     },
     {0, 10, 1.5f}},
    {"ParentMoved",
     [](Object&, Object& r, Object&) {
         r.setLocalPosition({0, 0, 8});
     },
     {0, 10, 8}},
    {"ParentTurned",
     [](Object&, Object& r, Object&) {
         r.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
     },
     {-10, 1.5f, 0}},  // standing on end now: its top is 2 m up
    {"MovedUnderAnotherParentKeepingLocalValues",
     [](Object& c, Object&, Object& o) { c.setParent(&o, false); },
     {20, 10, 0}},
};

// Whether a ray down onto the point meets the object's collider half a metre above it.
bool solidAt(Runtime& rt, const Object& o, glm::vec3 p) {
    RayHit hit;
    return Physics::raycast(rt, p + glm::vec3(0, 3, 0), {0, -1, 0}, 6.0f, hit) && hit.object == &o &&
           std::abs(hit.point.y - (p.y + 0.5f)) < 0.01f;
}

// The second value: whether a ray asks for the crate before the physics step does.
class MovedObject : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<Move, bool>> {
  public:
    bool crateAt(const Object& crate, glm::vec3 p) { return solidAt(rt, crate, p); }
};

TEST_P(MovedObject, TheBodyFollows) {
    const auto& [move, rayFirst] = GetParam();
    Object& rack = rt.createObject("Rack");
    Object& other = rt.createObject("Other");
    other.setLocalPosition({20, 0, 0});
    Object& crate = rack.addChild("Crate");
    crate.setLocalPosition({0, 10, 0});
    crate.addComponent<BoxCollider>().size = {4, 1, 1};
    auto& rb = crate.addComponent<Rigidbody>();
    rb.useGravity = false;
    run(0.1f);
    const glm::vec3 from(1.5f, 10, 0);
    ASSERT_TRUE(crateAt(crate, from));

    move.write(crate, rack, other);
    if (rayFirst) {
        EXPECT_TRUE(crateAt(crate, move.to));
        EXPECT_FALSE(crateAt(crate, from));
    }
    run(0.1f);
    // Had the step kept the old body, it would have written the object back where it was.
    EXPECT_TRUE(crateAt(crate, move.to));
    EXPECT_FALSE(crateAt(crate, from));
    EXPECT_NEAR(glm::distance(rb.position(), crate.position()), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Writes, MovedObject,
                         ::testing::Combine(::testing::ValuesIn(kMoves), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_RayFirst" : "");
                         });

// A static collider is looked at only when something it hangs from was written, including
// objects that came above it later.
TEST_F(PhysicsTest, StaticPiecesFollowWhatTheyHangFrom) {
    Object& rack = rt.createObject("Rack");
    Object& other = rt.createObject("Other");
    other.setLocalPosition({20, 0, 0});
    Object& block = rack.addChild("Block");
    block.setLocalPosition({0, 10, 0});
    block.addComponent<BoxCollider>().size = {1, 1, 1};
    Object& top = rt.createObject("Top");
    Object& bystander = rt.createObject("Bystander");
    run(0.1f);
    const struct {
        const char* what;
        std::function<void()> move;
        glm::vec3 at;
    } steps[] = {
        {"nothing", [] {}, {0, 10, 0}},
        {"an object elsewhere",
         [&] {
             bystander.setLocalPosition({1, 1, 1});
         },
         {0, 10, 0}},
        {"itself",
         [&] {
             block.setLocalPosition({0, 10, 4});
         },
         {0, 10, 4}},
        {"its parent",
         [&] {
             rack.setLocalPosition({3, 0, 0});
         },
         {3, 10, 4}},
        {"moved under another parent", [&] { block.setParent(&other, false); }, {20, 10, 4}},
        {"the new parent",
         [&] {
             other.setLocalPosition({-20, 0, 0});
         },
         {-20, 10, 4}},
        {"a parent put above the new parent", [&] { other.setParent(&top, false); }, {-20, 10, 4}},
        {"that one",
         [&] {
             top.setLocalPosition({0, 5, 0});
         },
         {-20, 15, 4}},
    };
    glm::vec3 was = steps[0].at;
    for (const auto& s : steps) {
        s.move();
        run(0.1f);
        EXPECT_TRUE(solidAt(rt, block, s.at)) << s.what;
        if (s.at != was) {
            EXPECT_FALSE(solidAt(rt, block, was)) << s.what;
        }
        was = s.at;
    }
}

// Drawing poses are written into the objects between steps; taking those for moves by code would
// drag an interpolated body back to where it was drawn.
TEST_F(PhysicsTest, DrawnPosesAreNotTakenForMoves) {
    Rigidbody* bodies[2] = {};
    for (int i = 0; i < 2; ++i) {
        Object& o = box(i ? "Blended" : "Plain", {i * 5.0f, 50, 0}, {1, 1, 1});
        bodies[i] = &o.addComponent<Rigidbody>();
        bodies[i]->interpolate = i == 1;
        bodies[i]->setVelocity({0, 0, 3});
    }
    run(0.95f);  // 57 frames over 47.5 steps: the last one draws halfway between two steps
    const glm::vec3 plain = bodies[0]->position(), blended = bodies[1]->position();
    EXPECT_LT(plain.y, 46.0f);  // it fell
    EXPECT_EQ(blended.y, plain.y);
    EXPECT_EQ(blended.z, plain.z);
    EXPECT_NE(bodies[1]->object().position(), blended) << "drawn between steps";
}

// What scripts read of a falling crate between steps: its object against its body.
class PoseWatcher : public ComponentOf<PoseWatcher> {
  public:
    LL_CLASS(PoseWatcher)
    Rigidbody* crate = nullptr;
    bool atSteps = true;
    std::vector<glm::vec3> seen, body;  // the crate's object and body, per call
    void note() {
        seen.push_back(crate->object().position());
        body.push_back(crate->position());
    }
    void onPhysicsStep() override {
        if (atSteps) note();
    }
    void onTriggerEnter(Object&) override { note(); }
};

// The last step of a frame leaves the step's pose to the drawing blend; whatever runs before the
// blend still sees the object where the step put it.
TEST_F(PhysicsTest, ScriptsBetweenStepsSeeTheStepsPose) {
    Object& o = box("Crate", {0, 50, 0}, {1, 1, 1});
    auto& rb = o.addComponent<Rigidbody>();
    rb.interpolate = true;
    rb.setVelocity({0, 0, 3});
    box("Net", {0, 48.8f, 0}, {4, 0.2f, 4}, true);
    Object& watcher = rt.createObject("Watcher");
    auto& w = watcher.addComponent<PoseWatcher>();
    w.crate = &rb;
    auto& atNet = o.addComponent<PoseWatcher>();
    atNet.crate = &rb;
    atNet.atSteps = false;
    run(0.25f);
    // Two steps in one frame: the second step's hook runs after the first step.
    w.seen.clear();
    w.body.clear();
    rt.frame(2 * GameTime::kPhysicsStep);
    ASSERT_EQ(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[1], w.body[1]);
    // The crate falls into the net during a frame's one step: the enter sees that step's pose.
    ASSERT_TRUE(atNet.seen.empty());
    for (int i = 0; i < 60 && atNet.seen.empty(); ++i) rt.frame(GameTime::kPhysicsStep);
    ASSERT_EQ(atNet.seen.size(), 1u) << "the net was never entered";
    EXPECT_LT(atNet.body[0].y, 49.4f);
    EXPECT_EQ(atNet.seen[0], atNet.body[0]);
}

}  // namespace
}  // namespace ll::test
