/*
 * Assembles a vehicle template from a spec: build makes the root and its Rigidbody, then a
 * function for the kind adds the chassis box, the controller, the camera points and the drawn
 * parts. Controller dimensions are set first and the drawn wheels are placed from the same
 * numbers, so physics and picture agree. rideHeight sums the same lengths separately, so a changed
 * wheel or suspension size must reach it too.
 */
#include "physics/VehicleBuilder.hpp"

#include <algorithm>

#include "engine/MeshBuilder.hpp"
#include "engine/MeshRenderer.hpp"
#include "engine/Registry.hpp"
#include "engine/Runtime.hpp"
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

// Grows with body height within limits: 1.4 gives 0.408, while 3.0 would give 0.76 and is held at
// 0.65.
float carWheelRadius(const VehicleSpec& s) {
    return std::clamp(0.22f * s.size.y + 0.1f, 0.3f, 0.65f);
}
// These lengths feed the controllers, the drawn wheels and rideHeight, which keeps the three in
// step.
constexpr float kCarRest = 0.35f;
constexpr float kBikeWheel = 0.35f;
constexpr float kBikeRest = 0.3f;

// Must run before the first part() call, because the two points have to become children 0 and 1.
void cameraPoints(Object& root, const VehicleSpec& s, float lookHeight) {
    Object& follow = root.addChild("CameraTarget");
    follow.localPosition = {0.0f, lookHeight, 0.0f};
    Object& fixed = root.addChild("FixedView");
    fixed.localPosition = {0.0f, s.size.y + 2.5f, -s.size.z * 0.5f - 6.0f};
    fixed.localRotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0));  // looking a little down
}

void buildCar(Object& root, const VehicleSpec& s) {
    float r = carWheelRadius(s);
    bool bus = s.kind == VehicleKind::Bus;
    float lowerH = s.size.y * (bus ? 0.75f : 0.55f);
    // The chassis box starts half a wheel radius below the origin. For a car 1.4 high r is 0.408,
    // so the box runs from -0.204 to 0.566 and the cabin fills the remaining 0.63 up to 1.196.
    float bottom = -0.5f * r;
    auto& box = root.addComponent<BoxCollider>();
    box.size = {s.size.x, lowerH, s.size.z};
    box.center = {0.0f, bottom + lowerH * 0.5f, 0.0f};
    auto& car = root.addComponent<CarPhysics>();
    car.engineForce = s.engineForce;
    car.topSpeed = s.topSpeed;
    car.wheelRadius = r;
    car.suspensionRestLength = kCarRest;
    car.wheelBase = s.size.z * (bus ? 0.66f : 0.62f);
    // Keeps the wheels apart on narrow bodies: a width of 1.0 would give 0.65 and gets 0.8.
    car.trackWidth = std::max(0.8f, s.size.x - 0.35f);
    car.wheelHeight = 0.0f;
    if (bus) {
        car.maxSteerAngle = 28.0f;
        car.highSpeedSteerAngle = 5.0f;
    }

    cameraPoints(root, s, lowerH + 0.4f);
    part(root, "Body", box.center, MeshBuilder::box(box.size), s.bodyColor);
    float cabinH = s.size.y - lowerH;
    glm::vec3 cabin = bus ? glm::vec3(s.size.x * 0.96f, cabinH, s.size.z * 0.97f)
                          : glm::vec3(s.size.x * 0.84f, cabinH, s.size.z * 0.5f);
    part(root, "Cabin", {0.0f, bottom + lowerH + cabinH * 0.5f, bus ? 0.0f : -0.08f * s.size.z},
         MeshBuilder::box(cabin), s.cabinColor);
    auto wheelMesh = MeshBuilder::cylinder(r, 0.35f, 18, 0);
    // The controller's wheelHeight is 0, so the drawn wheels sit one suspension length lower, at
    // full reach.
    float x = car.trackWidth * 0.5f, z = car.wheelBase * 0.5f, y = -kCarRest;
    // Names and positions share one order, left before right and front before rear, and car.wheels
    // is filled in it.
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const glm::vec3 at[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
    for (int i = 0; i < 4; ++i)
        car.wheels.emplace_back(&part(root, names[i], at[i], wheelMesh, s.accentColor));
}

void buildBike(Object& root, const VehicleSpec& s) {
    // 0.65 in all. Body sits this far below the root and its parts add it back, so a part at
    // ground + 0.3 is 0.3 above the root's origin.
    float ground = kBikeWheel + kBikeRest;
    auto& box = root.addComponent<BoxCollider>();
    // The box spans -0.15 to 0.45 in height, which leaves 0.5 free above the ground line at -0.65.
    box.size = {std::min(s.size.x, 0.5f), 0.6f, s.size.z * 0.9f};
    box.center = {0.0f, 0.15f, 0.0f};
    auto& bike = root.addComponent<BikePhysics>();
    bike.bikeSetting.engineForce = s.engineForce;
    bike.bikeSetting.topSpeed = s.topSpeed;
    bike.bikeSetting.wheelRadius = kBikeWheel;
    bike.bikeSetting.suspensionRestLength = kBikeRest;
    bike.bikeSetting.wheelBase = s.size.z * 0.7f;

    cameraPoints(root, s, 0.9f);
    // The leaning part pivots on the ground line, like the real bike.
    Object& body = root.addChild("Body");
    body.localPosition = {0.0f, -ground, 0.0f};
    bike.bikeSetting.MainBody = &body;
    float wb = bike.bikeSetting.wheelBase * 0.5f;
    part(body, "Frame", {0.0f, ground + 0.3f, 0.0f}, MeshBuilder::box({0.28f, 0.35f, s.size.z * 0.6f}),
         s.bodyColor);
    part(body, "Tank", {0.0f, ground + 0.55f, 0.2f}, MeshBuilder::box({0.36f, 0.22f, 0.5f}), s.bodyColor);
    part(body, "Seat", {0.0f, ground + 0.55f, -0.3f}, MeshBuilder::box({0.3f, 0.1f, 0.6f}), s.cabinColor);
    part(body, "Bars", {0.0f, ground + 0.75f, wb - 0.15f}, MeshBuilder::box({0.7f, 0.05f, 0.05f}),
         s.accentColor);
    auto wheelMesh = MeshBuilder::cylinder(kBikeWheel, 0.14f, 18, 0);
    // The wheels are children of Body and so lean with it; the front one goes in first.
    bike.wheels.emplace_back(&part(body, "FrontWheel", {0.0f, ground, wb}, wheelMesh, s.accentColor));
    bike.wheels.emplace_back(&part(body, "RearWheel", {0.0f, ground, -wb}, wheelMesh, s.accentColor));
}

void buildPlane(Object& root, const VehicleSpec& s) {
    float len = s.size.z;
    auto& box = root.addComponent<BoxCollider>();
    box.size = {1.1f, 1.1f, len};
    box.center = {0.0f, 0.5f, 0.0f};
    auto& plane = root.addComponent<PlanePhysics>();
    // PlanePhysics treats thrust as an acceleration, hence force over mass: 14000 on 1000 gives
    // 14. The mass must not be zero.
    plane.thrust = s.engineForce / s.mass;
    plane.maxSpeed = s.topSpeed;
    plane.noseWheelZ = len * 0.35f;

    cameraPoints(root, s, 1.0f);
    part(root, "Fuselage", box.center, MeshBuilder::box(box.size), s.bodyColor);
    part(root, "Wing", {0.0f, 0.45f, 0.2f}, MeshBuilder::box({s.size.x, 0.12f, 1.6f}), s.bodyColor);
    part(root, "Canopy", {0.0f, 1.2f, 0.3f}, MeshBuilder::box({0.7f, 0.4f, 1.2f}), s.cabinColor);
    part(root, "Tailplane", {0.0f, 0.75f, -len * 0.5f + 0.4f}, MeshBuilder::box({2.6f, 0.1f, 0.8f}),
         s.bodyColor);
    part(root, "Fin", {0.0f, 1.3f, -len * 0.5f + 0.4f}, MeshBuilder::box({0.1f, 1.1f, 0.8f}), s.cabinColor);
    part(root, "Propeller", {0.0f, 0.5f, len * 0.5f + 0.05f}, MeshBuilder::box({1.8f, 0.15f, 0.05f}),
         s.accentColor);
    auto wheelMesh = MeshBuilder::cylinder(plane.wheelRadius, 0.2f, 14, 0);
    // The 0.3 equals the gear length in PlanePhysics.cpp: -0.2 - 0.3 puts the wheel centres at
    // -0.5.
    float y = plane.wheelHeight - 0.3f, x = plane.mainWheelTrack * 0.5f;
    part(root, "Tyre0", {0.0f, y, plane.noseWheelZ}, wheelMesh, s.accentColor);
    part(root, "Tyre1", {-x, y, plane.mainWheelZ}, wheelMesh, s.accentColor);
    part(root, "Tyre2", {x, y, plane.mainWheelZ}, wheelMesh, s.accentColor);
}

}  // namespace

float VehicleBuilder::rideHeight(const VehicleSpec& spec) {
    switch (spec.kind) {
        case VehicleKind::Bike:
            return kBikeWheel + kBikeRest;
        case VehicleKind::Plane:
            // Mount depth, gear length and wheel radius, 0.85 in all. They repeat values held by
            // PlanePhysics, so change them together.
            return 0.2f + 0.3f + 0.35f;
        default:
            return carWheelRadius(spec) + kCarRest;
    }
}

Object& VehicleBuilder::build(Runtime& rt, const VehicleSpec& spec) {
    Object& root = rt.createTemplate(spec.name);
    // It belongs on the root because PlanePhysics looks for it on its own object.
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

}  // namespace ll
