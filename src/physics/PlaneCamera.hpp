#pragma once
#include "physics/VehicleFollowCamera.hpp"

namespace ll {

// Chase view for the plane: further back and rolling with it.
class PlaneCamera : public ComponentOf<PlaneCamera, VehicleFollowCamera> {
  public:
    LL_CLASS(PlaneCamera)
    PlaneCamera() {
        distance = 12.0f;
        height = 3.5f;
        upFollow = 1.0f;
        rotationDamping = 3.0f;
    }
};

}  // namespace ll
