#pragma once
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"

namespace ll::cammath {

// The fraction a lerp with rate r covers in dt.
inline float rateStep(float r, float dt) {
    return std::min(1.0f, r * dt);
}

// Lerp of angles in degrees along the shorter arc.
inline float lerpAngle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return a + d * t;
}

// Unit horizontal vector of a heading (0 is +Z, 90 is +X).
inline glm::vec3 headingDir(float deg) {
    float r = glm::radians(deg);
    return {std::sin(r), 0.0f, std::cos(r)};
}

// Turns o, standing at `from`, to face the world point p, upright.
inline void lookAt(Object& o, glm::vec3 from, glm::vec3 p) {
    glm::vec3 d = p - from;
    float len = glm::length(d);
    if (len < 1e-6f) return;
    d /= len;
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    float pitch = glm::degrees(-std::asin(glm::clamp(d.y, -1.0f, 1.0f)));
    // The Euler turns yaw then pitch, without the roll that is always nothing here.
    o.setRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
}
inline void lookAt(Object& o, glm::vec3 p) {
    lookAt(o, o.position(), p);
}

// The nitro view: field of view toward the player's view plus 30 while nitro burns, else toward
// the player's view (50 unless chosen otherwise); `wider` (degrees, from speedFov) opens it a
// little more at speed.
inline float nitroFov(float fov, bool nitro, float dt, float wider = 0.0f, float base = 50.0f) {
    float goal = (nitro ? base + 30.0f : base) + wider;
    return fov + (goal - fov) * std::min(1.0f, 5.0f * dt);
}

// Extra field of view for a speed in units/s: none up to 12, 8 degrees from 50 on.
inline float speedFov(float speed) {
    return 8.0f * std::clamp((speed - 12.0f) / 38.0f, 0.0f, 1.0f);
}

// A target that moved much further than its speed explains was put somewhere (a reset), and
// the view should cut instead of swinging over.
inline bool teleported(glm::vec3 last, glm::vec3 now, float speed, float dt) {
    return glm::length(now - last) > 1.2f + 2.0f * speed * std::max(dt, 0.0f);
}

}  // namespace ll::cammath
