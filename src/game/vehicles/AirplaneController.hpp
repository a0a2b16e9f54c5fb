#pragma once
#include <vector>

#include "engine/Engine.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {

// Spins the plane's wheels and propellers with its speed (per frame, as the model was tuned).
class AirplaneController : public ComponentOf<AirplaneController> {
  public:
    LL_CLASS(AirplaneController)
    std::vector<Handle<Object>> tyres;
    std::vector<Handle<Object>> fans;
    Handle<PlanePhysics> planePhysics;
    void onStart() override;
    void onFrame() override;
};

}  // namespace ll
