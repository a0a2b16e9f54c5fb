/*
 * Switches between the garage screen with its 3D world and the mode selection by activating one
 * side and deactivating the other, and leaves the garage only for an unlocked vehicle. Each handle
 * is tested first, so an unset one is skipped.
 */
#include "game/menus/GarageFlow.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/menus/BusSelectionScript.hpp"

namespace ll {

void GarageFlow::ShowGarage() {
    if (modeSelection) modeSelection->setActive(false);
    if (garageWorld) garageWorld->setActive(true);
    if (garage) garage->setActive(true);
}

void GarageFlow::ShowModeSelection() {
    if (garage) garage->setActive(false);
    if (garageWorld) garageWorld->setActive(false);
    if (modeSelection) modeSelection->setActive(true);
}

void GarageFlow::VehicleChosen() {
    auto* g = BusSelectionScript::instance.get();
    if (!g) return;
    const int car = g->currentCar;
    // Vehicle 0 needs no saved flag. Another one needs a stored 1, and a missing entry reads as 0,
    // which keeps the garage open.
    if (car == 0 || runtime().prefs().getInt(busStatusKey(car), 0) == 1) ShowModeSelection();
}

}  // namespace ll

LL_REFLECT(GarageFlow) {
    r.field("garage", &GarageFlow::garage);
    r.field("garageWorld", &GarageFlow::garageWorld);
    r.field("modeSelection", &GarageFlow::modeSelection);
    r.op("ShowGarage", &GarageFlow::ShowGarage);
    r.op("ShowModeSelection", &GarageFlow::ShowModeSelection);
    r.op("VehicleChosen", &GarageFlow::VehicleChosen);
}
