#pragma once
#include <memory>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/mesh/Mesh.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll::test {

// Mesa keeps a few hundred bytes per GL context that it never frees (seen with llvmpipe under
// both EGL and GLX); they would fail every window test under LeakSanitizer. Allocations made
// while one of these lives are not leak-checked; ASan's other checks stay on.
class DriverLeaksIgnored {
  public:
#if defined(__SANITIZE_ADDRESS__)
    DriverLeaksIgnored() {
        __lsan_disable();
    }
    ~DriverLeaksIgnored() {
        __lsan_enable();
    }
#else
    DriverLeaksIgnored() = default;
#endif
    DriverLeaksIgnored(const DriverLeaksIgnored&) = delete;
    DriverLeaksIgnored& operator=(const DriverLeaksIgnored&) = delete;
};

// A centred box with outward normals, enough for drawing tests.
inline std::shared_ptr<Mesh> boxMesh(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& f : n) {
        glm::vec3 u = std::abs(f.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(f, u);
        auto base = static_cast<uint32_t>(m->positions.size());
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : s) {
            m->positions.push_back((f + u * c[0] + v * c[1]) * h);
            m->normals.push_back(f);
            m->uvs.push_back({c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f});
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

inline MeshRenderer& addBox(Runtime& rt, const char* name, glm::vec3 pos, glm::vec3 size, glm::vec4 color) {
    Object& o = rt.createObject(name);
    o.setLocalPosition(pos);
    auto& mr = o.addComponent<MeshRenderer>();
    mr.mesh = boxMesh(size);
    mr.color = color;
    return mr;
}

// A camera above and behind the origin, looking down onto it.
inline Camera& addCamera(Runtime& rt, glm::vec3 pos = {0, 6, -14}, glm::vec3 eulerDeg = {20, 0, 0}) {
    Object& o = rt.createObject("Camera");
    o.setLocalPosition(pos);
    o.setLocalEuler(eulerDeg);
    return o.addComponent<Camera>();
}

}  // namespace ll::test
