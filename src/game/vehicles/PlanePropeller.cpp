/*
 * Eases the revs toward a throttle-driven target each frame, turns the rotor by them and fades in
 * a blur disc; without PlanePhysics the target is idle.
 */
#include "game/vehicles/PlanePropeller.hpp"

#include <algorithm>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {

void PlanePropeller::onFrame() {
    const PlanePhysics* plane = object().getComponent<PlanePhysics>();
    const float dt = runtime().time().deltaTime;
    const float throttle = plane ? plane->throttle : 0.0f;
    const float want = idleRevs + (fullRevs - idleRevs) * std::clamp(throttle, 0.0f, 1.0f);
    // The step is capped at 1, so a long frame lands on the target instead of overshooting.
    revs += (want - revs) * std::min(1.0f, spool * dt);
    if (Object* r = rotor.get()) {
        // The hub turns by the airspeed in degrees each frame; the rotor's share stays under the cap.
        const float hub = plane ? plane->speed() : 0.0f;
        // 40 turns a second over 1/60 s asks for 240 degrees; a hub turn of 30 leaves 50.
        const float turn = std::clamp(revs * 360.0f * dt, 0.0f, std::max(0.0f, kMaxFrameTurn - hub));
        r->setLocalRotation(r->localRotation() * glm::angleAxis(glm::radians(turn), glm::vec3(0, 0, 1)));
    }
    // With fullRevs at 40 the disc is clear up to 10 and strongest at 40.
    if (MeshRenderer* b = blur.get())
        b->color.a = blurAlpha * std::clamp((revs - 0.25f * fullRevs) / (0.75f * fullRevs), 0.0f, 1.0f);
}

}  // namespace ll

LL_REFLECT(PlanePropeller) {
    r.field("rotor", &PlanePropeller::rotor);
    r.field("blur", &PlanePropeller::blur);
    r.field("idleRevs", &PlanePropeller::idleRevs);
    r.field("fullRevs", &PlanePropeller::fullRevs);
    r.field("revs", &PlanePropeller::revs);
}
