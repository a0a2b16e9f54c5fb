#include "physics/Physics.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/PhysicsSystem.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"

namespace ll {

BulletPhysics& Physics::install(Runtime& rt) {
    auto p = std::make_unique<BulletPhysics>(rt);
    BulletPhysics& ref = *p;
    rt.setPhysics(std::move(p));
    return ref;
}

BulletPhysics* Physics::of(Runtime& rt) {
    return dynamic_cast<BulletPhysics*>(rt.physics());
}

bool Physics::raycast(Runtime& rt, glm::vec3 origin, glm::vec3 dir, float maxDistance, RayHit& out,
                      const Object* ignoreRootAndChildren) {
    out = RayHit{};
    BulletPhysics* w = of(rt);
    return w && w->raycast(origin, dir, maxDistance, out, ignoreRootAndChildren);
}

}  // namespace ll
