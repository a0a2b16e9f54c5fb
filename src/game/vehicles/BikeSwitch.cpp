/*
 * Keeps one bike under control and passes riding input to it. The list of bikes is filled from the
 * selected vehicle if it starts empty, on create or, failing that, on start. Input calls write
 * straight into the BikePhysics held by bikeScript, which onStart looks up and CurrentBikeActive
 * repoints; while that handle yields nothing, they do nothing.
 */
#include "game/vehicles/BikeSwitch.hpp"

#include "engine/core/Object.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"

namespace ll {

void BikeSwitch::onCreate() {
    // The scene's bike is the one spawned for this run, when the player chose a bike.
    if (Bikes.empty()) {
        Object* v = VehicleManagerScript::SelectedVehhicle.get();
        if (v && v->getComponent<BikePhysics>()) Bikes.emplace_back(v);
    }
    // Keeps the fallback index 0 below from reading an empty list; onStart then has another try at
    // filling it.
    if (Bikes.empty()) return;
    // The game never writes the key; anything out of range rides the first bike.
    const int bus = readSaved(runtime().prefs(), keys::SelectedBus);
    // The saved number counts from 1: with three bikes, 2 gives index 1, while 0 or 4 falls back
    // to index 0.
    const int n = bus >= 1 && bus <= static_cast<int>(Bikes.size()) ? bus - 1 : 0;
    if (Object* b = Bikes[n].get()) b->setActive(true);
}

void BikeSwitch::onStart() {
    // A layout that made the switch before the spawner: the bike is there by now.
    if (Bikes.empty()) {
        Object* v = VehicleManagerScript::SelectedVehhicle.get();
        if (v && v->getComponent<BikePhysics>()) Bikes.emplace_back(v);
    }
    bikeScript = runtime().findFirst<BikePhysics>();
}

// The amount is stored as given, with no clamp here.
void BikeSwitch::BikeAccelForward(float amount) {
    if (BikePhysics* b = bikeScript.get()) b->accelFwd = amount;
}
void BikeSwitch::BikeAccelBack(float amount) {
    if (BikePhysics* b = bikeScript.get()) b->accelBack = amount;
}
void BikeSwitch::BikeSteer(float amount) {
    if (BikePhysics* b = bikeScript.get()) b->steerAmount = amount;
}
void BikeSwitch::BikeHandBrake(bool HBrakeing) {
    if (BikePhysics* b = bikeScript.get()) b->brake = HBrakeing;
}
void BikeSwitch::BikeShift(bool Shifting) {
    if (BikePhysics* b = bikeScript.get()) b->shift = Shifting;
}

// Here the index counts from 0, unlike the saved number. Entries that are gone or have no
// BikePhysics are skipped. An index matching no bike takes control from all the others and leaves
// bikeScript as it was.
void BikeSwitch::CurrentBikeActive(int current) {
    for (int i = 0; i < static_cast<int>(Bikes.size()); ++i) {
        Object* o = Bikes[i].get();
        BikePhysics* bike = o ? o->getComponent<BikePhysics>() : nullptr;
        if (!bike) continue;
        if (i == current) {
            if (Object* cam = MyCamera.get())
                if (auto* follow = cam->getComponent<BikeCamera>()) follow->target = o;
            bike->activeControl = true;
            bikeScript = bike;
        } else {
            bike->activeControl = false;
        }
    }
}

// Copies the gear at the moment of the call; with no bike, gearst keeps its last value.
void BikeSwitch::ShowBikeUI() {
    if (BikePhysics* b = bikeScript.get()) gearst = b->currentGear;
}

}  // namespace ll

LL_REFLECT(BikeSwitch) {
    r.op("BikeAccelForward", &BikeSwitch::BikeAccelForward);
    r.op("BikeAccelBack", &BikeSwitch::BikeAccelBack);
    r.op("BikeSteer", &BikeSwitch::BikeSteer);
    r.op("BikeHandBrake", &BikeSwitch::BikeHandBrake);
    r.op("BikeShift", &BikeSwitch::BikeShift);
    r.op("CurrentBikeActive", &BikeSwitch::CurrentBikeActive);
    r.op("ShowBikeUI", &BikeSwitch::ShowBikeUI);
    r.field("Bikes", &BikeSwitch::Bikes);
    r.field("MyCamera", &BikeSwitch::MyCamera);
    r.field("bikeScript", &BikeSwitch::bikeScript);
    r.field("gearst", &BikeSwitch::gearst);
}
