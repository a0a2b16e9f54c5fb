#pragma once
#include <glm/glm.hpp>

#include "engine/core/Object.hpp"

namespace ll {

class Runtime;

// A view into the world. The enabled camera with the highest depth draws. World axes: +Z forward,
// +Y up, +X right as the player sees it; a positive turn about +Y is a turn to the right.
class Camera : public ComponentOf<Camera> {
  public:
    LL_CLASS(Camera)
    float fieldOfView = 60.0f;  // vertical, degrees
    float aspect = 0.0f;        // 0: follow the screen
    float nearClip = 0.3f;
    float farClip = 1500.0f;
    int depth = 0;
    glm::vec4 clearColor{0.53f, 0.74f, 0.92f, 1.0f};
    float effectiveAspect(const Runtime& rt) const;
    glm::mat4 view() const;
    glm::mat4 projection(const Runtime& rt) const;
    // Screen pixel (origin bottom left) to a world point at a distance in front of the camera.
    glm::vec3 screenToWorld(const Runtime& rt, glm::vec2 screen, float distance) const;
    static Camera* main(const Runtime& rt);
};

}  // namespace ll
