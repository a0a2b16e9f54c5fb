#pragma once
#include "game/vehicles/VehicleSpec.hpp"

namespace ll {

// The garage's three bars for a vehicle, each 0..1, worked out from the figures it is driven with,
// and how far it reaches from the middle of the turntable.
struct VehicleStats {
    float speed = 0;         // top speed against the fastest the bars show
    float acceleration = 0;  // engine force per kilogram against the strongest
    float handling = 0;      // short, low and light turns sharpest
    float radius = 0;        // half the diagonal of its footprint, in metres
    // Figures that fill a bar: 60 units/s, 14 N/kg.
    static constexpr float kFullSpeed = 60.0f;
    static constexpr float kFullAcceleration = 14.0f;

    static VehicleStats of(const VehicleSpec& v);
};

}  // namespace ll
