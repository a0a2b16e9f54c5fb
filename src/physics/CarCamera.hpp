#pragma once
#include "physics/VehicleFollowCamera.hpp"

namespace ll {

// Chase view for cars and buses.
class CarCamera : public ComponentOf<CarCamera, VehicleFollowCamera> {
  public:
    LL_CLASS(CarCamera)
};

}  // namespace ll
