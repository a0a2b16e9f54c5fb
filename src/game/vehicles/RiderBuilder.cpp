/*
 * Adds the game-side parts to a vehicle that already has its physics component. For a bike it
 * works out a seat point and a bar point in the seat object's space, then hangs the rider, IK pins
 * and dashboard from them and hands the objects to BikeAnimation1 and MeterScript. For a plane it
 * sorts the existing children by name into tyres and fans for AirplaneController, and adds a
 * propeller if no fan turns up.
 */
#include "game/vehicles/RiderBuilder.hpp"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/mesh/Animator.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "game/vehicles/AirplaneController.hpp"
#include "game/vehicles/BikeAnimation1.hpp"
#include "game/vehicles/MeterScript.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CapsuleCollider.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
const glm::vec4 kSuit{0.85f, 0.12f, 0.1f, 1.0f};
const glm::vec4 kDark{0.12f, 0.12f, 0.14f, 1.0f};
const glm::vec4 kSkin{0.93f, 0.76f, 0.6f, 1.0f};

// Returns the joint, not the drawn box, so limbs chained onto it pivot at pos. A meshSize with x
// of 0 gives a bare joint.
Object& part(Object& parent, const std::string& name, glm::vec3 pos, glm::vec3 meshSize, glm::vec3 meshCenter,
             glm::vec4 color) {
    Object& o = parent.addChild(name);
    o.setLocalPosition(pos);
    if (meshSize.x > 0.0f) {
        // The drawn piece hangs below its joint, so it is a child of its own.
        Object& look = o.addChild(name + "Mesh");
        look.setLocalPosition(meshCenter);
        auto& mr = look.addComponent<MeshRenderer>();
        mr.mesh = MeshBuilder::box(meshSize);
        mr.color = color;
    }
    return o;
}

// Depth first, with o itself as the first entry.
void collect(Object& o, std::vector<Object*>& out) {
    out.push_back(&o);
    for (auto& ch : o.children()) collect(*ch, out);
}

// Matches substrings of the lower-cased name, so the words must be given in lower case: "prop"
// finds "Propeller".
bool named(const Object& o, std::initializer_list<const char*> words) {
    std::string n = o.name;
    // tolower is undefined for negative char values, hence the cast to unsigned char.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words)
        if (n.find(w) != std::string::npos) return true;
    return false;
}

// The rider's seated half-size: the body sits on the seat point, hands on the bars ahead.
Object& buildRider(Object& seat, glm::vec3 at) {
    Object& rider = seat.addChild("Rider");
    rider.setLocalPosition(at);
    Object& hips = part(rider, "Hips", {0, 0, 0}, {0.34f, 0.16f, 0.26f}, {0, 0.05f, 0}, kDark);
    Object& torso = part(hips, "Torso", {0, 0.1f, 0}, {0.36f, 0.5f, 0.22f}, {0, 0.25f, 0}, kSuit);
    torso.setLocalEuler({20.0f, 0.0f, 0.0f});  // a rider leans toward the bars
    part(torso, "Head", {0, 0.6f, 0.02f}, {0.24f, 0.26f, 0.26f}, {0, 0.12f, 0}, kSkin);
    for (int side = -1; side <= 1; side += 2) {
        const std::string s = side < 0 ? "Left" : "Right";
        const float x = 0.22f * static_cast<float>(side);
        // Each arm piece is placed relative to the joint before it, so turning the upper arm
        // carries the forearm and hand along.
        Object& upper =
            part(torso, s + "UpperArm", {x, 0.48f, 0.0f}, {0.1f, 0.1f, 0.34f}, {0, -0.06f, 0.17f}, kSuit);
        Object& fore =
            part(upper, s + "Forearm", {0, -0.12f, 0.32f}, {0.09f, 0.09f, 0.34f}, {0, -0.04f, 0.17f}, kSuit);
        part(fore, s + "Hand", {0, -0.08f, 0.32f}, {0.08f, 0.08f, 0.1f}, {0, 0, 0.03f}, kDark);
        Object& thigh = part(rider, s + "Thigh", {0.12f * static_cast<float>(side), 0.0f, 0.0f},
                             {0.14f, 0.14f, 0.42f}, {0, 0, 0.2f}, kDark);
        Object& shin = part(thigh, s + "Shin", {0, 0.0f, 0.4f}, {0.12f, 0.42f, 0.12f}, {0, -0.2f, 0}, kDark);
        part(shin, s + "Foot", {0, -0.42f, 0.0f}, {0.1f, 0.08f, 0.22f}, {0, 0, 0.06f}, kDark);
    }

    auto& anim = rider.addComponent<Animator>();
    // Lean with the steering, tuck down with speed, rise off the seat in the air.
    anim.drives.push_back({"Hips", "right", 1.0f, false, {0.0f, 0.0f, -25.0f}});
    anim.drives.push_back({"Torso", "speed", 60.0f, true, {30.0f, 0.0f, 0.0f}});
    // The head tips back 20 degrees against the torso's 30 over the same speed range, so it stays
    // closer to level as the rider tucks.
    anim.drives.push_back({"Head", "speed", 60.0f, true, {-20.0f, 0.0f, 0.0f}});
    anim.drives.push_back({"Torso", "grounded", 1.0f, false, {-12.0f, 0.0f, 0.0f}});
    // The torso hangs from the hips, so this adds to their lean: 25 and 10 degrees make 35 at full
    // steer.
    anim.drives.push_back({"Torso", "right", 1.0f, false, {0.0f, 0.0f, -10.0f}});

    // The ragdoll: one body for the rider's root, capsules on the trunk and legs.
    auto& rb = rider.addComponent<Rigidbody>();
    rb.mass = 70.0f;
    // Kinematic, so the seat carries the rider and forces do not move the body.
    rb.setKinematic(true);
    auto& trunk = torso.addComponent<CapsuleCollider>();
    trunk.radius = 0.2f;
    trunk.height = 0.9f;
    trunk.center = {0, 0.3f, 0};
    // These names must stay the same as those the limb loop above gives the thighs.
    for (const char* leg : {"LeftThigh", "RightThigh"}) {
        Object* t = rider.findChild(leg);
        auto& c = t->addComponent<CapsuleCollider>();
        c.radius = 0.08f;
        c.height = 0.5f;
        c.axis = 2;
        // Same centre as the drawn thigh, which runs 0.42 along z from near the hip.
        c.center = {0, 0, 0.2f};
    }
    return rider;
}
}  // namespace

// Needs BikePhysics on the bike, and MainBody set if the rider is to lean with the body; without
// BikePhysics nothing is added, and without MainBody the bike itself serves as the seat.
void RiderBuilder::equipBike(Object& bike) {
    auto* physics = bike.getComponent<BikePhysics>();
    if (!physics) return;
    Object* seat = physics->bikeSetting.MainBody.get();
    if (!seat) seat = &bike;

    // Where the bike is: its box collider, and the seat and bars of the drawn body when it has them.
    glm::vec3 half{0.25f, 0.3f, 0.9f}, centre{0.0f, 0.15f, 0.0f};
    if (auto* box = bike.getComponent<BoxCollider>()) {
        half = box->size * 0.5f;
        centre = box->center;
    }
    // The collider's centre is in the bike's space but the rider is placed in the seat's, so the
    // seat's offset is taken off. This holds for a seat that is a direct, unrotated child of the
    // bike.
    const glm::vec3 toSeat = seat == &bike ? glm::vec3(0.0f) : seat->localPosition();
    // With the default box and no seat offset this gives y 0.15 + 0.3 + 0.1 = 0.55 and z -0.27,
    // just above the box and behind its middle.
    glm::vec3 seatLocal = centre + glm::vec3(0.0f, half.y + 0.1f, -0.3f * half.z) - toSeat;
    // A drawn seat overrides the estimate. VehicleBuilder's seat at y 1.2, z -0.3 puts the rider
    // at y 1.26, z -0.2.
    if (Object* s = seat->findChild("Seat")) seatLocal = s->localPosition() + glm::vec3(0.0f, 0.06f, 0.1f);
    glm::vec3 bars = seatLocal + glm::vec3(0.0f, 0.2f, 0.8f);
    if (Object* b = seat->findChild("Bars")) bars = b->localPosition();
    Object& rider = buildRider(*seat, seatLocal);

    // Pin points on the bars and pegs, where the pose already puts hands and feet.
    auto pin = [&](const std::string& name, glm::vec3 offset) -> Object& {
        Object& p = seat->addChild(name);
        // Pins are children of the seat, not of the rider, so they lean with the bike but stay put
        // when the animator moves the rider's joints.
        p.setLocalPosition(seatLocal + offset);
        return p;
    };
    auto& anim1 = bike.addComponent<BikeAnimation1>();
    anim1.ikActive = true;
    // Pin offsets count from the rider's seat point, so the bar position is made relative to it.
    const glm::vec3 grip = bars - seatLocal;
    anim1.IKPoints.leftHand = &pin("IKLeftHand", grip + glm::vec3(-0.26f, 0.03f, 0.0f));
    anim1.IKPoints.rightHand = &pin("IKRightHand", grip + glm::vec3(0.26f, 0.03f, 0.0f));
    // Close to the posed feet, which thigh and shin leave at x 0.12 either side, y -0.42, z 0.4.
    anim1.IKPoints.leftFoot = &pin("IKLeftFoot", {-0.18f, -0.42f, 0.3f});
    anim1.IKPoints.rightFoot = &pin("IKRightFoot", {0.18f, -0.42f, 0.3f});
    anim1.myBike = &bike;
    anim1.player = &rider;
    Object& probe = bike.addChild("CrashProbe");
    // Sits 0.05 ahead of the collider's front face: z 0.95 with the default box.
    probe.setLocalPosition(centre + glm::vec3(0.0f, 0.0f, half.z + 0.05f));
    anim1.eventPoint = &probe;
    auto& sound = bike.addComponent<AudioSource>();
    sound.clip = "crash";
    anim1.crashSound = &sound;

    // Dashboard between the bars, facing the rider.
    Object& dash = seat->addChild("Dashboard");
    dash.setLocalPosition(bars + glm::vec3(0.0f, 0.12f, -0.04f));
    // The half turn about y also flips x, so the dashboard's +x lies on the bike's -x side.
    dash.setLocalEuler({-26.0f, 180.0f, 0.0f});
    auto& meter = dash.addComponent<MeterScript>();
    Object& speedText = dash.addChild("SpeedText");
    speedText.setLocalPosition({0.06f, 0.0f, 0.0f});
    auto& st = speedText.addComponent<Text3D>();
    st.text = std::string("0");  // a literal assigned to a string trips gcc 12's false -Wrestrict
    st.characterSize = 0.05f;
    Object& gearText = dash.addChild("GearText");
    gearText.setLocalPosition({-0.08f, 0.0f, 0.0f});
    auto& gt = gearText.addComponent<Text3D>();
    gt.text = std::string("N");
    gt.characterSize = 0.05f;
    Object& needle = dash.addChild("Needle");
    Object& needleLook = needle.addChild("NeedleMesh");
    // Half the needle's 0.08 length, so its lower end rests on the pivot and turning the parent
    // swings it like a dial hand.
    needleLook.setLocalPosition({0.0f, 0.04f, 0.0f});
    auto& nm = needleLook.addComponent<MeshRenderer>();
    nm.mesh = MeshBuilder::box({0.008f, 0.08f, 0.004f});
    nm.color = {1.0f, 0.3f, 0.0f, 1.0f};
    meter.BikeUI.tachometerNeedle = &needle;
    meter.BikeUI.speedText = &st;
    meter.BikeUI.GearText = &gt;
}

void RiderBuilder::equipPlane(Object& plane) {
    if (!plane.getComponent<PlanePhysics>()) return;
    auto& ctl = plane.addComponent<AirplaneController>();
    std::vector<Object*> all;
    collect(plane, all);
    for (Object* o : all) {
        // The plane's own name is skipped, or a match there would list the whole aircraft as a
        // tyre or fan.
        if (o == &plane) continue;
        // Tyre words are tested first, so a name matching both lists counts as a tyre. On
        // VehicleBuilder's plane this picks Tyre0 to Tyre2 and the Propeller hub, but not the
        // Rotor inside it, which PlanePropeller turns.
        if (named(*o, {"wheel", "tyre", "tire"}))
            ctl.tyres.emplace_back(o);
        else if (named(*o, {"prop", "fan"}))
            ctl.fans.emplace_back(o);
    }
    // The fallback blade goes just ahead of the nose, at z 2.55 with the default box, so the
    // controller has at least one fan.
    if (ctl.fans.empty()) {
        glm::vec3 half{1.0f, 0.6f, 2.5f}, centre{0.0f, 0.6f, 0.0f};
        if (auto* box = plane.getComponent<BoxCollider>()) {
            half = box->size * 0.5f;
            centre = box->center;
        }
        Object& fan = plane.addChild("Propeller");
        fan.setLocalPosition(centre + glm::vec3(0.0f, 0.0f, half.z + 0.05f));
        auto& mr = fan.addComponent<MeshRenderer>();
        mr.mesh = MeshBuilder::box({1.6f, 0.12f, 0.04f});
        mr.color = kDark;
        ctl.fans.emplace_back(&fan);
    }
}

}  // namespace ll
