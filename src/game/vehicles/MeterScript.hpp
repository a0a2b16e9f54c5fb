#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "physics/BikePhysics.hpp"

namespace ll {

// The bike's dashboard: speed and gear as 3D text and the rev-counter needle.
class MeterScript : public ComponentOf<MeterScript> {
  public:
    LL_CLASS(MeterScript)
    struct BikeUIClass {
        Handle<Object> tachometerNeedle;
        Handle<Text3D> speedText;
        Handle<Text3D> GearText;
    };
    Handle<BikePhysics> bikeScript;
    BikeUIClass BikeUI;
    int gearst = 0;
    float thisAngle = -150.0f;

    struct GearLabel {
        std::string text;
        glm::vec4 color;
    };
    static GearLabel gearLabel(bool automatic, int gear, float speed, bool neutral, int currentGear);
    static float needleAngle(float rpm);

    void onStart() override;
    void onFrame() override;
};

}  // namespace ll
