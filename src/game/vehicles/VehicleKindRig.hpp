#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "game/vehicles/BikeAnimation1.hpp"
#include "game/vehicles/BikeSwitch.hpp"

namespace ll {

// Gameplay scenes hold the controls and cameras of every vehicle kind; when the scene starts this
// switches on the ones that fit the spawned vehicle, points the controller's own follow camera at
// it, and gives the plane's camera the nitro view. A fallen rider gets back on by his own
// button (shown only while he is off) and with every reset to the checkpoint. The controls help
// lists the keys of the vehicle being driven.
class VehicleKindRig : public ComponentOf<VehicleKindRig> {
  public:
    LL_CLASS(VehicleKindRig)
    enum class Kind { None = 0, Car = 1, Bike = 2, Plane = 3 };
    Kind kind = Kind::None;
    bool useSmoothFollow = false;  // the scene's chase camera for cars and buses
    Handle<Object> cameraObject;
    Handle<Object> carControls, bikeControls, planeControls;
    Handle<Object> cameraButton;
    Handle<Button> bikeResetButton;
    Handle<BikeSwitch> bikeSwitch;
    Handle<BikeAnimation1> rider;
    Handle<Text> helpText;  // the controls help, written for the vehicle being driven
    int lastTries = 0;

    static Kind kindOf(const Object* vehicle);
    // Every key of a vehicle kind, as the controls help lists them.
    static std::string helpFor(Kind kind, bool cameraKey);

    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;
};

}  // namespace ll
