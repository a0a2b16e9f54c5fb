#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The two screens of "LevelSelection": the garage first, then the mode selection once a vehicle
// is selected; a button of the selection goes back to the garage.
class GarageFlow : public ComponentOf<GarageFlow> {
  public:
    LL_CLASS(GarageFlow)
    Handle<Object> garage;         // the garage's screen
    Handle<Object> garageWorld;    // the turntable and its camera target, drawn only in the garage
    Handle<Object> modeSelection;  // mode buttons and level panels

    void ShowGarage();
    void ShowModeSelection();
    // Bound after the garage's select: moves on only when the vehicle on show is unlocked (a
    // locked one opened a buy dialog instead).
    void VehicleChosen();
};

}  // namespace ll
