#pragma once
#include "physics/VehicleFollowCamera.hpp"

namespace ll {

// Chase view for motorbikes: closer and lower; usually follows the bike's first child.
class BikeCamera : public ComponentOf<BikeCamera, VehicleFollowCamera> {
  public:
    LL_CLASS(BikeCamera)
    BikeCamera() {
        distance = 5.5f;
        height = 2.0f;
        lookHeight = 0.6f;
    }
};

}  // namespace ll
