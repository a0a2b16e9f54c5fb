/*
 * Turns the tyres and fans a little further on each frame, by an angle taken from the speed of the
 * PlanePhysics found in onStart.
 */
#include "game/vehicles/AirplaneController.hpp"

#include "engine/core/Object.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {

void AirplaneController::onStart() {
    planePhysics = object().getComponent<PlanePhysics>();
}

void AirplaneController::onFrame() {
    PlanePhysics* plane = planePhysics.get();
    if (!plane) return;
    const float s = plane->speed();
    auto spin = [](Object& o, glm::vec3 axis, float deg) {
        // Multiplying on the right turns the part about its own axis, whatever its present
        // rotation.
        o.setLocalRotation(o.localRotation() * glm::angleAxis(glm::radians(deg), axis));
    };
    // Degrees per frame: a speed of 50 turns tyres by 5 and fans by 50.
    for (auto& t : tyres)
        if (Object* o = t.get()) spin(*o, {1, 0, 0}, s / 10.0f);
    for (auto& f : fans)
        if (Object* o = f.get()) spin(*o, {0, 0, 1}, s);
}

}  // namespace ll

LL_REFLECT(AirplaneController) {
    r.field("tyres", &AirplaneController::tyres);
    r.field("fans", &AirplaneController::fans);
    r.field("planePhysics", &AirplaneController::planePhysics);
}
