#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace ll {

class Rigidbody;

// Raycast wheels on a rigid body, shared by the vehicle controllers (Bullet's raycast vehicle
// with our own ray filter). An assist callback runs after the wheels in every substep; the
// controllers put gravity, downforce and balance there, since per-substep forces cannot be
// handed to Bullet's step from outside. The rig goes away with its body or its world.
class VehicleRig {
  public:
    struct Wheel {
        glm::vec3 connection{0.0f};  // in the object's own axes
        float radius = 0.4f;
        bool front = false;
    };
    struct Tuning {
        float restLength = 0.4f;
        float stiffness = 60.0f;  // per unit of chassis mass
        float dampingCompression = 4.0f;
        float dampingRelaxation = 6.0f;
        float frictionSlip = 1.5f;
        float rollInfluence = 0.1f;
        float maxTravel = 0.4f;
        float maxSuspensionForce = 1e6f;
    };
    using Assist = std::function<void(VehicleRig&, float h)>;

    // Null while the body is not in a physics world.
    static std::unique_ptr<VehicleRig> create(Rigidbody& body, const Tuning& tuning,
                                              const std::vector<Wheel>& wheels, Assist assist);
    ~VehicleRig();
    VehicleRig(const VehicleRig&) = delete;
    VehicleRig& operator=(const VehicleRig&) = delete;

    bool alive() const;
    int wheelCount() const;
    void setSteer(int wheel, float radians);
    void setEngineForce(int wheel, float force);
    // Brake as a deceleration of the whole vehicle (units/s^2) shared by the braked wheels.
    void setBrake(int wheel, float decel, int brakedWheels);
    void setFrictionSlip(int wheel, float slip);
    bool contact(int wheel) const;
    glm::vec3 contactNormal(int wheel) const;
    glm::vec3 contactPoint(int wheel) const;
    float compression(int wheel) const;      // 0 at rest length, 1 fully compressed
    float suspensionForce(int wheel) const;  // newtons the wheel pushes the body with, last substep
    float rotation(int wheel) const;         // spin about the axle, radians
    float steer(int wheel) const;
    // How well the tyre holds: 1 gripping, toward 0 the more it spins or slides (last substep).
    float grip(int wheel) const;
    // Speed of the contact patch along the wheel's axle, units/s: a sideways slide.
    float sideSlip(int wheel) const;
    float radius(int wheel) const;
    int contacts() const;
    void resetSuspension();

    // The chassis in the middle of a substep.
    glm::vec3 velocity() const;
    void addVelocity(glm::vec3 dv);
    glm::vec3 angularVelocity() const;
    void addAngularVelocity(glm::vec3 dw);
    glm::quat rotation() const;
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    float mass() const;
    float substep() const;

    struct Impl;

  private:
    VehicleRig();
    std::unique_ptr<Impl> impl_;
};

// Holds a rig in a component; copies (template clones) start without one.
struct VehicleRigSlot {
    std::unique_ptr<VehicleRig> rig;
    VehicleRigSlot() = default;
    VehicleRigSlot(const VehicleRigSlot&) {}
    VehicleRigSlot& operator=(const VehicleRigSlot&) { return *this; }
    VehicleRig* operator->() const { return rig.get(); }
    explicit operator bool() const { return rig && rig->alive(); }
};

}  // namespace ll
