/*
 * Puts a component face on a Bullet rigid body that it holds only by weak handles. Enabling queues
 * the component, and body() is the gate for the other methods: it lets a waiting body join the
 * world, then yields a pointer or null. With a body, calls reach Bullet; without one, velocities
 * are kept as pending and poses go to the object's own transform. Velocity and force setters also
 * wake the body, because Bullet does not do that by itself.
 */
#include "physics/Rigidbody.hpp"

#include <btBulletDynamicsCommon.h>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/PhysicsBody.hpp"

namespace ll {

namespace {

btVector3 bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

}  // namespace

// body_, bodyPtr_ and world_ are left at their defaults, so the copy starts outside the world and
// cannot act on the source's body. Velocities still pending are carried over.
Rigidbody::Rigidbody(const Rigidbody& o)
    : ComponentOf<Rigidbody>(o),
      mass(o.mass),
      useGravity(o.useGravity),
      drag(o.drag),
      angularDrag(o.angularDrag),
      continuousCollision(o.continuousCollision),
      interpolate(o.interpolate),
      centerOfMass(o.centerOfMass),
      kinematic_(o.kinematic_),
      pendingVelocity_(o.pendingVelocity_),
      pendingAngular_(o.pendingAngular_) {}

// An expired world_ means this component is in no living world, so there is nothing to take out.
Rigidbody::~Rigidbody() {
    if (world_.expired()) return;
    if (auto* w = Physics::of(object().runtime())) w->removeBody(*this, false);
}

// May flush the world's queue, so even a const getter can make a body join. The raw pointer is for
// immediate use and must not be stored, since the component does not keep the body alive.
PhysicsBody* Rigidbody::body() const {
    if (world_.expired()) {
        // Not in the world yet: it may be waiting to join.
        if (!isActiveAndEnabled()) return nullptr;
        auto* w = Physics::of(object().runtime());
        if (!w) return nullptr;
        w->flush();
        if (world_.expired()) return nullptr;
    }
    return body_.expired() ? nullptr : bodyPtr_;
}

bool Rigidbody::simulated() const {
    return body() != nullptr;
}

bool Rigidbody::isSleeping() const {
    auto p = body();
    return p && p->object && !p->object->isActive();
}

void Rigidbody::onEnable() {
    if (auto* w = Physics::of(runtime())) w->queueBody(*this);
}

void Rigidbody::onDisable() {
    if (auto* w = Physics::of(runtime()); w && !world_.expired()) w->removeBody(*this);
}

void Rigidbody::onDestroy() {
    onDisable();
}

void Rigidbody::setKinematic(bool on) {
    if (on == kinematic_) return;
    auto p = body();
    // Done while kinematic_ still holds the old mode; the flag and the Bullet body change after
    // it.
    if (p) Physics::of(runtime())->pullObjectPose(*p);
    kinematic_ = on;
    if (p) Physics::of(runtime())->setKinematic(*p, on);
}

glm::vec3 Rigidbody::velocity() const {
    auto p = body();
    if (!p) return pendingVelocity_;
    return gl(btRigidBody::upcast(p->object.get())->getLinearVelocity());
}

void Rigidbody::setVelocity(glm::vec3 v) {
    auto p = body();
    if (!p) {
        pendingVelocity_ = v;
        return;
    }
    // In the world a kinematic body ignores the call; before joining, the value was kept above
    // whatever the mode.
    if (kinematic_) return;
    auto* b = btRigidBody::upcast(p->object.get());
    b->setLinearVelocity(bt(v));
    b->activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    auto p = body();
    if (!p) return pendingAngular_;
    return gl(btRigidBody::upcast(p->object.get())->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
    auto p = body();
    if (!p) {
        pendingAngular_ = w;
        return;
    }
    if (kinematic_) return;
    auto* b = btRigidBody::upcast(p->object.get());
    b->setAngularVelocity(bt(w));
    b->activate(true);
}

void Rigidbody::addForce(glm::vec3 f, ForceMode mode) {
    if (kinematic_) return;
    auto p = body();
    float m = std::max(mass, 1e-4f);
    if (!p) {
        // These two can be summed without a step: an impulse of 10 on mass 2 adds 5. Force and
        // Acceleration need a duration to become a velocity, so they are dropped here.
        if (mode == ForceMode::Impulse) pendingVelocity_ += f / m;
        if (mode == ForceMode::VelocityChange) pendingVelocity_ += f;
        return;
    }
    auto* b = btRigidBody::upcast(p->object.get());
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(bt(f));
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass, so multiplying first leaves the plain
            // acceleration.
            b->applyCentralForce(bt(f * m));
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(bt(f));
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + bt(f));
            break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeForce(glm::vec3 localDir, ForceMode mode) {
    addForce(rotation() * localDir, mode);
}

void Rigidbody::addTorque(glm::vec3 t, ForceMode mode) {
    if (kinematic_) return;
    auto p = body();
    // Unlike addForce, nothing is kept for later when there is no body.
    if (!p) return;
    auto* b = btRigidBody::upcast(p->object.get());
    btVector3 tt = bt(t);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(tt);
            break;
        case ForceMode::Acceleration:
            // Torque is inertia times angular acceleration; Bullet stores the inverse tensor, so
            // it is inverted back.
            b->applyTorque(b->getInvInertiaTensorWorld().inverse() * tt);
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(tt);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + tt);
            break;
    }
    b->activate(true);
}

void Rigidbody::movePosition(glm::vec3 pos) {
    auto p = body();
    if (!p) {
        object().setPosition(pos);
        return;
    }
    // Only recorded here; a second request made before the first is applied replaces it.
    p->hasMovePos = true;
    p->movePos = pos;
}

void Rigidbody::moveRotation(glm::quat q) {
    auto p = body();
    if (!p) {
        object().setRotation(q);
        return;
    }
    p->hasMoveRot = true;
    p->moveRot = glm::normalize(q);
}

bool Rigidbody::movePending() const {
    auto p = body();
    return p && (p->hasMovePos || p->hasMoveRot);
}

glm::vec3 Rigidbody::position() const {
    auto p = body();
    if (!p) return object().position();
    BulletPhysics& w = *Physics::of(object().runtime());
    w.pullObjectPose(*p);
    return w.bodyPosition(*p);
}

glm::quat Rigidbody::rotation() const {
    auto p = body();
    if (!p) return object().rotation();
    BulletPhysics& w = *Physics::of(object().runtime());
    w.pullObjectPose(*p);
    return w.bodyRotation(*p);
}

// One body lookup and one pull serve both values, where position() and rotation() called in turn
// would do each twice.
void Rigidbody::pose(glm::vec3& position, glm::quat& rotation) const {
    auto p = body();
    if (!p) {
        rotation = object().rotation();
        position = object().position();
        return;
    }
    BulletPhysics& w = *Physics::of(object().runtime());
    w.pullObjectPose(*p);
    w.bodyPose(*p, position, rotation);
}

void Rigidbody::teleport(glm::vec3 pos, glm::quat q) {
    auto p = body();
    // Cleared on both paths, so a body that joins later does not start with an old velocity.
    pendingVelocity_ = pendingAngular_ = glm::vec3(0.0f);
    if (!p) {
        object().setPosition(pos);
        object().setRotation(q);
        return;
    }
    Physics::of(runtime())->teleport(*p, pos, glm::normalize(q));
}

}  // namespace ll

LL_REFLECT(Rigidbody) {
    r.field("mass", &Rigidbody::mass);
    r.field("useGravity", &Rigidbody::useGravity);
    r.field("drag", &Rigidbody::drag);
    r.field("angularDrag", &Rigidbody::angularDrag);
    r.field("continuousCollision", &Rigidbody::continuousCollision);
    r.field("interpolate", &Rigidbody::interpolate);
}
