#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/PhysicsSystem.hpp"

class btDiscreteDynamicsWorld;
class btCollisionObject;
struct btDbvtNode;

namespace ll {

class Collider;
class Object;
class Rigidbody;
class Runtime;
struct PhysicsBody;
struct Ray;
struct RayHit;

// The physics world on Bullet: one fixed step per call, split into equal substeps, a fresh
// Bullet world at every scene load so runs repeat bit for bit. Trigger volumes are collision
// objects without contact response; enter and exit come from their contact manifolds.
class BulletPhysics : public PhysicsSystem {
  public:
    explicit BulletPhysics(Runtime& rt);
    ~BulletPhysics() override;
    void resetWorld() override;
    void step(float dt) override;
    void setInterpolation(float alpha) override;
    void stepThenBlend(float dt, float alpha) override;
    void triggerListenersChanged(Object& o) override;
    // Time spent in Bullet's own step of the world inside step(), without the syncs and triggers
    // around it: what the benchmarks weigh the game's frame against. Off unless asked for.
    void timeBulletSteps(bool on) { timingBullet_ = on; }
    double bulletSeconds() const { return bulletSeconds_; }
    Runtime& runtime() const;

    // Internal steps per fixed step; a power of two keeps the split exact.
    static constexpr int kSubsteps = 2;
    static constexpr float kGravity = 9.81f;
    float substepLength() const { return lastDt_ / kSubsteps; }
    size_t pieceCount() const;

    bool raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, RayHit& out,
                 const Object* ignoreRootAndChildren = nullptr);
    // The first of n rays, in order, that hits something (its index, or -1); out holds its hit.
    int raycastFirst(const Ray* rays, size_t n, RayHit& out, const Object* ignoreRootAndChildren = nullptr);
    // The segment from..to against solid colliders; also the wheels' ray.
    bool castRay(glm::vec3 from, glm::vec3 to, const Object* ignore, const btCollisionObject* skip,
                 RayHit& out, float& fraction, const btCollisionObject** hitObject = nullptr,
                 int* part = nullptr);
    // The broadphase leaves touching the box lo..hi, in the order Bullet's ray walk meets them:
    // rays that stay inside the box, cast among them, hit what castRay hits.
    void gatherLeaves(glm::vec3 lo, glm::vec3 hi, std::vector<const btDbvtNode*>& out);
    bool castRayAmong(const std::vector<const btDbvtNode*>& leaves, glm::vec3 from, glm::vec3 to,
                      const Object* ignore, const btCollisionObject* skip, RayHit& out, float& fraction,
                      const btCollisionObject** hitObject = nullptr, int* part = nullptr);

    // --- for the components of this layer
    // Bodies and colliders switched on join the world at the next step or query, so their
    // fields can still be set right after addComponent.
    void queueBody(Rigidbody& rb);
    void queueCollider(Collider& c);
    void flush();
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb, bool notify = true);
    void addCollider(Collider& c);
    void removeCollider(Collider& c, bool notify = true);
    void refreshCollider(Collider& c);
    void setKinematic(PhysicsBody& b, bool on);
    void teleport(PhysicsBody& b, glm::vec3 p, glm::quat q);
    // Pushes the owner's pose into the body if code moved the object since physics last wrote
    // it; true when it did.
    bool pullObjectPose(PhysicsBody& b);
    glm::vec3 bodyPosition(const PhysicsBody& b) const;  // of the owner object
    glm::quat bodyRotation(const PhysicsBody& b) const;
    void bodyPose(const PhysicsBody& b, glm::vec3& position, glm::quat& rotation) const;
    btDiscreteDynamicsWorld* dynamicsWorld();
    std::shared_ptr<const void> token() const;
    // What a ray hit stands for, and whether it lies under root.
    static bool within(const Object* o, const Object* root);
    static PhysicsBody* bodyOf(const btCollisionObject* co);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    float lastDt_ = 0.02f;
    bool timingBullet_ = false;
    bool blendNext_ = false;  // inside stepThenBlend: the step leaves moving poses to the blend
    void publishPoses();
    double bulletSeconds_ = 0;
};

}  // namespace ll
