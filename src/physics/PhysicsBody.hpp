#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

// Bullet types are only named here; the physics .cpp files include Bullet itself.
class btCollisionObject;
class btCollisionShape;
class btActionInterface;

namespace ll {

class Collider;
class Rigidbody;

// One Bullet collision object of the world and what it stands for: a rigid body with the shape
// of its colliders, a static collider, or a trigger volume. Owned by BulletPhysics.
struct PhysicsBody {
    enum class Kind { Static, Body, Trigger };
    PhysicsBody();
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    uint64_t id = 0;  // registration order: events go out in this order
    Kind kind = Kind::Static;
    Handle<Object> owner;                     // the body's object, or the collider's own object
    Rigidbody* rigidbody = nullptr;           // Body only; the component unregisters before it goes
    std::vector<Collider*> colliders;         // Body: solid colliders of the shape; else the one collider
    std::vector<Handle<Object>> partObjects;  // Body: object of each compound child, for ray hits
    uint64_t attachedTo = 0;                  // Trigger riding on a body: that body's id
    std::vector<uint64_t> riders;             // Body: triggers riding on it (ids may have gone)

    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::vector<std::shared_ptr<const void>> shared;  // cached mesh shapes kept alive
    std::vector<btActionInterface*> actions;          // taken out of the world with the body

    glm::vec3 comOffset{0.0f};  // Bullet frame = object frame moved by this (object axes, scaled)
    glm::vec3 relPos{0.0f};     // Trigger riding on a body: pose in that body's object frame
    glm::quat relRot{1, 0, 0, 0};
    bool carrierSeen = false;  // and the body's pose it was last placed from
    glm::vec3 carrierPos{0.0f};
    glm::quat carrierRot{1, 0, 0, 0};
    glm::mat4 lastWorld{0.0f};  // owner's world matrix as last pushed or written
    glm::vec3 prevPos{0.0f}, curPos{0.0f};
    glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
    bool hasMovePos = false, hasMoveRot = false, movedThisStep = false;
    bool posePending = false;  // the step's pose is not yet on the object: the blend writes it
    glm::vec3 movePos{0.0f};
    glm::quat moveRot{1, 0, 0, 0};
    bool controllerGravity = false;  // a vehicle controller applies gravity itself, per substep
    float massApplied = -1.0f;
    bool dampingSet = false;  // and the drags it was set from
    float dragApplied = 0.0f, angularDragApplied = 0.0f;
    float minHalfExtent = 0.5f;
    bool convex = true;
    bool listening = false;  // the owner has components with trigger hooks
    uint64_t lastStamp = 0;  // owner's world stamp when last pushed or written
    // The drawing pose last written between steps, and the owner's stamp right after it.
    glm::vec3 drawnPos{0.0f};
    glm::quat drawnRot{1, 0, 0, 0};
    uint64_t drawnStamp = 0;
    int restSteps = 0;  // kinematic body: steps since it last moved
    int wakeSteps = 0;  // free volume: steps it stays awake after appearing or moving
};

}  // namespace ll
