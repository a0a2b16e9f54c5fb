/*
 * Connects code that holds only a Runtime to its Bullet world: install puts one in, and the ray
 * calls look it up through of, reporting a miss when there is none.
 */
#include "physics/Physics.hpp"

#include <typeinfo>

#include "engine/core/Object.hpp"
#include "engine/core/PhysicsSystem.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"

namespace ll {

// The reference is taken before the move, because p is empty afterwards.
BulletPhysics& Physics::install(Runtime& rt) {
    auto p = std::make_unique<BulletPhysics>(rt);
    BulletPhysics& ref = *p;
    rt.setPhysics(std::move(p));
    return ref;
}

BulletPhysics* Physics::of(Runtime& rt) {
    // Asked on every ray and body call: the exact type is a pointer compare, a cast is a search.
    PhysicsSystem* p = rt.physics();
    // The null test comes first because typeid on a dereferenced null pointer throws. A class
    // derived from BulletPhysics fails the compare and is found by the cast below.
    if (p && typeid(*p) == typeid(BulletPhysics)) return static_cast<BulletPhysics*>(p);
    return dynamic_cast<BulletPhysics*>(p);
}

bool Physics::raycast(Runtime& rt, glm::vec3 origin, glm::vec3 dir, float maxDistance, RayHit& out,
                      const Object* ignoreRootAndChildren) {
    // Cleared up front, so a call without a world does not leave an earlier ray's hit in out.
    out = RayHit{};
    BulletPhysics* w = of(rt);
    return w && w->raycast(origin, dir, maxDistance, out, ignoreRootAndChildren);
}

int Physics::raycastFirst(Runtime& rt, const Ray* rays, size_t n, RayHit& out,
                          const Object* ignoreRootAndChildren) {
    out = RayHit{};
    BulletPhysics* w = of(rt);
    return w ? w->raycastFirst(rays, n, out, ignoreRootAndChildren) : -1;
}

}  // namespace ll
