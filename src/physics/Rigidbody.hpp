#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/MovableBody.hpp"
#include "engine/core/Object.hpp"

namespace ll {

class BulletPhysics;
struct PhysicsBody;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A simulated body. Its shape is made of the colliders on its object and on descendants that
// have no body of their own. Copies carry the settings only, never the simulation state.
class Rigidbody : public ComponentOf<Rigidbody>, public MovableBody {
  public:
    LL_CLASS(Rigidbody)
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass = 1.0f;
    bool useGravity = true;
    float drag = 0.0f;  // fraction of velocity lost per second, roughly
    float angularDrag = 0.05f;
    bool continuousCollision = false;  // swept tests for fast convex bodies
    bool interpolate = true;           // drawn pose blends the last two steps
    glm::vec3 centerOfMass{0.0f};      // in the object's own axes

    bool isKinematic() const override { return kinematic_; }
    // Keeps the pose; a kinematic body is moved only by code and pushes dynamic bodies.
    void setKinematic(bool on);

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(glm::vec3 w);
    void addForce(glm::vec3 f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(glm::vec3 localDir, ForceMode mode = ForceMode::Force);
    void addTorque(glm::vec3 t, ForceMode mode = ForceMode::Force);
    // Applied at the next physics step: a kinematic body travels there, a dynamic one is placed.
    void movePosition(glm::vec3 p) override;
    void moveRotation(glm::quat q) override;
    // A move asked for and not yet applied: the pose read now is the one being left.
    bool movePending() const;
    // The simulated pose of the object (not the blended drawing pose).
    glm::vec3 position() const override;
    glm::quat rotation() const override;
    void pose(glm::vec3& position, glm::quat& rotation) const override;
    // At once, with zero velocity: for scripts and resets.
    void teleport(glm::vec3 p, glm::quat q);
    bool simulated() const;  // in a physics world right now
    // Resting: the world leaves it out of its steps until something moves or touches it.
    bool isSleeping() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class BulletPhysics;
    friend class VehicleRig;
    // The body while it is in the world. Scripts ask a body several times a frame, so this reads
    // the world's handles rather than taking a share of the body each time.
    PhysicsBody* body() const;
    bool kinematic_ = false;
    // Held until the body exists.
    glm::vec3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
    std::weak_ptr<PhysicsBody> body_;
    PhysicsBody* bodyPtr_ = nullptr;  // what body_ points to, valid while body_ has not expired
    std::weak_ptr<const void> world_;
};

}  // namespace ll
