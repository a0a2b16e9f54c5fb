#include "game/vehicles/VehicleBuilder.hpp"

#include <algorithm>
#include <vector>

#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/core/Object.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

Object& part(Object& parent, const std::string& name, glm::vec3 at, std::shared_ptr<Mesh> mesh,
             glm::vec4 color) {
    return MeshRenderer::addPart(parent, name, std::move(mesh), at, color).object();
}

float carWheelRadius(const VehicleSpec& s) {
    return std::clamp(0.22f * s.size.y + 0.1f, 0.3f, 0.65f);
}
constexpr float kCarRest = 0.35f;
constexpr float kBikeWheel = 0.35f;
constexpr float kBikeRest = 0.3f;

void cameraPoints(Object& root, const VehicleSpec& s, float lookHeight) {
    Object& follow = root.addChild("CameraTarget");
    follow.localPosition = {0.0f, lookHeight, 0.0f};
    Object& fixed = root.addChild("FixedView");
    fixed.localPosition = {0.0f, s.size.y + 2.5f, -s.size.z * 0.5f - 6.0f};
    fixed.localRotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0));  // looking a little down
}

float carWheelBase(const VehicleSpec& s) {
    return s.size.z * (s.kind == VehicleKind::Bus ? 0.66f : 0.62f);
}
float carTrack(const VehicleSpec& s) {
    return std::max(0.8f, s.size.x - 0.35f);
}
float carLowerHeight(const VehicleSpec& s) {
    return s.size.y * (s.kind == VehicleKind::Bus ? 0.75f : 0.55f);
}
float bikeWheelBase(const VehicleSpec& s) {
    return s.size.z * 0.7f;
}
float planeNoseWheelZ(const VehicleSpec& s) {
    return s.size.z * 0.35f;
}
glm::vec3 carBodySize(const VehicleSpec& s) {
    return {s.size.x, carLowerHeight(s), s.size.z};
}
glm::vec3 carBodyCentre(const VehicleSpec& s) {
    return {0.0f, -0.5f * carWheelRadius(s) + carLowerHeight(s) * 0.5f, 0.0f};
}
constexpr glm::vec3 kPlaneBox{1.1f, 1.1f, 0.0f};  // width and height; the length is the vehicle's
constexpr float kPlaneBoxY = 0.5f;

// The drawn parts of each kind, shared by the driven vehicle and the garage's model. `lift` raises
// them above the root's origin; the returned objects are the ones the controller turns.
struct Drawn {
    std::vector<Object*> wheels;
    Object* body = nullptr;  // the bike's leaning part
};

Drawn drawCar(Object& root, const VehicleSpec& s, float lift) {
    Drawn d;
    float r = carWheelRadius(s);
    bool bus = s.kind == VehicleKind::Bus;
    float lowerH = carLowerHeight(s);
    float bottom = -0.5f * r + lift;
    glm::vec3 up{0.0f, lift, 0.0f};
    part(root, "Body", carBodyCentre(s) + up, MeshBuilder::box(carBodySize(s)), s.bodyColor);
    float cabinH = s.size.y - lowerH;
    glm::vec3 cabin = bus ? glm::vec3(s.size.x * 0.96f, cabinH, s.size.z * 0.97f)
                          : glm::vec3(s.size.x * 0.84f, cabinH, s.size.z * 0.5f);
    part(root, "Cabin", {0.0f, bottom + lowerH + cabinH * 0.5f, bus ? 0.0f : -0.08f * s.size.z},
         MeshBuilder::box(cabin), s.cabinColor);
    auto wheelMesh = MeshBuilder::cylinder(r, 0.35f, 18, 0);
    float x = carTrack(s) * 0.5f, z = carWheelBase(s) * 0.5f, y = -kCarRest + lift;
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const glm::vec3 at[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
    for (int i = 0; i < 4; ++i) d.wheels.push_back(&part(root, names[i], at[i], wheelMesh, s.accentColor));
    return d;
}

Drawn drawBike(Object& root, const VehicleSpec& s, float lift) {
    Drawn d;
    float ground = kBikeWheel + kBikeRest;
    // The leaning part pivots on the ground line, like the real bike.
    Object& body = root.addChild("Body");
    body.localPosition = {0.0f, -ground + lift, 0.0f};
    d.body = &body;
    float wb = bikeWheelBase(s) * 0.5f;
    part(body, "Frame", {0.0f, ground + 0.3f, 0.0f}, MeshBuilder::box({0.28f, 0.35f, s.size.z * 0.6f}),
         s.bodyColor);
    part(body, "Tank", {0.0f, ground + 0.55f, 0.2f}, MeshBuilder::box({0.36f, 0.22f, 0.5f}), s.bodyColor);
    part(body, "Seat", {0.0f, ground + 0.55f, -0.3f}, MeshBuilder::box({0.3f, 0.1f, 0.6f}), s.cabinColor);
    part(body, "Bars", {0.0f, ground + 0.75f, wb - 0.15f}, MeshBuilder::box({0.7f, 0.05f, 0.05f}),
         s.accentColor);
    auto wheelMesh = MeshBuilder::cylinder(kBikeWheel, 0.14f, 18, 0);
    d.wheels.push_back(&part(body, "FrontWheel", {0.0f, ground, wb}, wheelMesh, s.accentColor));
    d.wheels.push_back(&part(body, "RearWheel", {0.0f, ground, -wb}, wheelMesh, s.accentColor));
    return d;
}

// The gear is drawn where the controller's raycast wheels are.
Drawn drawPlane(Object& root, const VehicleSpec& s, const PlanePhysics& gear, float lift) {
    Drawn d;
    float len = s.size.z;
    glm::vec3 up{0.0f, lift, 0.0f};
    part(root, "Fuselage", glm::vec3(0.0f, kPlaneBoxY, 0.0f) + up,
         MeshBuilder::box({kPlaneBox.x, kPlaneBox.y, len}), s.bodyColor);
    part(root, "Wing", glm::vec3(0.0f, 0.45f, 0.2f) + up, MeshBuilder::box({s.size.x, 0.12f, 1.6f}),
         s.bodyColor);
    part(root, "Canopy", glm::vec3(0.0f, 1.2f, 0.3f) + up, MeshBuilder::box({0.7f, 0.4f, 1.2f}),
         s.cabinColor);
    part(root, "Tailplane", glm::vec3(0.0f, 0.75f, -len * 0.5f + 0.4f) + up,
         MeshBuilder::box({2.6f, 0.1f, 0.8f}), s.bodyColor);
    part(root, "Fin", glm::vec3(0.0f, 1.3f, -len * 0.5f + 0.4f) + up, MeshBuilder::box({0.1f, 1.1f, 0.8f}),
         s.cabinColor);
    part(root, "Propeller", glm::vec3(0.0f, 0.5f, len * 0.5f + 0.05f) + up,
         MeshBuilder::box({1.8f, 0.15f, 0.05f}), s.accentColor);
    auto wheelMesh = MeshBuilder::cylinder(gear.wheelRadius, 0.2f, 14, 0);
    float y = gear.wheelHeight - 0.3f + lift, x = gear.mainWheelTrack * 0.5f;
    d.wheels.push_back(&part(root, "Tyre0", {0.0f, y, gear.noseWheelZ}, wheelMesh, s.accentColor));
    d.wheels.push_back(&part(root, "Tyre1", {-x, y, gear.mainWheelZ}, wheelMesh, s.accentColor));
    d.wheels.push_back(&part(root, "Tyre2", {x, y, gear.mainWheelZ}, wheelMesh, s.accentColor));
    return d;
}

void buildCar(Object& root, const VehicleSpec& s) {
    bool bus = s.kind == VehicleKind::Bus;
    auto& box = root.addComponent<BoxCollider>();
    box.size = carBodySize(s);
    box.center = carBodyCentre(s);
    auto& car = root.addComponent<CarPhysics>();
    car.engineForce = s.engineForce;
    car.topSpeed = s.topSpeed;
    car.wheelRadius = carWheelRadius(s);
    car.suspensionRestLength = kCarRest;
    car.wheelBase = carWheelBase(s);
    car.trackWidth = carTrack(s);
    car.wheelHeight = 0.0f;
    if (bus) {
        car.maxSteerAngle = 28.0f;
        car.highSpeedSteerAngle = 5.0f;
    }

    cameraPoints(root, s, carLowerHeight(s) + 0.4f);
    for (Object* w : drawCar(root, s, 0.0f).wheels) car.wheels.emplace_back(w);
}

void buildBike(Object& root, const VehicleSpec& s) {
    auto& box = root.addComponent<BoxCollider>();
    box.size = {std::min(s.size.x, 0.5f), 0.6f, s.size.z * 0.9f};
    box.center = {0.0f, 0.15f, 0.0f};
    auto& bike = root.addComponent<BikePhysics>();
    bike.bikeSetting.engineForce = s.engineForce;
    bike.bikeSetting.topSpeed = s.topSpeed;
    bike.bikeSetting.wheelRadius = kBikeWheel;
    bike.bikeSetting.suspensionRestLength = kBikeRest;
    bike.bikeSetting.wheelBase = bikeWheelBase(s);

    cameraPoints(root, s, 0.9f);
    Drawn d = drawBike(root, s, 0.0f);
    bike.bikeSetting.MainBody = d.body;
    for (Object* w : d.wheels) bike.wheels.emplace_back(w);
}

void buildPlane(Object& root, const VehicleSpec& s) {
    auto& box = root.addComponent<BoxCollider>();
    box.size = {kPlaneBox.x, kPlaneBox.y, s.size.z};
    box.center = {0.0f, kPlaneBoxY, 0.0f};
    auto& plane = root.addComponent<PlanePhysics>();
    plane.thrust = s.engineForce / s.mass;
    plane.maxSpeed = s.topSpeed;
    plane.noseWheelZ = planeNoseWheelZ(s);

    cameraPoints(root, s, 1.0f);
    drawPlane(root, s, plane, 0.0f);
}

}  // namespace

float VehicleBuilder::rideHeight(const VehicleSpec& spec) {
    switch (spec.kind) {
        case VehicleKind::Bike:
            return kBikeWheel + kBikeRest;
        case VehicleKind::Plane:
            return 0.2f + 0.3f + 0.35f;
        default:
            return carWheelRadius(spec) + kCarRest;
    }
}

Object& VehicleBuilder::build(Runtime& rt, const VehicleSpec& spec) {
    Object& root = rt.createTemplate(spec.name);
    auto& rb = root.addComponent<Rigidbody>();
    rb.mass = spec.mass;
    rb.continuousCollision = true;
    rb.angularDrag = 0.1f;
    switch (spec.kind) {
        case VehicleKind::Car:
        case VehicleKind::Bus:
            buildCar(root, spec);
            break;
        case VehicleKind::Bike:
            buildBike(root, spec);
            break;
        case VehicleKind::Plane:
            buildPlane(root, spec);
            break;
    }
    return root;
}

Object& VehicleBuilder::buildModel(Runtime&, const VehicleSpec& spec, Object& parent) {
    Object& m = parent.addChild(spec.name);
    // Stands on its drawn wheels; the bike draws its wheels at the root's height.
    const float lift = spec.kind == VehicleKind::Bike ? kBikeWheel : rideHeight(spec);
    switch (spec.kind) {
        case VehicleKind::Car:
        case VehicleKind::Bus:
            drawCar(m, spec, lift);
            break;
        case VehicleKind::Bike:
            drawBike(m, spec, lift);
            break;
        case VehicleKind::Plane: {
            PlanePhysics gear;
            gear.noseWheelZ = planeNoseWheelZ(spec);
            drawPlane(m, spec, gear, lift);
            break;
        }
    }
    return m;
}

}  // namespace ll
