#include "game/scenes/DrivingRig.hpp"

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "game/core/GameMode.hpp"
#include "game/effects/VehicleEffects.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/vehicles/BikeSwitch.hpp"
#include "game/vehicles/CameraFeel.hpp"
#include "game/vehicles/RiderBuilder.hpp"
#include "game/vehicles/SmoothFollow.hpp"
#include "game/vehicles/VehicleCameraController.hpp"
#include "game/vehicles/VehicleKindRig.hpp"
#include "game/vehicles/VehicleSounds.hpp"
#include "game/vehicles/VehicleStandardInput.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/PlaneCamera.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {

namespace {
const glm::vec2 kPedal{150.0f, 170.0f};
const glm::vec2 kSteer{150.0f, 150.0f};
const glm::vec2 kSmall{120.0f, 70.0f};

Text* findText(Object& o, const std::string& name) {
    if (o.name == name)
        if (auto* t = o.getComponent<Text>()) return t;
    for (auto& c : o.children())
        if (Text* t = findText(*c, name)) return t;
    return nullptr;
}

}  // namespace

// Free mode chases with SmoothFollow (and so reloads once per entry); the ladders use the
// controller with its fixed and chase views. Bikes and the plane ride their own follow cameras.
void DrivingRig::add(Runtime& rt, Object& camera, Object& controlsPanel, Object& canvas) {
    const bool smooth = rt.sceneName() == modeInfo(GameMode::Free).scene;
    VehicleEffects::addScenePools(rt);

    if (smooth)
        camera.addComponent<SmoothFollow>();
    else
        camera.addComponent<VehicleCameraController>();
    camera.addComponent<BikeCamera>().setEnabled(false);
    camera.addComponent<PlaneCamera>().setEnabled(false);
    // Last on the camera, so it works on the view the follow camera has just placed.
    camera.addComponent<CameraFeel>();

    Object& driving = rt.createObject("Driving");
    auto& input = driving.addComponent<VehicleStandardInput>();
    auto& bikes = driving.addComponent<BikeSwitch>();
    bikes.MyCamera = &camera;
    auto& rig = driving.addComponent<VehicleKindRig>();
    rig.useSmoothFollow = smooth;
    rig.cameraObject = &camera;
    rig.bikeSwitch = &bikes;
    rig.helpText = findText(canvas, "Keys");

    // Cars and buses: steer left and right, forward and reverse pedals.
    Object& car = LayoutKit::group(controlsPanel, "CarControls");
    LayoutKit::holdButton(car, "SteerLeft", "<", {0, 0}, {30, 30}, kSteer, &input, "MySteer", -1.0f, 0.0f,
                          {"Left", "A"});
    LayoutKit::holdButton(car, "SteerRight", ">", {0, 0}, {200, 30}, kSteer, &input, "MySteer", 1.0f, 0.0f,
                          {"Right", "D"});
    LayoutKit::holdButton(car, "Race", "GO", {1, 0}, {-30, 30}, kPedal, &input, "MyRace", 1.0f, 0.0f,
                          {"Up", "W"});
    LayoutKit::holdButton(car, "Reverse", "REV", {1, 0}, {-200, 30}, kPedal, &input, "MyRace", -1.0f, 0.0f,
                          {"Down", "S"});
    // The adapter reads Return itself; the key here only lights the button.
    auto& flip =
        LayoutKit::button(car, "Flip", "FLIP", {1, 0.5f}, {-30, -60}, kSmall, &input, "clickresetvehicle");
    flip.keys = {"Return"};
    flip.keysOnlyLight = true;
    rig.carControls = &car;
    if (auto* cc = camera.getComponent<VehicleCameraController>()) {
        // No key on it: the controller reads C itself and cycles through the top view too.
        Button& cam = LayoutKit::button(controlsPanel, "CameraButton", "CAM", {1, 0.5f}, {-30, 30}, kSmall,
                                        cc, "ChangeCameraView");
        rig.cameraButton = &cam.object();
    }

    // Motorbikes: through BikeSwitch to the active bike.
    Object& bike = LayoutKit::group(controlsPanel, "BikeControls");
    LayoutKit::holdButton(bike, "BikeLeft", "<", {0, 0}, {30, 30}, kSteer, &bikes, "BikeSteer", -1.0f, 0.0f,
                          {"Left", "A"});
    LayoutKit::holdButton(bike, "BikeRight", ">", {0, 0}, {200, 30}, kSteer, &bikes, "BikeSteer", 1.0f, 0.0f,
                          {"Right", "D"});
    LayoutKit::holdButton(bike, "BikeThrottle", "GO", {1, 0}, {-30, 30}, kPedal, &bikes, "BikeAccelForward",
                          1.0f, 0.0f, {"Up", "W"});
    LayoutKit::holdButton(bike, "BikeBack", "REV", {1, 0}, {-200, 30}, kPedal, &bikes, "BikeAccelBack", 1.0f,
                          0.0f, {"Down", "S"});
    LayoutKit::holdButton(bike, "BikeBrake", "BRAKE", {1, 0}, {-370, 30}, kSmall, &bikes, "BikeHandBrake",
                          true, false, {"X"});
    LayoutKit::holdButton(bike, "BikeShiftButton", "SHIFT", {1, 0}, {-370, 110}, kSmall, &bikes, "BikeShift",
                          true, false, {"LeftShift"});
    // Bound to the spawned bike's rider when the scene starts.
    auto& getOn = LayoutKit::button(bike, "RiderReset", "GET ON", {1, 0.5f}, {-30, -60}, kSmall, nullptr, "");
    getOn.keys = {"Return"};
    rig.bikeControls = &bike;
    rig.bikeResetButton = &getOn;

    // The plane: its controller's own controls, bound to the spawned plane when the scene starts.
    Object& plane = LayoutKit::group(controlsPanel, "PlaneControls");
    LayoutKit::holdButton(plane, "PlaneThrottle", "GO", {1, 0}, {-30, 30}, kPedal, nullptr, "SetThrottle",
                          1.0f, 0.0f, {"Up", "W"});
    LayoutKit::holdButton(plane, "PlaneBrake", "BRAKE", {1, 0}, {-200, 30}, kPedal, nullptr, "SetBrake", true,
                          false, {"Down", "S"});
    // Pitch and roll in a cross to the right of the speedometer.
    LayoutKit::holdButton(plane, "PitchUp", "UP", {0, 0}, {295, 190}, kSmall, nullptr, "SetPitch", 1.0f, 0.0f,
                          {"Q"});
    LayoutKit::holdButton(plane, "PitchDown", "DOWN", {0, 0}, {295, 30}, kSmall, nullptr, "SetPitch", -1.0f,
                          0.0f, {"E"});
    LayoutKit::holdButton(plane, "RollLeft", "<", {0, 0}, {210, 110}, kSmall, nullptr, "SetRoll", -1.0f, 0.0f,
                          {"Left", "A"});
    LayoutKit::holdButton(plane, "RollRight", ">", {0, 0}, {380, 110}, kSmall, nullptr, "SetRoll", 1.0f, 0.0f,
                          {"Right", "D"});
    rig.planeControls = &plane;
}

void DrivingRig::equip(Runtime& /*rt*/, Object& vehicleTemplate, bool bus) {
    RiderBuilder::equipBike(vehicleTemplate);
    RiderBuilder::equipPlane(vehicleTemplate);
    using K = VehicleSounds::Kind;
    const K kind = vehicleTemplate.getComponent<BikePhysics>()    ? K::Bike
                   : vehicleTemplate.getComponent<PlanePhysics>() ? K::Plane
                   : bus                                          ? K::Bus
                                                                  : K::Car;
    VehicleSounds::equip(vehicleTemplate, kind);
    auto& fx = vehicleTemplate.addComponent<VehicleEffects>();
    fx.tyreWidth = kind == K::Bike ? 0.14f : kind == K::Plane ? 0.2f : kind == K::Bus ? 0.4f : 0.32f;
}

}  // namespace ll
