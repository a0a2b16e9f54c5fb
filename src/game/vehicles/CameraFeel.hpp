#pragma once
#include <glm/glm.hpp>

#include "engine/Engine.hpp"

namespace ll {

// Laid over whichever follow camera drives the view, after it has placed the camera each frame:
// frames the chase to the driven vehicle's size when the scene starts, looks ahead to where the
// vehicle will land while it is in the air, keeps the camera out of walls and the road (a ray
// from the vehicle back to the camera), and shakes the view briefly on a hurdle hit or a hard
// landing. The follow cameras keep their own state, so none of this feeds back into them.
class CameraFeel : public ComponentOf<CameraFeel> {
  public:
    LL_CLASS(CameraFeel)
    Handle<Object> vehicle;
    float sizeScale = 1.0f;    // chase distance and height over those of a standard car
    float clipMargin = 0.35f;  // kept between the camera and what it would pass into
    float aheadWeight = 0.0f;  // 0 .. share of the look point moved to the landing point
    bool landingKnown = false;
    glm::vec3 landingPoint{0.0f};
    bool pulledIn = false;  // last frame the camera was moved out of a wall or the road
    float shakeLeft = 0.0f, shakeAmount = 0.0f;

    // Drawn size of a vehicle (width, height, length) in its own axes.
    static glm::vec3 drawnSize(const Object& vehicle);
    // Scale of the chase for a vehicle of `size` where `reference` is the size its camera's
    // values were chosen for: 1 near the reference, growing with the larger vehicles.
    static float framing(glm::vec3 size, glm::vec3 reference);
    void Shake(float amount, float seconds);

    void onStart() override;
    void onLateFrame() override;

  private:
    bool predictLanding(const Object& v, glm::vec3& at);
    bool landingOnArc(const Object& v, glm::vec3& at);
    // The last cast arc: where and how fast the vehicle was, and what it found.
    bool arcCast_ = false, arcHit_ = false;
    float arcClock_ = 0.0f;
    glm::vec3 arcPos_{0.0f}, arcVel_{0.0f}, arcPoint_{0.0f};
    float airTime_ = 0.0f, shakeLength_ = 0.0f, clock_ = 0.0f;
    int seenHurdles_ = 0, seenHardLandings_ = 0;
};

}  // namespace ll
