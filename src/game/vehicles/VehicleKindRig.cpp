/*
 * Fits a scene's controls, cameras and help text to the kind of vehicle that was selected, then
 * keeps them in step during the run. onStart works out the kind once and later calls rely on it,
 * so the vehicle must be selected before this starts. onFrame sets a plane's ceiling and follows
 * the bike rider, while onLateFrame widens the view of the follow cameras. onPhysicsStep brings
 * the vehicle to a halt when the run is over and releases it if the run goes on.
 */
#include "game/vehicles/VehicleKindRig.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/vehicles/BikeAnimation1.hpp"
#include "game/vehicles/BikeSwitch.hpp"
#include "game/vehicles/CameraMath.hpp"
#include "game/vehicles/SmoothFollow.hpp"
#include "game/vehicles/VehicleCameraController.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlaneCamera.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// Goes by the controller attached to the vehicle and not by a stored type; no vehicle, or one with
// none of these controllers, gives None.
VehicleKindRig::Kind VehicleKindRig::kindOf(const Object* v) {
    if (!v) return Kind::None;
    if (v->getComponent<CarPhysics>()) return Kind::Car;
    if (v->getComponent<BikePhysics>()) return Kind::Bike;
    if (v->getComponent<PlanePhysics>()) return Kind::Plane;
    return Kind::None;
}

namespace {
// Controls laid out before the vehicle existed name their operation only; the vehicle's
// controller takes them now.
void bindLoose(Object& panel, Component* target) {
    if (!target) return;
    std::vector<Button*> buttons;
    panel.getComponentsInChildren(buttons);
    for (Button* b : buttons)
        for (auto* list : {&b->onPress, &b->onRelease, &b->onClick})
            for (UiBinding& u : *list)
                if (!u.target && !u.op.empty()) u.target = target;
}
}  // namespace

void VehicleKindRig::onStart() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    kind = kindOf(v);
    // Any of these handles may be empty in a given scene, in which case there is nothing to show
    // or hide.
    auto show = [](Handle<Object>& h, bool on) {
        if (Object* o = h.get()) o->setActive(on);
    };
    show(carControls, kind == Kind::Car);
    show(bikeControls, kind == Kind::Bike);
    show(planeControls, kind == Kind::Plane);
    // The button goes with the controller that can switch views; with useSmoothFollow set it is
    // hidden, and the help text drops the camera key as well.
    show(cameraButton, kind == Kind::Car && !useSmoothFollow);

    if (Object* cam = cameraObject.get()) {
        if (auto* c = cam->getComponent<VehicleCameraController>()) c->setEnabled(kind == Kind::Car);
        // SmoothFollow stays on whatever is driven: its start-up belongs to the scene.
        if (auto* s = cam->getComponent<SmoothFollow>(); s && kind == Kind::Car) s->target = v;
        if (auto* b = cam->getComponent<BikeCamera>()) {
            b->setEnabled(kind == Kind::Bike);
            // v needs no null test here or below, because kindOf returns a kind other than None
            // only for an existing vehicle. The bike camera prefers the first child and falls back
            // to the root.
            if (kind == Kind::Bike) b->target = v->child(0) ? v->child(0) : v;
        }
        if (auto* p = cam->getComponent<PlaneCamera>()) {
            p->setEnabled(kind == Kind::Plane);
            if (kind == Kind::Plane) p->target = v;
        }
    }
    if (kind == Kind::Plane)
        if (Object* panel = planeControls.get()) bindLoose(*panel, v->getComponent<PlanePhysics>());
    if (kind == Kind::Bike) {
        rider = v->getComponent<BikeAnimation1>();
        if (Button* b = bikeResetButton.get()) {
            // The button reaches the rider through the operation's name, so this text must match
            // the name under which BikeAnimation1 registers it. It starts hidden, and onFrame
            // shows it while the rider's timer is not zero.
            if (BikeAnimation1* r = rider.get()) b->onClick.push_back({r, "ResetPlayerTime", {}});
            b->object().setActive(false);
        }
    }
    // Starting from the current count keeps the first frame from taking an old value for a try
    // just spent.
    lastTries = GamePlayScript::resetTries;
    if (Text* h = helpText.get()) h->text = helpFor(kind, !useSmoothFollow);
}

// Builds three lines, the last shared by all kinds. No vehicle gets the car's text, and cameraKey
// matters only there.
std::string VehicleKindRig::helpFor(Kind k, bool cameraKey) {
    const std::string tail = "Nitro: Space   Pause: Escape   Resume: Backspace";
    switch (k) {
        case Kind::Bike:
            return "Steer: Left/Right or A/D   Throttle: Up/W   Back: Down/S\n"
                   "Brake: X   Shift gear: Left Shift   Get on: Return\n" +
                   tail;
        case Kind::Plane:
            return "Throttle: Up/W   Brake: Down/S   Roll: Left/Right or A/D\n"
                   "Pitch up: Q   Pitch down: E\n" +
                   tail;
        case Kind::Car:
        case Kind::None:
            break;
    }
    return std::string("Steer: Left/Right or A/D   Drive: Up/Down or W/S\n") + "Flip: Return" +
           (cameraKey ? "   Camera: C" : "") + "\n" + tail;
}

void VehicleKindRig::onFrame() {
    // The level is built when its scene starts, maybe after this rig started.
    if (kind == Kind::Plane && !ceilingSet_)
        if (LevelInfo* info = LevelInfo::current(runtime())) {
            Object* v = VehicleManagerScript::SelectedVehhicle.get();
            if (PlanePhysics* p = v ? v->getComponent<PlanePhysics>() : nullptr) p->ceiling = info->ceiling;
            // Set as soon as a level is found, so the ceiling is written once and later changes to
            // it are not overwritten.
            ceilingSet_ = true;
        }
    BikeAnimation1* r = rider.get();
    if (!r) return;
    // A spent try that reset the vehicle to the checkpoint seats the rider there too.
    const int tries = GamePlayScript::resetTries;
    // Only a drop to zero or more counts: going from 3 to 2 seats the rider again, while 0 to -1
    // or a refill from 0 to 3 just updates the stored count.
    if (tries < lastTries && tries >= 0) r->ResetPlayerTime();
    lastTries = tries;
    if (Button* b = bikeResetButton.get()) b->object().setActive(r->timer != 0.0f);
}

void VehicleKindRig::onLateFrame() {
    Object* cam = cameraObject.get();
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!cam || !v) return;
    Camera* c = cam->getComponent<Camera>();
    if (!c || !c->isActiveAndEnabled()) return;
    // The chase controller of the ladders widens its own view; every other follow camera gets the
    // same nitro and speed widening here.
    // The speed is read only for a camera this widens.
    float speed = 0.0f;
    // Each branch gives up unless its own follow camera is active and has a target. For a car this
    // also keeps the view from being widened here while SmoothFollow is off and another controller
    // drives the camera.
    if (kind == Kind::Plane) {
        auto* follow = cam->getComponent<PlaneCamera>();
        if (!follow || !follow->isActiveAndEnabled() || !follow->target) return;
        auto* p = v->getComponent<PlanePhysics>();
        speed = p ? p->speed() : 0.0f;
    } else if (kind == Kind::Bike) {
        auto* follow = cam->getComponent<BikeCamera>();
        if (!follow || !follow->isActiveAndEnabled() || !follow->target) return;
        auto* b = v->getComponent<BikePhysics>();
        // Forward speed is negative in reverse, so its size is used and rolling backwards widens
        // the view too.
        speed = b ? std::abs(b->forwardSpeed()) : 0.0f;
    } else if (kind == Kind::Car) {
        auto* s = cam->getComponent<SmoothFollow>();
        if (!s || !s->isActiveAndEnabled() || !s->target) return;
        auto* rb = v->getComponent<Rigidbody>();
        speed = rb ? glm::length(rb->velocity()) : 0.0f;
    } else {
        return;
    }
    // The new angle is worked out from the current one, so this must run just once per frame for
    // each camera.
    c->fieldOfView = cammath::nitroFov(c->fieldOfView, VehicleNitro::isNitro, runtime().time().deltaTime,
                                       cammath::speedFov(speed), runtime().device().fieldOfView);
}

void VehicleKindRig::onPhysicsStep() {
    const bool over = pointScript::over;
    // held_ remembers the step before. When the run goes on again, over is false but held_ is
    // still true, which lets one last pass through to release the brakes before this returns early
    // again.
    if (!over && !held_) return;
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    // The controls write these only when pressed or released: while held they are overridden
    // every step, and let go once the run goes on again.
    if (BikePhysics* b = v ? v->getComponent<BikePhysics>() : nullptr) {
        // The releasing pass clears the brake but does not bring the throttle back; it stays at
        // zero until a control writes it.
        if (over) b->accelFwd = b->accelBack = 0.0f;
        b->brake = over;
    }
    if (PlanePhysics* p = v ? v->getComponent<PlanePhysics>() : nullptr) {
        if (over) p->throttle = 0.0f;
        p->brakes = over;
    }
    // Tyres alone would need far more road than there is; gravity keeps acting on the way down.
    Rigidbody* rb = v ? v->getComponent<Rigidbody>() : nullptr;
    if (over && rb && !rb->isKinematic()) {
        glm::vec3 vel = rb->velocity();
        const float flat = glm::length(glm::vec2(vel.x, vel.z));
        // Fixed on the first step of the stop from v * v / (2 * d), because working it out again
        // from the falling speed would weaken the braking on each step. At speed 40 with a
        // stopDistance of 20 it is 40; at speed 10 the formula gives 2.5, so the floor of 20
        // applies. The lower limit of 0.5 keeps the division away from zero.
        if (!held_) stopDecel_ = std::max(20.0f, flat * flat / (2.0f * std::max(stopDistance, 0.5f)));
        // A vehicle that is already standing has no direction to slow along, and dividing by its
        // speed would fail.
        if (flat > 1e-4f) {
            // Scales both flat parts alike so the heading of the motion is kept, and stops at zero
            // so it cannot turn backwards. With speed 40, a deceleration of 40 and a step of 0.02,
            // the factor is 39.2 / 40 = 0.98.
            const float keep = std::max(0.0f, flat - stopDecel_ * runtime().time().fixedDeltaTime) / flat;
            rb->setVelocity({vel.x * keep, vel.y, vel.z * keep});
        }
    }
    // Updated last, since the test for the first step of a stop above needs the old value.
    held_ = over;
}

}  // namespace ll

LL_REFLECT(VehicleKindRig) {
    // Whatever is set for kind is replaced in onStart. The working state, such as rider, lastTries
    // and held_, is not registered because the rig builds it as it runs.
    r.field("kind", &VehicleKindRig::kind, {"None", "Car", "Bike", "Plane"});
    r.field("useSmoothFollow", &VehicleKindRig::useSmoothFollow);
    r.field("cameraObject", &VehicleKindRig::cameraObject);
    r.field("carControls", &VehicleKindRig::carControls);
    r.field("bikeControls", &VehicleKindRig::bikeControls);
    r.field("planeControls", &VehicleKindRig::planeControls);
    r.field("cameraButton", &VehicleKindRig::cameraButton);
    r.field("helpText", &VehicleKindRig::helpText);
    r.field("stopDistance", &VehicleKindRig::stopDistance);
}
