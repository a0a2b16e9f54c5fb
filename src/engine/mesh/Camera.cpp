#include "engine/mesh/Camera.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"

namespace ll {

float Camera::effectiveAspect(const Runtime& rt) const {
    if (aspect > 0) return aspect;
    auto& d = const_cast<Runtime&>(rt).device();
    return d.screenHeight > 0 ? float(d.screenWidth) / float(d.screenHeight) : 16.0f / 9.0f;
}

glm::mat4 Camera::view() const {
    glm::vec3 p = object().position();
    glm::quat q = object().rotation();
    // The world reads as +Z forward, +Y up, +X right; a right-handed lookAt would put +X on the
    // left, so view space is mirrored in X (the renderer culls with clockwise front faces).
    return glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) *
           glm::lookAt(p, p + q * glm::vec3(0, 0, 1), q * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projection(const Runtime& rt) const {
    return glm::perspective(glm::radians(fieldOfView), effectiveAspect(rt), nearClip, farClip);
}

glm::vec3 Camera::screenToWorld(const Runtime& rt, glm::vec2 screen, float distance) const {
    auto& d = const_cast<Runtime&>(rt).device();
    glm::vec2 ndc{2.0f * screen.x / float(d.screenWidth) - 1.0f,
                  2.0f * screen.y / float(d.screenHeight) - 1.0f};
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    glm::vec3 local{ndc.x * t * effectiveAspect(rt), ndc.y * t, 1.0f};
    return object().position() + object().rotation() * (local * distance);
}

namespace {
// The world's cameras in walk order, found again only when the world's make-up changes: asked
// several times a frame (effects, the renderer), a walk over every object each time adds up.
struct CameraList {
    uint64_t structure = 0;
    std::vector<Handle<Camera>> cameras;
};
}  // namespace

Camera* Camera::main(const Runtime& rt) {
    auto& list = const_cast<Runtime&>(rt).service<CameraList>();
    if (list.structure != rt.structureStamp()) {
        list.cameras.clear();
        rt.forEachObject([&](Object& o) {
            if (auto* c = o.getComponent<Camera>()) list.cameras.emplace_back(c);
        });
        list.structure = rt.structureStamp();
    }
    Camera* best = nullptr;
    for (const Handle<Camera>& h : list.cameras) {
        Camera* c = h.get();
        if (c && c->object().activeInWorld() && c->enabled() && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

}  // namespace ll

LL_REFLECT(Camera) {
    r.field("fieldOfView", &Camera::fieldOfView);
    r.field("aspect", &Camera::aspect);
}
