/*
 * Keeps a rider on a bike, animates him from the bike's state and throws him off in a crash.
 * onFrame probes ahead first; a crash detaches the rider, frees his ragdoll, disables the animator
 * and sets timer to RestTime. A frame that finds timer at exactly 0 seats him again and rights the
 * bike if it had crashed. While the animator is enabled, onFrame feeds it speed, steer and
 * grounded, and onIkPass uses that same speed to choose which limbs to pin.
 */
#include "game/vehicles/BikeAnimation1.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/Object.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/Collider.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
// Stops at the goal instead of passing it: from 0.05 towards 0 with a step of 0.2 gives 0. The
// step must not be negative.
float moveTowards(float v, float goal, float step) {
    if (v < goal) return std::min(goal, v + step);
    return std::max(goal, v - step);
}
// An inactive child is left out with everything below it, so its bodies and colliders keep their
// state; the root is taken even when inactive.
void collectRider(Object& o, bool root, std::vector<Object*>& out) {
    if (!root && !o.activeSelf()) return;
    out.push_back(&o);
    for (auto& ch : o.children()) collectRider(*ch, false, out);
}
}  // namespace

// Touching something at a speed of 1 or less is no crash, nor is hitting a part under the bike's
// own root or an object tagged "patch".
bool BikeAnimation1::isCrash(const Object* hit, const Object& self, float bikeSpeed) {
    if (!hit || bikeSpeed <= 1.0f) return false;
    if (&const_cast<Object*>(hit)->root() == &const_cast<Object&>(self).root()) return false;
    return hit->tag != "patch";
}

void BikeAnimation1::onCreate() {
    if (Object* b = myBike.get()) BikeScript = b->getComponent<BikePhysics>();
    if (Object* p = player.get()) {
        animator = p->getComponentInChildren<Animator>();
        // The seated pose, read before a crash can move the rider; onFrame puts him back to
        // exactly this.
        myPosition = p->localPosition();
        myRotation = p->localRotation();
    }
    if (Animator* a = animator.get()) a->addIkListener(*this);
    DisableRagdoll(true);
    if (Object* b = myBike.get()) bikeRigidbody = b->getComponent<Rigidbody>();
}

void BikeAnimation1::onDestroy() {
    // Undoes the registration in onCreate, so the animator does not go on calling a destroyed
    // component.
    if (Animator* a = animator.get()) a->removeIkListener(*this);
}

// Mind the argument: true turns the ragdoll on, with bodies free to move and colliders enabled;
// false makes the bodies kinematic and disables the colliders.
void BikeAnimation1::DisableRagdoll(bool active) {
    Object* p = player.get();
    if (!p) return;
    std::vector<Object*> parts;
    collectRider(*p, true, parts);
    for (Object* o : parts)
        for (auto& c : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                rb->setKinematic(!active);
            else if (auto* col = dynamic_cast<Collider*>(c.get()))
                col->setEnabled(active);
        }
}

// Acts on the selected vehicle rather than on myBike, and holds it until its body is made
// non-kinematic again.
void BikeAnimation1::StopBike() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!v) return;
    if (auto* rb = v->getComponent<Rigidbody>()) rb->setKinematic(true);
}

void BikeAnimation1::probe() {
    BikePhysics* bike = BikeScript.get();
    Object* ep = eventPoint.get();
    if (!bike || !ep) return;
    // In the air the ray dips about 14 degrees below forward (0.25 down for 1 ahead); on the
    // ground it points straight ahead.
    const glm::vec3 dir = bike->grounded ? ep->forward() : ep->transformDirection({0.0f, -0.25f, 1.0f});
    RayHit hit;
    if (!Physics::raycast(runtime(), ep->position(), dir, 1.0f, hit)) return;
    if (!isCrash(hit.object, object(), bike->speed)) return;
    Object* p = player.get();
    // Once detached the rider has no parent, so further hits while he is down do not replay the
    // sound, though they do restart the timer.
    if (p && p->parent()) {
        if (AudioSource* s = crashSound.get()) s->play();
        p->setParent(nullptr, true);
    }
    DisableRagdoll(true);
    // The animator must be off while the ragdoll is free, or both would move the same limbs. It
    // also makes onFrame stop before its animation part.
    if (Animator* a = animator.get()) a->setEnabled(false);
    bike->crash = true;
    timer = RestTime;
}

void BikeAnimation1::onFrame() {
    BikePhysics* bike = BikeScript.get();
    if (!bike) return;
    const float dt = runtime().time().deltaTime;
    // Comes before the timer check, so a crash with a non-zero RestTime is not undone in the same
    // frame.
    probe();
    // Holds on all seated frames, not just after a crash, so the rider's local pose is written
    // anew each time.
    if (timer == 0.0f) {
        if (Animator* a = animator.get()) a->setEnabled(true);
        DisableRagdoll(false);
        Object* p = player.get();
        Object* seat = bike->bikeSetting.MainBody.get();
        if (p && seat) {
            if (p->parent() != seat) p->setParent(seat, false);
            p->setLocalPosition(myPosition);
            p->setLocalRotation(myRotation);
        }
        // The flag makes the upward push and the righting happen once per crash. The new rotation
        // keeps only the heading: a bike on its side facing 90 degrees stands up still facing 90.
        if (bike->crash) {
            if (Rigidbody* rb = bikeRigidbody.get()) {
                rb->addForce({0.0f, 10000.0f, 0.0f});
                rb->moveRotation(glm::angleAxis(glm::radians(object().heading()), glm::vec3(0, 1, 0)));
            }
            bike->crash = false;
        }
    }
    Animator* a = animator.get();
    if (!a || !a->enabled()) return;
    // This grounded is the smoothed one left by the previous frame, not bike->grounded. Otherwise
    // steer fades by 10 per second, so 1 reaches 0 in a tenth of a second.
    if (bike->speed > 50.0f && grounded)
        steer = bike->steer;
    else
        steer = moveTowards(steer, 0.0f, 10.0f * dt);
    if (bike->grounded) {
        groundedTime = 2.0f;
        grounded = true;
    } else {
        // From 2 at 10 per second, grounded outlasts the last contact by about 0.2 seconds, so
        // small hops do not flip the animation.
        groundedTime = moveTowards(groundedTime, 0.0f, 10.0f * dt);
        if (groundedTime <= 0.0f) grounded = false;
    }
    // Negative only in reverse, which onIkPass relies on to recognise backward riding.
    speed = (bike->currentGear <= 0 && bike->Backward) ? -bike->speed : bike->speed;
    a->SetFloat("speed", speed);
    a->SetFloat("right", steer);
    a->SetBool("grounded", grounded);
}

void BikeAnimation1::onIkPass(Animator& a) {
    // Ignores passes from an animator other than the rider's.
    if (animator.get() != &a) return;
    if (!ikActive) {
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, 0.0f);
        a.SetIKRotationWeight(AvatarIKGoal::RightHand, 0.0f);
        return;
    }
    for (AvatarIKGoal g :
         {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
        a.SetIKPositionWeight(g, 1.0f);
        a.SetIKRotationWeight(g, 1.0f);
    }
    auto pin = [&a](AvatarIKGoal g, const Handle<Object>& h) {
        Object* o = h.get();
        if (!o) return;
        a.SetIKPosition(g, o->position());
        a.SetIKRotation(g, o->rotation());
    };
    pin(AvatarIKGoal::LeftHand, IKPoints.leftHand);
    // Backing up at 1 or faster leaves only the left hand pinned.
    if (speed <= -1.0f) return;
    pin(AvatarIKGoal::RightHand, IKPoints.rightHand);
    pin(AvatarIKGoal::RightFoot, IKPoints.rightFoot);
    BikePhysics* bike = BikeScript.get();
    // At a speed of 30 or less the left foot is not pinned to its point.
    if (IKPoints.leftFoot && bike && bike->speed > 30.0f) pin(AvatarIKGoal::LeftFoot, IKPoints.leftFoot);
}

}  // namespace ll

LL_REFLECT(BikeAnimation1) {
    r.op("ResetPlayerTime", &BikeAnimation1::ResetPlayerTime);
    r.op("StopBike", &BikeAnimation1::StopBike);
    r.op("DisableRagdoll", &BikeAnimation1::DisableRagdoll);
    r.field("animator", &BikeAnimation1::animator);
    r.field("ikActive", &BikeAnimation1::ikActive);
    r.field("RestTime", &BikeAnimation1::RestTime);
    r.field("myBike", &BikeAnimation1::myBike);
    r.field("player", &BikeAnimation1::player);
    r.field("eventPoint", &BikeAnimation1::eventPoint);
    r.field("crashSound", &BikeAnimation1::crashSound);
    r.field("bikeRigidbody", &BikeAnimation1::bikeRigidbody);
    r.field("BikeScript", &BikeAnimation1::BikeScript);
    r.field("timer", &BikeAnimation1::timer);
    r.field("steer", &BikeAnimation1::steer);
    r.field("speed", &BikeAnimation1::speed);
    r.field("groundedTime", &BikeAnimation1::groundedTime);
    r.field("grounded", &BikeAnimation1::grounded);
}
