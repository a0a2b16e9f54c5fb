#pragma once
#include "engine/Engine.hpp"

namespace ll {

// Showcase camera: circles CamPos slowly, swung by dragging, zoomed in while dragged.
class CameraMoveScript : public ComponentOf<CameraMoveScript> {
  public:
    LL_CLASS(CameraMoveScript)
    float x = 0.0f;
    Handle<Camera> cam;
    float cameraRotateSpeed = 5.0f;
    float MinView = 40.0f;
    float MaxView = 60.0f;
    Handle<Object> CamPos;
    void onFrame() override;
};

}  // namespace ll
