// The rider's animator: parameters pose named parts, IK goals bend two-bone limbs onto targets.
#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/mesh/Animator.hpp"
#include "engine/mesh/IkListener.hpp"

namespace ll {
namespace {

// Poses a small rider and checks where its torso and right hand end up. The fixture builds the
// parts, gives the animator two drives for the torso and registers a listener that pins the hand;
// tests set parameters or the goal, step frames and read the parts back. Angles are brought from
// 0..360 to a signed range first, so 350 compares as -10.
float signedDeg(float d) {
    return d > 180.0f ? d - 360.0f : d;
}

// Puts the right hand on a world point and records when it was asked.
class HandPinner : public ComponentOf<HandPinner>, public IkListener {
  public:
    LL_CLASS(HandPinner)
    glm::vec3 goal{0.0f};
    float weight = 1.0f;
    int calls = 0;
    // Read inside the callback, so it shows whether the torso had its pose by then; after the
    // frame that order could no longer be seen.
    float torsoPitchSeen = 0.0f;
    void onIkPass(Animator& a) override {
        ++calls;
        if (Object* t = a.object().findChild("Torso")) torsoPitchSeen = t->localEuler().x;
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a.SetIKPosition(AvatarIKGoal::RightHand, goal);
    }
};

class AnimatorTest : public ::testing::Test {
  protected:
    // The arm hangs from the root and not from the torso, so pitching the torso leaves the
    // shoulder at (1,0,0) and the goals can be given as fixed points.
    void SetUp() override {
        Object& root = rt.createObject("Rider");
        Object& torso = root.addChild("Torso");
        // An arm along +X: shoulder at (1,0,0), elbow 1 further, hand 1 further, bent a little.
        Object& upper = root.addChild("RightUpperArm");
        upper.setLocalPosition({1, 0, 0});
        Object& fore = upper.addChild("RightForearm");
        fore.setLocalPosition({1, 0, 0.1f});
        Object& hand = fore.addChild("RightHand");
        hand.setLocalPosition({1, 0, -0.1f});
        anim = &root.addComponent<Animator>();
        // Reaches its full 30 degrees at a speed of 60. The next drive adds -10 while grounded, so
        // a speed of 30 on the ground gives 15 - 10 = 5.
        anim->drives.push_back({"Torso", "speed", 60.0f, true, {30.0f, 0.0f, 0.0f}});
        anim->drives.push_back({"Torso", "grounded", 1.0f, false, {-10.0f, 0.0f, 0.0f}});
        pinner = &root.addComponent<HandPinner>();
        torsoObj = &torso;
        handObj = &hand;
        anim->addIkListener(*pinner);
    }
    // Owns the objects that the pointers below refer to, so they are valid no longer than it is.
    Runtime rt;
    Animator* anim = nullptr;
    HandPinner* pinner = nullptr;
    Object* torsoObj = nullptr;
    Object* handObj = nullptr;
};

TEST_F(AnimatorTest, ParametersPoseThePartsFromTheirRestEveryPass) {
    struct Case {
        float speed;
        bool grounded;
        float pitch;
    };
    // Magnitude of speed up to its range, plus the airborne lift; never accumulating.
    for (Case c : {Case{0, true, -10}, Case{30, true, 5}, Case{-30, true, 5}, Case{60, false, 30},
                   Case{120, true, 20}, Case{0, false, 0}}) {
        anim->SetFloat("speed", c.speed);
        anim->SetBool("grounded", c.grounded);
        // Three frames with the same parameters: a pose added to the last one instead of to the
        // rest pose would drift further with each frame.
        for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60.0f);
        EXPECT_NEAR(signedDeg(torsoObj->localEuler().x), c.pitch, 1e-3)
            << "speed " << c.speed << " grounded " << c.grounded;
    }
}

TEST_F(AnimatorTest, ListenersPlaceGoalsAfterThePoseAndTheHandReachesThem) {
    anim->SetFloat("speed", 60.0f);
    pinner->goal = {2.2f, 0.8f, 0.3f};
    rt.frame(1.0f / 60.0f);
    EXPECT_EQ(pinner->calls, 1);
    EXPECT_NEAR(signedDeg(pinner->torsoPitchSeen), 30.0f, 1e-3)
        << "the pose is applied before the IK callback";
    // The goal is about 1.47 from the shoulder and the arm about 2.01 long, so the hand can get
    // there.
    EXPECT_LT(glm::distance(handObj->position(), pinner->goal), 1e-3f);
    // Out of reach: the arm points straight at the goal, as far as it goes.
    pinner->goal = {10.0f, 0.0f, 0.0f};
    rt.frame(1.0f / 60.0f);
    // Both limb parts are sqrt(1 + 0.01), about 1.005 long. Stretched from the shoulder at x = 1
    // they end at about 3.01.
    EXPECT_NEAR(handObj->position().x, 3.01f, 2e-2);
    EXPECT_NEAR(handObj->position().y, 0.0f, 1e-2);
}

TEST_F(AnimatorTest, WeightsStartEachPassAtZeroSoAnUnpinnedLimbKeepsItsPose) {
    const glm::vec3 rest = handObj->position();
    pinner->goal = {2.2f, 0.8f, 0.3f};
    rt.frame(1.0f / 60.0f);
    // Makes sure the hand did leave its rest, about 1.17 from the goal; otherwise the return
    // checked below would prove nothing.
    ASSERT_GT(glm::distance(handObj->position(), rest), 0.1f);
    pinner->weight = 0.0f;
    rt.frame(1.0f / 60.0f);
    EXPECT_LT(glm::distance(handObj->position(), rest), 1e-4f);
    // No listener sets this goal, so it shows the starting weight.
    EXPECT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.0f);
}

TEST_F(AnimatorTest, DisabledAnimatorNeitherPosesNorCallsItsListeners) {
    anim->setEnabled(false);
    anim->SetFloat("speed", 60.0f);
    rt.frame(1.0f / 60.0f);
    EXPECT_EQ(pinner->calls, 0);
    EXPECT_NEAR(signedDeg(torsoObj->localEuler().x), 0.0f, 1e-4);
}

TEST_F(AnimatorTest, CopyRegistersNoListenersOfTheOriginal) {
    Object& copy = rt.instantiate(anim->object());
    auto* a2 = copy.getComponent<Animator>();
    rt.frame(1.0f / 60.0f);
    // Had the copy kept the listener list, the pinner would have been called twice in this frame.
    // The pass count below shows that the copy's animator did run.
    EXPECT_EQ(pinner->calls, 1) << "only the original's animator calls the original's pinner";
    EXPECT_EQ(a2->passes(), 1);
}

}  // namespace
}  // namespace ll

LL_REFLECT(HandPinner) {}
