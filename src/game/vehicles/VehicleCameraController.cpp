/*
 * Places the camera once per late frame, either on a fixed anchor or in a damped chase behind the
 * selected vehicle. onStart takes both targets from the vehicle's first two children, so the
 * vehicle must be selected before this starts. Each late frame reads the view key, resets the
 * smoothing if the mode differs from the last one seen, and then runs one view. The chase keeps
 * its last position, smoothed velocity, heading and height between frames, so the order of the
 * steps in chaseView matters.
 */
#include "game/vehicles/VehicleCameraController.hpp"

#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/vehicles/CameraMath.hpp"

namespace ll {

Handle<VehicleCameraController> VehicleCameraController::instance;

void VehicleCameraController::onStart() {
    instance = this;
    m_transform = &object();
    // With no vehicle selected the targets are left as they are, and both views return early while
    // they have nothing to follow.
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) {
        target = v->child(0);
        targetFixedPosition = v->child(1);
    }
    thisCam = object().getComponent<Camera>();
}

void VehicleCameraController::ChangeCameraView() {
    if (mode == Mode::SmoothFollow)
        mode = Mode::Fixed;
    else if (mode == Mode::Fixed)
        mode = Mode::SmoothFollow;
}

// Brings the smoothing state in line with where the target is now, so the next velocity sample
// starts from zero distance. The short forward velocity gives the smoothed vector a direction,
// from which an angle can be taken even when the vehicle stands still.
void VehicleCameraController::ResetCamera() {
    Object* t = target.get();
    if (!t) return;
    m_smoothLastPos = t->position();
    m_smoothVelocity = t->forward() * 2.0f;
    m_smoothTargetAngle = t->heading();
}

void VehicleCameraController::onLateFrame() {
    if (runtime().input().keyDown(changeCameraKey))
        mode = mode == Mode::Fixed          ? Mode::SmoothFollow
               : mode == Mode::SmoothFollow ? Mode::TopView
                                            : Mode::Fixed;
    // Comparing with the previous mode catches a change from the key above as well as one from
    // ChangeCameraView or a direct write to mode.
    if (mode != m_prevMode) {
        ResetCamera();
        placed_ = false;  // the chase starts again from wherever the camera is
        m_prevMode = mode;
    }
    if (mode == Mode::SmoothFollow)
        chaseView(runtime().time().deltaTime);
    else
        fixedView();
}

void VehicleCameraController::fixedView() {
    Object* anchor = targetFixedPosition ? targetFixedPosition.get() : target.get();
    Object* cam = m_transform.get();
    if (!anchor || !cam) return;
    cam->setPosition(anchor->position());
    cam->setRotation(anchor->rotation());
}

void VehicleCameraController::chaseView(float dt) {
    Object* t = target.get();
    Object* cam = m_transform.get();
    // The position change is divided by dt below, so a frame without elapsed time leaves the
    // camera where it is.
    if (!t || !cam || dt <= 0.0f) return;
    const CameraSmoothFollowSettings& s = smoothFollowSettings;
    const glm::vec3 tp = t->position();
    // After a reset the view cuts to behind the vehicle instead of swinging over from the old spot.
    const bool cut = hasLastTarget_ && cammath::teleported(m_smoothLastPos, tp, lastSpeed_, dt);
    // The reset moves m_smoothLastPos onto tp, which makes v zero below and keeps the jump out of
    // the smoothed velocity.
    if (cut) ResetCamera();
    glm::vec3 v = (tp - m_smoothLastPos) / dt;
    // Measured before the vertical part is dropped, so climbing and falling count towards the
    // speed that widens the view.
    lastSpeed_ = cut || !hasLastTarget_ ? 0.0f : glm::length(v);
    m_smoothLastPos = tp;
    hasLastTarget_ = true;
    v.y = 0.0f;
    // At 1 unit per second or less the direction of travel means little, so the last angle is kept
    // and a parked vehicle does not make the camera wander.
    if (glm::length(v) > 1.0f) {
        m_smoothVelocity = glm::mix(m_smoothVelocity, v, cammath::rateStep(s.velocityDamping, dt));
        // Angles are measured from +Z towards +X: a smoothed velocity of (10, 0, 10) gives 45
        // degrees.
        m_smoothTargetAngle = glm::degrees(std::atan2(m_smoothVelocity.x, m_smoothVelocity.z));
    }
    if (!s.followVelocity) m_smoothTargetAngle = t->heading();
    const float wantedHeight = tp.y + s.height;
    // Heading and height go on from where this view left them, so effects laid over the camera
    // afterwards (shake, keeping out of walls) do not feed back into the chase.
    if (!placed_) {
        heading_ = cam->heading();
        height_ = cam->position().y;
        placed_ = true;
    }
    // Runs after the block above so that it wins: with heading and height already at their goals,
    // the damping below has nothing left to close and the cut is complete in one frame.
    if (cut) {
        heading_ = t->heading();
        height_ = wantedHeight;
    }
    heading_ = cammath::lerpAngle(heading_, m_smoothTargetAngle, cammath::rateStep(s.rotationDamping, dt));
    height_ = glm::mix(height_, wantedHeight, cammath::rateStep(s.heightDamping, dt));
    glm::vec3 p = tp - cammath::headingDir(heading_) * s.distance;
    p.y = height_;
    cam->setPosition(p);
    // A camera at the top of the scene stands exactly where it was put: no pose to derive again.
    const glm::vec3 at = cam->parent() ? cam->position() : p;
    cammath::lookAt(*cam, at, tp + glm::vec3(0.0f, s.height * s.viewHeightRatio, 0.0f));
    if (Camera* c = thisCam.get())
        c->fieldOfView = cammath::nitroFov(c->fieldOfView, VehicleNitro::isNitro, dt,
                                           cammath::speedFov(lastSpeed_), runtime().device().fieldOfView);
}

}  // namespace ll

LL_REFLECT(VehicleCameraController) {
    r.op("ChangeCameraView", &VehicleCameraController::ChangeCameraView);
    r.op("ResetCamera", &VehicleCameraController::ResetCamera);
    // The names stand in the order of the Mode values, with Fixed as 0, so a change to the enum
    // needs the same change here and at m_prevMode.
    r.field("mode", &VehicleCameraController::mode, {"Fixed", "SmoothFollow", "TopView"});
    r.field("target", &VehicleCameraController::target);
    r.field("targetFixedPosition", &VehicleCameraController::targetFixedPosition);
    r.field("changeCameraKey", &VehicleCameraController::changeCameraKey);
    r.field("instance", &VehicleCameraController::instance);
    r.field("m_transform", &VehicleCameraController::m_transform);
    r.field("m_prevMode", &VehicleCameraController::m_prevMode, {"Fixed", "SmoothFollow", "TopView"});
    r.field("thisCam", &VehicleCameraController::thisCam);
    r.field("m_smoothTargetAngle", &VehicleCameraController::m_smoothTargetAngle);
}
