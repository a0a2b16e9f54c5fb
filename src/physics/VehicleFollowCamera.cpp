#include "physics/VehicleFollowCamera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// Rotation whose forward (+z) is dir and whose up is as close to up as it can be.
glm::quat lookRotation(glm::vec3 dir, glm::vec3 up) {
    dir = glm::normalize(dir);
    glm::vec3 right = glm::cross(up, dir);
    if (glm::length(right) < 1e-5f) right = glm::cross(glm::vec3(0, 0, 1), dir);
    right = glm::normalize(right);
    glm::vec3 u = glm::cross(dir, right);
    return glm::quat_cast(glm::mat3(right, u, dir));
}
}  // namespace

void VehicleFollowCamera::snap() {
    placed_ = false;
}

void VehicleFollowCamera::onLateFrame() {
    Object* t = target.get();
    if (!t) return;
    float dt = runtime().time().deltaTime;
    glm::quat tr = t->rotation();
    glm::vec3 tp = t->position();
    // A target put somewhere else (a reset) gets a cut, not a swing from the old spot.
    if (placed_ && dt > 0.0f) {
        float speed = glm::length(tp - lastTarget_) / dt;
        bool far = glm::length(tp - lastTarget_) > 1.2f + 2.0f * lastSpeed_ * dt;
        bool turned = std::abs(glm::dot(tr, lastTurn_)) < 0.9f;  // over ~50 degrees in a frame
        if (far || turned) placed_ = false;
        lastSpeed_ = far ? 0.0f : speed;
    }
    lastTarget_ = tp;
    lastTurn_ = tr;
    if (!placed_) {
        smooth_ = tr;
        placed_ = true;
    } else {
        float k = 1.0f - std::exp(-rotationDamping * std::max(dt, 0.0f));
        smooth_ = glm::normalize(glm::slerp(smooth_, tr, k));
    }
    glm::vec3 su = smooth_ * kUp;
    // On steep track (loops, walls) the view turns with the vehicle instead of rolling over.
    float w = std::max(upFollow, std::clamp((0.8f - glm::dot(su, kUp)) / 0.6f, 0.0f, 1.0f));
    glm::vec3 up = glm::normalize(glm::mix(kUp, su, w));
    if (!std::isfinite(up.x)) up = su;
    glm::vec3 f = smooth_ * glm::vec3(0, 0, 1);
    glm::vec3 flat = f - up * glm::dot(f, up);
    if (glm::length(flat) < 1e-3f) flat = smooth_ * glm::vec3(0, -1, 0) * glm::sign(glm::dot(f, up));
    flat = glm::normalize(flat);
    glm::vec3 pos = tp - flat * distance + up * height;
    glm::vec3 look = tp + up * lookHeight;
    object().setPosition(pos);
    if (glm::length(look - pos) > 1e-4f) object().setRotation(lookRotation(look - pos, up));
}

}  // namespace ll
