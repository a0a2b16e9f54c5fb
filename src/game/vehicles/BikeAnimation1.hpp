#pragma once
#include "engine/Engine.hpp"
#include "engine/mesh/Animator.hpp"
#include "engine/mesh/IkListener.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// The rider on a motorbike: animated and pinned to the bike while riding, thrown off as a
// ragdoll by a head-on hit, and kept off until ResetPlayerTime.
class BikeAnimation1 : public ComponentOf<BikeAnimation1>, public IkListener {
  public:
    LL_CLASS(BikeAnimation1)
    struct IKPointsClass {
        Handle<Object> rightHand, leftHand, rightFoot, leftFoot;
    };

    Handle<Animator> animator;
    bool ikActive = false;
    float RestTime = 5.0f;
    IKPointsClass IKPoints;
    Handle<Object> myBike;
    Handle<Object> player;
    Handle<Object> eventPoint;
    Handle<AudioSource> crashSound;
    Handle<Rigidbody> bikeRigidbody;
    Handle<BikePhysics> BikeScript;
    glm::vec3 myPosition{0.0f};
    glm::quat myRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float timer = 0.0f;
    float steer = 0.0f;
    float speed = 0.0f;
    float groundedTime = 0.0f;
    bool grounded = true;

    void ResetPlayerTime() { timer = 0.0f; }
    void StopBike();
    void DisableRagdoll(bool active);

    // Whether a probe hit is a crash, for a bike at `bikeSpeed`.
    static bool isCrash(const Object* hit, const Object& self, float bikeSpeed);

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;
    void onIkPass(Animator& a) override;

  private:
    void probe();
};

}  // namespace ll
