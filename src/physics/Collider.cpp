#include "physics/Collider.hpp"

#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Physics.hpp"

namespace ll {

Collider::~Collider() {
    if (world_.expired()) return;
    // Teardown without events: the objects around us may already be half gone.
    if (auto* w = Physics::of(object().runtime())) w->removeCollider(*this, false);
}

void Collider::onEnable() {
    if (auto* w = Physics::of(runtime())) w->queueCollider(*this);
}

void Collider::onDisable() {
    if (auto* w = Physics::of(runtime()); w && !world_.expired()) w->removeCollider(*this);
}

void Collider::onDestroy() {
    onDisable();
}

void Collider::refresh() {
    if (auto* w = Physics::of(runtime()); w && isActiveAndEnabled()) w->refreshCollider(*this);
}

}  // namespace ll
