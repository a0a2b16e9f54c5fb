#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "game/vehicles/BikeAnimation1.hpp"
#include "game/vehicles/BikeSwitch.hpp"

namespace ll {

// Gameplay scenes hold the controls and cameras of every vehicle kind; when the scene starts this
// switches on the ones that fit the spawned vehicle, points the controller's own follow camera at
// it, and gives the plane's camera the nitro view. A fallen rider gets back on by his own
// button (shown only while he is off) and with every reset to the checkpoint. Once the run is
// over the bike and the plane brake to a stop, as the car's own adapter does for cars. The
// controls help lists the keys of the vehicle being driven.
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
    void onPhysicsStep() override;

    // The road often ends a few units past the finish gate: once the run is over the vehicle
    // stops within this distance, whatever its speed.
    float stopDistance = 6.0f;

  private:
    bool ceilingSet_ = false;
    bool held_ = false;    // the run is over and the vehicle is being brought to a stop
    float stopDecel_ = 0;  // units/s^2, fixed when the stop begins so it ends in stopDistance
};

}  // namespace ll
