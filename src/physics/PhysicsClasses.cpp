/*
 * Registers the physics components and two probes that let scripts read a body's state. Both
 * probes turn their reference into a Rigidbody through bodyOfRef and, when there is none, return
 * false with out untouched.
 */
#include "physics/PhysicsClasses.hpp"

#include <glm/glm.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

// A reference to a Rigidbody component yields that component, even if ref.object is set. Otherwise
// the body is looked up on ref.object, or on the component's own object when that is null.
Rigidbody* bodyOfRef(const FieldRef& ref) {
    Object* o = ref.object;
    if (!o && ref.component) o = &ref.component->object();
    if (auto* rb = dynamic_cast<Rigidbody*>(ref.component)) return rb;
    return o ? o->getComponent<Rigidbody>() : nullptr;
}

}  // namespace

void registerPhysicsClasses(Registry& reg) {
    LL_REGISTER(BikeCamera, reg);
    LL_REGISTER(BikePhysics, reg);
    LL_REGISTER(BoxCollider, reg);
    LL_REGISTER(CapsuleCollider, reg);
    LL_REGISTER(CarCamera, reg);
    LL_REGISTER(CarPhysics, reg);
    LL_REGISTER(ConvexCollider, reg);
    LL_REGISTER(MeshCollider, reg);
    LL_REGISTER(PlaneCamera, reg);
    LL_REGISTER(PlanePhysics, reg);
    LL_REGISTER(Rigidbody, reg);
    LL_REGISTER(SphereCollider, reg);

    // "expect field ... kinematic" and "... speed" in automation scripts.
    reg.addProbe("kinematic", [](const FieldRef& ref, Value& out) {
        Rigidbody* rb = bodyOfRef(ref);
        if (!rb) return false;
        out = rb->isKinematic();
        return true;
    });
    reg.addProbe("speed", [](const FieldRef& ref, Value& out) {
        Rigidbody* rb = bodyOfRef(ref);
        if (!rb) return false;
        // Length of the whole velocity, so falling counts and the sign is lost: (3, 0, -4) gives
        // 5.
        out = glm::length(rb->velocity());
        return true;
    });
}

}  // namespace ll
