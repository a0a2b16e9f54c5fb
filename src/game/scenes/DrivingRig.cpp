#include "game/scenes/DrivingRig.hpp"

#include "engine/Engine.hpp"

namespace ll {

// The controls and cameras arrive with the driving components; the layouts can call these now.
void DrivingRig::add(Runtime& /*rt*/, Object& /*camera*/, Object& /*controlsPanel*/, Object& /*canvas*/) {}

void DrivingRig::equip(Runtime& /*rt*/, Object& /*vehicleTemplate*/) {}

}  // namespace ll
