/*
 * Eases x, a turn in degrees per frame, toward a goal set first by the mouse and then by touch,
 * and swings the object around CamPos by it. Both input blocks run every frame on the same x and
 * field of view, so their order matters.
 */
#include "game/vehicles/CameraMoveScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/services/Input.hpp"
#include "engine/ui/UiSystem.hpp"
#include "game/vehicles/CameraMath.hpp"

namespace ll {

void CameraMoveScript::onFrame() {
    Runtime& rt = runtime();
    Input& in = rt.input();
    const float dt = rt.time().deltaTime;
    Camera* c = cam.get();
    // The step is capped at the whole gap, so a long frame can't overshoot the goal.
    auto toward = [dt](float& v, float goal, float rate) {
        v = glm::mix(v, goal, cammath::rateStep(rate, dt));
    };
    // At rate 1 and a 0.02 s frame, a view of 60 heading for 40 becomes 59.6.
    auto zoom = [&](float goal) {
        if (c) toward(c->fieldOfView, goal, 1.0f);
    };
    if (in.pointerHeld(0)) {
        toward(x, glm::clamp(in.axis("Mouse X"), -2.0f, 2.0f) * cameraRotateSpeed, 5.0f);
        if (c) c->fieldOfView = glm::clamp(c->fieldOfView, MinView, MaxView);
        zoom(MinView);
    } else {
        toward(x, cameraRotateSpeed * 0.01f, 5.0f);
        zoom(MaxView);
    }
    const auto& touches = in.touches();
    if (touches.size() != 1 || rt.ui().overControl(rt, touches[0].position)) {
        toward(x, cameraRotateSpeed * 0.02f, 3.0f);
        zoom(MaxView);
    } else if (touches[0].phase == TouchPhase::Moved) {
        // A single finger that rests without moving enters neither branch, leaving x as the mouse
        // block set it.
        toward(x, glm::clamp(touches[0].deltaPosition.x, -2.0f, 2.0f) * cameraRotateSpeed, 3.0f);
        if (c) c->fieldOfView = glm::clamp(c->fieldOfView, MinView, MaxView);
        zoom(MinView);
    }
    if (Object* p = CamPos.get()) {
        Object& o = object();
        const glm::quat turn = glm::angleAxis(glm::radians(x), glm::vec3(0, 1, 0));
        const glm::vec3 pivot = p->position();
        // Turning offset and orientation alike keeps the distance, the height and the pivot's
        // place in view.
        o.setPosition(pivot + turn * (o.position() - pivot));
        o.setRotation(turn * o.rotation());
    }
}

}  // namespace ll

LL_REFLECT(CameraMoveScript) {
    r.field("x", &CameraMoveScript::x);
    r.field("cam", &CameraMoveScript::cam);
    r.field("cameraRotateSpeed", &CameraMoveScript::cameraRotateSpeed);
    r.field("MinView", &CameraMoveScript::MinView);
    r.field("MaxView", &CameraMoveScript::MaxView);
    r.field("CamPos", &CameraMoveScript::CamPos);
}
