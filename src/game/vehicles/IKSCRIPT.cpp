/*
 * Holds a character's hands on two target objects by listening to its Animator's IK pass. The
 * listener is added on create and removed on destroy, and the targets' poses are read afresh in
 * each pass, so moving targets are followed.
 */
#include "game/vehicles/IKSCRIPT.hpp"

#include "engine/core/Object.hpp"

namespace ll {

void IKSCRIPT::onCreate() {
    // An animator already assigned wins over the one on this object.
    if (!animator) animator = object().getComponent<Animator>();
    if (Animator* a = animator.get()) a->addIkListener(*this);
}

void IKSCRIPT::onDestroy() {
    // Without this the animator could go on calling a destroyed component.
    if (Animator* a = animator.get()) a->removeIkListener(*this);
}

void IKSCRIPT::onIkPass(Animator& a) {
    // Ignores passes from an animator other than the one held now.
    if (animator.get() != &a) return;
    for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand}) {
        a.SetIKPositionWeight(g, 1.0f);
        a.SetIKRotationWeight(g, 1.0f);
    }
    if (Object* l = leftHand.get()) {
        a.SetIKPosition(AvatarIKGoal::LeftHand, l->position());
        a.SetIKRotation(AvatarIKGoal::LeftHand, l->rotation());
    }
    if (Object* r = rightHand.get()) {
        a.SetIKPosition(AvatarIKGoal::RightHand, r->position());
        a.SetIKRotation(AvatarIKGoal::RightHand, r->rotation());
    }
}

}  // namespace ll

LL_REFLECT(IKSCRIPT) {
    r.field("rightHand", &IKSCRIPT::rightHand);
    r.field("leftHand", &IKSCRIPT::leftHand);
    r.field("animator", &IKSCRIPT::animator);
}
