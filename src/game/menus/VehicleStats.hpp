#pragma once
#include "physics/VehicleSpec.hpp"

namespace ll {

// The garage's three bars for a vehicle, each 0..1, worked out from the figures it is driven with.
struct VehicleStats {
    float speed = 0;         // top speed against the fastest the bars show
    float acceleration = 0;  // engine force per kilogram against the strongest
    float handling = 0;      // short, low and light turns sharpest
    // Figures that fill a bar: 60 units/s, 14 N/kg.
    static constexpr float kFullSpeed = 60.0f;
    static constexpr float kFullAcceleration = 14.0f;

    static VehicleStats of(const VehicleSpec& v);
};

}  // namespace ll
