#pragma once
#include <cstddef>
#include <glm/glm.hpp>

namespace ll {

class BulletPhysics;
class Object;
class Runtime;

struct RayHit {
    Object* object = nullptr;  // the object carrying the collider that was hit
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 dir{0.0f, 0.0f, 1.0f};
    float maxDistance = 0.0f;
};

// Entry points of the physics layer for code that only has the runtime.
class Physics {
  public:
    // Installs a Bullet world in the runtime (and returns it).
    static BulletPhysics& install(Runtime& rt);
    static BulletPhysics* of(Runtime& rt);
    // First solid hit along dir (normalised here); trigger volumes are not hit.
    static bool raycast(Runtime& rt, glm::vec3 origin, glm::vec3 dir, float maxDistance, RayHit& out,
                        const Object* ignoreRootAndChildren = nullptr);
    // The first of n rays, in order, that hits (its index, or -1): one pose check for them all.
    static int raycastFirst(Runtime& rt, const Ray* rays, size_t n, RayHit& out,
                            const Object* ignoreRootAndChildren = nullptr);
};

}  // namespace ll
