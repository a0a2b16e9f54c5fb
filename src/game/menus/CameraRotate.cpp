#include "game/menus/CameraRotate.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Input.hpp"

namespace ll {

Handle<CameraRotate> CameraRotate::instance;

namespace {
// One move of a view animation: toward the target by at most step, never past it.
float toward(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}
}  // namespace

float CameraRotate::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

glm::quat CameraRotate::orbitRotation(float pitchDeg, float yawDeg) {
    return glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(pitchDeg), glm::vec3(1, 0, 0));
}

glm::quat CameraRotate::blend(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat to = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + to * t);
}

void CameraRotate::onStart() {
    instance = this;
    if (!targetObject) {
        // A point of its own in front of the camera: the orbit then turns about it instead of
        // pushing the camera back along its view on every drag frame.
        Object& self = object();
        Object& pivot = runtime().createObject(self.name + "Target");
        pivot.setPosition(self.position() + self.forward() * averageDistance);
        targetObject = &pivot;
    }
    currentDistance = desiredDistance = averageDistance;
    rotation = currentRotation = desiredRotation = object().rotation();
}

void CameraRotate::onLateFrame() {
    if (isDragging) {
        orbit(true);
    } else if (followView_) {
        orbit(false);
        if (animations_ == 0 && settled()) followView_ = false;
    } else {
        rotation = blend(currentRotation, desiredRotation, zoomDampening * 0.02f);
        object().setRotation(rotation);
    }
}

void CameraRotate::orbit(bool withInput) {
    if (withInput) {
        auto& in = runtime().input();
        xDeg += in.axis("Mouse X") * xSpeed * 0.02f;
        xDeg = ClampAngle(xDeg, -360.0f, 360.0f);
        yDeg -= in.axis("Mouse Y") * ySpeed * 0.02f;
        yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    }
    Object& cam = object();
    const float t = zoomDampening * 0.02f;
    desiredRotation = orbitRotation(yDeg, xDeg);
    currentRotation = cam.rotation();
    rotation = blend(currentRotation, desiredRotation, t);
    cam.setRotation(rotation);
    idleSmooth = 0.0f;
    desiredDistance = std::clamp(desiredDistance, minDistance, maxDistance);
    currentDistance += (desiredDistance - currentDistance) * t;
    glm::vec3 target = targetObject ? targetObject->position() : glm::vec3(0.0f);
    position = target - (rotation * glm::vec3(0, 0, 1) * currentDistance + targetOffset);
    cam.setPosition(position);
}

bool CameraRotate::settled() const {
    return std::fabs(glm::dot(rotation, desiredRotation)) > 1.0f - 1e-6f &&
           std::fabs(desiredDistance - currentDistance) < 1e-3f;
}

void CameraRotate::OnBeginDrag() {
    isDragging = true;
}

void CameraRotate::OnEndrag() {
    isDragging = false;
}

// The preset views are taken up at once, not only on the next drag. Both look at the vehicle
// itself (no offset), so it stays in the middle of the screen, clear of the buttons round the
// edges: a close three-quarter view, and a higher one that takes in the whole turntable.
void CameraRotate::VehicleView() {
    followView_ = true;
    fullView_ = false;
    startRoutine(SetPos(0.0f, 0.0f, 0.0f));
    startRoutine(SetcameraPosition(215.0f, 12.0f, viewDistance()));
}

void CameraRotate::ShowFullBike() {
    followView_ = true;
    fullView_ = true;
    startRoutine(SetPos(0.0f, 0.0f, 0.0f));
    startRoutine(SetcameraPosition(215.0f, 28.0f, viewDistance()));
}

float CameraRotate::viewDistance() const {
    const float d = fullView_ ? fullViewDistance(viewRadius) : vehicleViewDistance(viewRadius);
    return std::clamp(d, minDistance, maxDistance);
}

void CameraRotate::frameVehicle(float radius) {
    if (radius <= 0.0f || radius == viewRadius) return;
    viewRadius = radius;
    // A view on its way picks the new distance up when it ends.
    if (animations_ > 0) return;
    desiredDistance = viewDistance();
    followView_ = true;
}

Routine CameraRotate::SetPos(float x, float y, float z) {
    ++animations_;
    const glm::vec3 goal(x, y, z);
    const glm::vec3 step = glm::abs(goal - targetOffset) / static_cast<float>(kViewFrames);
    for (int i = 0; i < kViewFrames; ++i) {
        co_await NextFrame{};
        for (int k = 0; k < 3; ++k) targetOffset[k] = toward(targetOffset[k], goal[k], step[k]);
    }
    targetOffset = goal;
    --animations_;
}

Routine CameraRotate::SetcameraPosition(float x, float y, float dd) {
    ++animations_;
    const float sx = std::fabs(x - xDeg) / kViewFrames;
    const float sy = std::fabs(y - yDeg) / kViewFrames;
    const float sd = std::fabs(dd - desiredDistance) / kViewFrames;
    for (int i = 0; i < kViewFrames; ++i) {
        co_await NextFrame{};
        xDeg = toward(xDeg, x, sx);
        yDeg = toward(yDeg, y, sy);
        desiredDistance = toward(desiredDistance, dd, sd);
    }
    xDeg = x;
    yDeg = y;
    // The vehicle on show may have changed on the way.
    desiredDistance = viewDistance();
    --animations_;
}

}  // namespace ll

LL_REFLECT(CameraRotate) {
    r.field("targetObject", &CameraRotate::targetObject);
    r.field("averageDistance", &CameraRotate::averageDistance);
    r.field("maxDistance", &CameraRotate::maxDistance);
    r.field("minDistance", &CameraRotate::minDistance);
    r.field("xSpeed", &CameraRotate::xSpeed);
    r.field("ySpeed", &CameraRotate::ySpeed);
    r.field("yMinLimit", &CameraRotate::yMinLimit);
    r.field("yMaxLimit", &CameraRotate::yMaxLimit);
    r.field("zoomSpeed", &CameraRotate::zoomSpeed);
    r.field("panSpeed", &CameraRotate::panSpeed);
    r.field("zoomDampening", &CameraRotate::zoomDampening);
    r.field("rotateOnOff", &CameraRotate::rotateOnOff);
    r.field("xDeg", &CameraRotate::xDeg);
    r.field("yDeg", &CameraRotate::yDeg);
    r.field("zDeg", &CameraRotate::zDeg);
    r.field("currentDistance", &CameraRotate::currentDistance);
    r.field("desiredDistance", &CameraRotate::desiredDistance);
    r.field("isDragging", &CameraRotate::isDragging);
    r.field("viewRadius", &CameraRotate::viewRadius);
    r.field("idleSmooth", &CameraRotate::idleSmooth);
    r.field("instance", &CameraRotate::instance);
    r.op("OnBeginDrag", &CameraRotate::OnBeginDrag);
    r.op("OnEndrag", &CameraRotate::OnEndrag);
    r.op("VehicleView", &CameraRotate::VehicleView);
    r.op("ShowFullBike", &CameraRotate::ShowFullBike);
}
