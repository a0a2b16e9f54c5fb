#pragma once
#include "engine/Engine.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// A simple chase camera that turns faster the faster its target moves. Its start-up sets the
// screen from "Resolution" and reloads its scene once per entry ("Loaded").
class SmoothFollow : public ComponentOf<SmoothFollow> {
  public:
    LL_CLASS(SmoothFollow)
    Handle<Object> target;
    float distance = 10.0f;
    float height = 5.0f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    glm::vec3 offset{0.0f};
    Handle<Rigidbody> CarRigidBody;

    // Turn rate for a target moving at speed s: 0 at rest, 3 from 40/3 upward.
    static float rotationDampingFor(float s);

    void onStart() override;
    void onFrame() override;

  private:
    Routine startUp();
    bool placed_ = false;
    float heading_ = 0.0f, height_ = 0.0f, lastSpeed_ = 0.0f;
    glm::vec3 lastTarget_{0.0f};
};

}  // namespace ll
