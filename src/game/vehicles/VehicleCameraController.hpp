#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "game/vehicles/CameraSmoothFollowSettings.hpp"

namespace ll {

// Follow camera of the selected vehicle: a fixed view at the vehicle's anchor, a smooth chase
// view, and a wider field of view while nitro burns.
class VehicleCameraController : public ComponentOf<VehicleCameraController> {
  public:
    LL_CLASS(VehicleCameraController)
    enum class Mode { Fixed = 0, SmoothFollow = 1, TopView = 2 };

    Mode mode = Mode::SmoothFollow;
    Handle<Object> target;
    Handle<Object> targetFixedPosition;
    std::string changeCameraKey = "C";
    CameraSmoothFollowSettings smoothFollowSettings;
    static Handle<VehicleCameraController> instance;
    Handle<Object> m_transform;
    Mode m_prevMode = Mode::SmoothFollow;
    Handle<Camera> thisCam;
    glm::vec3 m_smoothLastPos{0.0f};
    glm::vec3 m_smoothVelocity{0.0f};
    float m_smoothTargetAngle = 0.0f;

    void ChangeCameraView();
    void ResetCamera();

    void onStart() override;
    void onLateFrame() override;

  private:
    void fixedView();
    void chaseView(float dt);
    bool placed_ = false, hasLastTarget_ = false;
    float heading_ = 0.0f, height_ = 0.0f, lastSpeed_ = 0.0f;
};

}  // namespace ll
