#include "game/vehicles/VehicleBuilder.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "game/vehicles/PlanePropeller.hpp"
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
    follow.setLocalPosition({0.0f, lookHeight, 0.0f});
    Object& fixed = root.addChild("FixedView");
    fixed.setLocalPosition({0.0f, s.size.y + 2.5f, -s.size.z * 0.5f - 6.0f});
    fixed.setLocalRotation(glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0)));  // looking a little down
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
    Object* body = nullptr;     // the bike's leaning part
    Object* fork = nullptr;     // the bike's steered front end
    std::vector<Object*> legs;  // the plane's gear legs, which ride the springs
    Object* rotor = nullptr;    // the plane's blades, turned by the engine
    MeshRenderer* blur = nullptr;
};

// A rim with spokes on both faces of a wheel (its axle along x), so its turning shows.
void hub(Object& wheel, float radius, float width, const VehicleSpec& s) {
    auto m = std::make_shared<Mesh>();
    MeshBuilder::append(*m, *MeshBuilder::cylinder(radius * 0.55f, width + 0.02f, 12, 0));
    for (int k = 0; k < 3; ++k) {
        glm::mat4 t =
            glm::rotate(glm::mat4(1.0f), glm::radians(60.0f * static_cast<float>(k)), glm::vec3(1, 0, 0));
        MeshBuilder::append(*m, *MeshBuilder::box({width + 0.04f, radius * 1.5f, radius * 0.16f}), t);
    }
    const glm::vec4 rim = glm::vec4(glm::mix(glm::vec3(0.75f), glm::vec3(s.bodyColor), 0.25f), 1.0f);
    MeshRenderer::addPart(wheel, "Rim", m, glm::vec3(0.0f), rim).castShadows = false;
}

glm::vec4 shade(glm::vec4 c, float f) {
    return {glm::min(glm::vec3(c) * f, glm::vec3(1.0f)), c.a};
}

// What makes a box a car or a bus: a roof over the glass, bumpers, lamps, windows in rows.
void carDetails(Object& root, const VehicleSpec& s, float lift) {
    const bool bus = s.kind == VehicleKind::Bus;
    const float r = carWheelRadius(s), lowerH = carLowerHeight(s), cabinH = s.size.y - lowerH;
    const float bottom = -0.5f * r + lift, top = bottom + s.size.y, half = s.size.z * 0.5f;
    const glm::vec4 glass{0.12f, 0.16f, 0.22f, 1}, dark{0.1f, 0.1f, 0.11f, 1};
    // Roof: the body's colour, a little lighter, so from above it is never the road's grey.
    const glm::vec3 roof = bus ? glm::vec3(s.size.x * 0.98f, 0.12f, s.size.z * 0.98f)
                               : glm::vec3(s.size.x * 0.86f, 0.1f, s.size.z * 0.46f);
    part(root, "Roof", {0.0f, top + 0.05f, bus ? 0.0f : -0.08f * s.size.z}, MeshBuilder::box(roof),
         shade(s.bodyColor, 1.15f));
    // Bumpers low at both ends.
    const float by = bottom + 0.22f;
    for (float e : {-1.0f, 1.0f})
        part(root, e > 0 ? "BumperFront" : "BumperRear", {0.0f, by, e * (half + 0.06f)},
             MeshBuilder::box({s.size.x * 1.02f, 0.22f, 0.16f}), dark);
    // Lamps: white at the front, red at the back; both shine.
    const float ly = bottom + lowerH * (bus ? 0.3f : 0.62f);
    for (float side : {-1.0f, 1.0f}) {
        auto& head = MeshRenderer::addPart(root, "HeadLamp", MeshBuilder::box({0.34f, 0.14f, 0.06f}),
                                           {side * s.size.x * 0.34f, ly, half + 0.02f}, {1, 0.97f, 0.85f, 1});
        head.glow = 1.0f;
        auto& tail =
            MeshRenderer::addPart(root, "TailLamp", MeshBuilder::box({0.3f, 0.14f, 0.06f}),
                                  {side * s.size.x * 0.38f, ly, -half - 0.02f}, {0.9f, 0.08f, 0.06f, 1});
        tail.glow = 0.8f;
    }
    if (!bus) {
        // Bonnet line and a grille under the windscreen.
        part(root, "Grille", {0.0f, bottom + lowerH * 0.45f, half + 0.02f},
             MeshBuilder::box({s.size.x * 0.4f, lowerH * 0.3f, 0.05f}), dark);
        part(root, "Bonnet", {0.0f, bottom + lowerH + 0.02f, half * 0.6f},
             MeshBuilder::box({s.size.x * 0.9f, 0.04f, s.size.z * 0.28f}), shade(s.bodyColor, 0.85f));
        // A stripe along the flanks in the accent colour tells cars apart.
        part(root, "Stripe", {0.0f, bottom + lowerH * 0.7f, 0.0f},
             MeshBuilder::box({s.size.x + 0.02f, 0.1f, s.size.z * 0.8f}), shade(s.accentColor, 1.6f));
        return;
    }
    // A bus: a row of windows down each side and a big windscreen.
    const int windows = std::max(3, static_cast<int>(s.size.z / 1.6f));
    const float pitch = s.size.z * 0.9f / static_cast<float>(windows);
    const float wy = bottom + lowerH + cabinH * 0.52f;
    auto pane = MeshBuilder::box({s.size.x * 0.985f + 0.04f, cabinH * 0.62f, pitch * 0.78f});
    for (int i = 0; i < windows; ++i)
        part(root, "Window", {0.0f, wy, -s.size.z * 0.45f + pitch * (static_cast<float>(i) + 0.5f)}, pane,
             glass);
    part(root, "Windscreen", {0.0f, wy, half * 0.985f + 0.03f},
         MeshBuilder::box({s.size.x * 0.86f, cabinH * 0.75f, 0.06f}), glass);
    part(root, "Stripe", {0.0f, bottom + lowerH + 0.04f, 0.0f},
         MeshBuilder::box({s.size.x + 0.03f, 0.14f, s.size.z * 1.0f}), shade(s.accentColor, 1.8f));
}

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
    carDetails(root, s, lift);
    auto wheelMesh = MeshBuilder::cylinder(r, 0.35f, 18, 0);
    float x = carTrack(s) * 0.5f, z = carWheelBase(s) * 0.5f, y = -kCarRest + lift;
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const glm::vec3 at[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
    for (int i = 0; i < 4; ++i) {
        Object& w = part(root, names[i], at[i], wheelMesh, s.accentColor);
        hub(w, r, 0.36f, s);
        d.wheels.push_back(&w);
    }
    return d;
}

Drawn drawBike(Object& root, const VehicleSpec& s, float lift) {
    Drawn d;
    float ground = kBikeWheel + kBikeRest;
    // The leaning part pivots on the ground line, like the real bike.
    Object& body = root.addChild("Body");
    body.setLocalPosition({0.0f, -ground + lift, 0.0f});
    d.body = &body;
    float wb = bikeWheelBase(s) * 0.5f;
    part(body, "Frame", {0.0f, ground + 0.3f, 0.0f}, MeshBuilder::box({0.28f, 0.35f, s.size.z * 0.6f}),
         s.bodyColor);
    part(body, "Tank", {0.0f, ground + 0.55f, 0.2f}, MeshBuilder::box({0.36f, 0.22f, 0.5f}), s.bodyColor);
    part(body, "Seat", {0.0f, ground + 0.55f, -0.3f}, MeshBuilder::box({0.3f, 0.1f, 0.6f}), s.cabinColor);
    // Where the rider's hands go; the drawn bars turn with the fork.
    body.addChild("Bars").setLocalPosition({0.0f, ground + 0.75f, wb - 0.15f});
    part(body, "Exhaust", {0.18f, ground + 0.05f, -0.35f}, MeshBuilder::cylinder(0.06f, 0.7f, 8, 2),
         {0.7f, 0.7f, 0.72f, 1});
    // The front end turns about the steering head over the front axle: forks raked back from the
    // bars to the axle, the bars, the lamp, the mudguard and the wheel.
    Object& front = body.addChild("FrontEnd");
    front.setLocalPosition({0.0f, ground, wb});
    d.fork = &front;
    for (float side : {-1.0f, 1.0f}) {
        auto& fork = MeshRenderer::addPart(front, "Fork", MeshBuilder::box({0.05f, 0.75f, 0.05f}),
                                           {side * 0.1f, 0.38f, -0.08f}, {0.75f, 0.75f, 0.78f, 1});
        fork.object().setLocalEuler({-18.0f, 0.0f, 0.0f});
    }
    part(front, "Handlebar", {0.0f, 0.75f, -0.15f}, MeshBuilder::box({0.7f, 0.05f, 0.05f}), s.accentColor);
    auto& lamp = MeshRenderer::addPart(front, "HeadLamp", MeshBuilder::box({0.18f, 0.14f, 0.06f}),
                                       {0.0f, 0.68f, -0.02f}, {1, 0.97f, 0.85f, 1});
    lamp.glow = 1.0f;
    part(front, "Mudguard", {0.0f, kBikeWheel + 0.06f, 0.0f}, MeshBuilder::box({0.18f, 0.04f, 0.5f}),
         s.bodyColor);
    auto wheelMesh = MeshBuilder::cylinder(kBikeWheel, 0.14f, 18, 0);
    Object& fw = part(front, "FrontWheel", glm::vec3(0.0f), wheelMesh, s.accentColor);
    Object& rw = part(body, "RearWheel", {0.0f, ground, -wb}, wheelMesh, s.accentColor);
    for (Object* w : {&fw, &rw}) {
        hub(*w, kBikeWheel, 0.15f, s);
        d.wheels.push_back(w);
    }
    return d;
}

// A stunt plane: round fuselage with a cowling and a tail cone rising to the tail, low wings
// with stripes and wing-tip lights, a swept fin, a canopy, a two-bladed propeller and fixed gear.
// Each gear leg is an object of its own (it rides the spring) holding a tyre that spins. The gear
// is drawn where the controller's raycast wheels are, at full reach.
Drawn drawPlane(Object& root, const VehicleSpec& s, const PlanePhysics& gear, float lift) {
    Drawn d;
    const float len = s.size.z, half = len * 0.5f, r = kPlaneBox.x * 0.5f;
    const float y0 = kPlaneBoxY + lift;  // the fuselage's axis
    const glm::vec4 glass{0.12f, 0.16f, 0.22f, 1}, dark{0.1f, 0.1f, 0.11f, 1}, metal{0.72f, 0.73f, 0.76f, 1};
    const glm::vec4 trim = shade(s.cabinColor, 1.0f);
    const float tail = -half + 0.45f;     // where the tail surfaces sit
    const float noseZ = half - 0.55f;     // front of the cylinder, behind the cowling's round
    const float bodyFrom = -half * 0.2f;  // the cylinder runs from here to noseZ; the cone behind it
    const glm::mat4 alongZ = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));

    auto fuselage = std::make_shared<Mesh>();
    const float cyl = noseZ - bodyFrom;
    MeshBuilder::append(*fuselage, *MeshBuilder::cylinder(r, cyl, 16, 2),
                        glm::vec3(0, 0, bodyFrom + cyl * 0.5f));
    // The tail cone: base on the cylinder's back, tip raised to the fin.
    const glm::vec3 tip{0.0f, 0.3f, -half};
    const glm::vec3 back{0.0f, 0.0f, bodyFrom};
    const glm::vec3 axis = glm::normalize(tip - back);
    const glm::mat4 coneT = glm::translate(glm::mat4(1.0f), back) *
                            glm::mat4_cast(glm::rotation(glm::vec3(0, 1, 0), axis)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, glm::length(tip - back), 1.0f));
    MeshBuilder::append(*fuselage, *MeshBuilder::cone(r, 1.0f, 16), coneT);
    part(root, "Fuselage", {0.0f, y0, 0.0f}, fuselage, s.bodyColor);
    // The cowling round the engine, in the trim colour, closed at the front by the propeller hub.
    auto cowl = std::make_shared<Mesh>();
    MeshBuilder::append(*cowl, *MeshBuilder::cylinder(r * 1.04f, 0.55f, 16, 2),
                        glm::vec3(0, 0, noseZ - 0.2f));
    MeshBuilder::append(*cowl, *MeshBuilder::sphere(r * 1.04f, 16, 8),
                        glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, noseZ + 0.05f)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 0.55f)));
    part(root, "Cowling", {0.0f, y0, 0.0f}, cowl, trim);
    // A band along each flank in the accent colour.
    for (float side : {-1.0f, 1.0f})
        part(root, "Flash", {side * (r + 0.005f), y0, (bodyFrom + noseZ) * 0.5f - 0.2f},
             MeshBuilder::box({0.02f, 0.16f, cyl * 0.8f}), shade(s.accentColor, 1.0f));
    // Canopy: a glass bubble over the cockpit.
    auto bubble = std::make_shared<Mesh>();
    MeshBuilder::append(*bubble, *MeshBuilder::sphere(1.0f, 16, 8),
                        glm::scale(glm::mat4(1.0f), glm::vec3(0.4f, 0.36f, 0.95f)));
    part(root, "Canopy", {0.0f, y0 + r * 0.78f, 0.15f}, bubble, glass);

    // Low wings through the fuselage, a round leading edge, stripes near the tips and lights.
    const float wingY = y0 - r * 0.45f, wingZ = 0.35f, chord = 1.6f, span = s.size.x;
    auto wing = std::make_shared<Mesh>();
    MeshBuilder::append(*wing, *MeshBuilder::box({span, 0.14f, chord}));
    MeshBuilder::append(*wing, *MeshBuilder::cylinder(0.07f, span, 10, 0), glm::vec3(0, 0, chord * 0.5f));
    part(root, "Wing", {0.0f, wingY, wingZ}, wing, s.bodyColor);
    for (float side : {-1.0f, 1.0f}) {
        part(root, "WingStripe", {side * span * 0.34f, wingY + 0.075f, wingZ},
             MeshBuilder::box({0.45f, 0.02f, chord + 0.02f}), trim);
        // Red on the left tip, green on the right, as on every aircraft.
        auto& light = MeshRenderer::addPart(
            root, "WingLight", MeshBuilder::box({0.1f, 0.1f, 0.22f}),
            {side * (span * 0.5f + 0.04f), wingY, wingZ + 0.3f},
            side < 0 ? glm::vec4(0.95f, 0.1f, 0.08f, 1) : glm::vec4(0.1f, 0.9f, 0.25f, 1));
        light.glow = 1.0f;
        light.castShadows = false;
    }
    // Tail: the tailplane, and a fin swept back with its rudder in the trim colour.
    const float tailY = y0 + 0.22f;
    part(root, "Tailplane", {0.0f, tailY, tail}, MeshBuilder::box({2.6f, 0.09f, 0.8f}), s.bodyColor);
    Object& fin = part(root, "Fin", {0.0f, tailY + 0.6f, tail + 0.05f},
                       MeshBuilder::box({0.09f, 1.1f, 0.75f}), s.bodyColor);
    fin.setLocalEuler({-18.0f, 0.0f, 0.0f});
    part(fin, "Rudder", {0.0f, 0.1f, -0.45f}, MeshBuilder::box({0.1f, 0.9f, 0.3f}), trim);

    // Propeller: the hub turns with the airspeed; the rotor in it adds the engine's own turn and
    // the disc shows the blur of fast blades.
    Object& prop = root.addChild("Propeller");
    prop.setLocalPosition({0.0f, y0, half + 0.05f});
    Object& rotor = prop.addChild("Rotor");
    for (float side : {-1.0f, 1.0f}) {
        Object& blade =
            part(rotor, "Blade", {0.0f, side * 0.5f, 0.0f}, MeshBuilder::box({0.15f, 0.95f, 0.035f}), dark);
        blade.setLocalEuler({0.0f, side * 12.0f, 0.0f});  // pitched, as a blade bites the air
        part(blade, "BladeTip", {0.0f, side * 0.42f, 0.0f}, MeshBuilder::box({0.155f, 0.12f, 0.04f}),
             {0.95f, 0.8f, 0.1f, 1});
    }
    auto spinner = std::make_shared<Mesh>();
    MeshBuilder::append(*spinner, *MeshBuilder::cone(0.2f, 0.35f, 12), alongZ);
    part(rotor, "Spinner", glm::vec3(0.0f), spinner, trim);
    auto& blur = MeshRenderer::addPart(prop, "Blur", MeshBuilder::cylinder(1.0f, 0.01f, 24, 2), {0, 0, 0.02f},
                                       {0.85f, 0.85f, 0.88f, 0.0f});
    blur.castShadows = false;
    blur.edges = false;
    d.rotor = &rotor;
    d.blur = &blur;

    // Gear: a leg with a fork round each tyre; the main legs splay out from under the wings.
    auto wheelMesh = MeshBuilder::cylinder(gear.wheelRadius, 0.2f, 14, 0);
    const float y = gear.wheelHeight - 0.3f + lift, x = gear.mainWheelTrack * 0.5f;
    const glm::vec3 at[3] = {{0.0f, y, gear.noseWheelZ}, {-x, y, gear.mainWheelZ}, {x, y, gear.mainWheelZ}};
    for (int i = 0; i < 3; ++i) {
        Object& leg = root.addChild("Gear" + std::to_string(i));
        leg.setLocalPosition(at[i]);
        // From the axle up to the airframe, reckoned without the lift so garage and run agree exactly.
        const float top = (i == 0 ? kPlaneBoxY - r : kPlaneBoxY - r * 0.45f) - (gear.wheelHeight - 0.3f);
        const float splay = i == 0 ? 0.0f : (i == 1 ? -1.0f : 1.0f);
        Object& strut = part(leg, "Strut", {-splay * 0.12f, top * 0.5f + 0.1f, 0.0f},
                             MeshBuilder::cylinder(0.05f, top, 8, 1), metal);
        strut.setLocalEuler({0.0f, 0.0f, splay * 14.0f});
        for (float side : {-1.0f, 1.0f})
            part(leg, "Fork", {side * 0.13f, gear.wheelRadius * 0.5f, 0.0f},
                 MeshBuilder::box({0.04f, gear.wheelRadius + 0.15f, 0.08f}), metal);
        Object& tyre = part(leg, "Tyre" + std::to_string(i), glm::vec3(0.0f), wheelMesh, s.accentColor);
        hub(tyre, gear.wheelRadius, 0.2f, s);
        d.legs.push_back(&leg);
        d.wheels.push_back(&tyre);
    }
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
    bike.frontFork = d.fork;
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
    Drawn d = drawPlane(root, s, plane, 0.0f);
    for (Object* leg : d.legs) plane.wheels.emplace_back(leg);
    auto& spin = root.addComponent<PlanePropeller>();
    spin.rotor = d.rotor;
    spin.blur = d.blur;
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

float VehicleBuilder::modelLift(const VehicleSpec& spec) {
    // Stands on its drawn wheels; the bike draws its wheels at the root's height.
    return spec.kind == VehicleKind::Bike ? kBikeWheel : rideHeight(spec);
}

Object& VehicleBuilder::buildModel(Runtime&, const VehicleSpec& spec, Object& parent) {
    Object& m = parent.addChild(spec.name);
    const float lift = modelLift(spec);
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
