/*
 * Reads the saved vehicle index, instantiates the matching template from Cars, and publishes the
 * copy through the static SelectedVehhicle handle, which pointScript uses to stop the car.
 */
#include "game/gameplay/VehicleManagerScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"

namespace ll {

Handle<Object> VehicleManagerScript::SelectedVehhicle;

void VehicleManagerScript::onCreate() {
    // Cleared first, so the early return below leaves a null handle rather than a vehicle from an
    // earlier scene.
    SelectedVehhicle = nullptr;
    int n = readSaved(runtime().prefs(), keys::SelectedCar);
    // The last term rejects an empty slot too: index 2 with a null third entry falls back to 0.
    const bool inRange = n >= 0 && static_cast<size_t>(n) < Cars.size() && Cars[n];
    if (!inRange) {
        // A stored vehicle the scene does not hold: drive the first one rather than nothing.
        runtime().log().info("SelectedCar " + std::to_string(n) + " has no vehicle here; spawning vehicle 0");
        n = 0;
        if (Cars.empty() || !Cars[0]) {
            runtime().log().error("The vehicle spawner holds no vehicles");
            return;
        }
    }
    Object& v = runtime().instantiate(*Cars[n]);
    SelectedVehhicle = &v;
    if (Object* p = carTrasn.get()) {
        v.setPosition(p->position());
        v.setRotation(p->rotation());
    }
    v.setActive(true);
}

}  // namespace ll

LL_REFLECT(VehicleManagerScript) {
    r.field("SelectedVehhicle", &VehicleManagerScript::SelectedVehhicle);
    r.field("Cars", &VehicleManagerScript::Cars);
    r.field("carTrasn", &VehicleManagerScript::carTrasn);
}
