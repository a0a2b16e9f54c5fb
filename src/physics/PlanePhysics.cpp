/*
 * Flies the plane as a raycast vehicle with arcade aerodynamics laid over it. Control input is
 * clamped and stored; onPhysicsStep creates the rig once the Rigidbody is simulated, then sets
 * steering and brakes on the wheels. The rig calls assist back in its substeps, where gravity,
 * thrust, drag, lift and turning are applied as direct velocity changes. onFrame only reads the
 * rig, to move the drawn gear.
 */
#include "physics/PlanePhysics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
}

void PlanePhysics::SetThrottle(float v) {
    throttle = std::clamp(v, 0.0f, 1.0f);
}
void PlanePhysics::SetPitch(float v) {
    pitch = std::clamp(v, -1.0f, 1.0f);
}
void PlanePhysics::SetRoll(float v) {
    roll = std::clamp(v, -1.0f, 1.0f);
}
void PlanePhysics::SetBrake(bool on) {
    brakes = on;
}

float PlanePhysics::speed() const {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    return rb ? glm::length(rb->velocity()) : 0.0f;
}

bool PlanePhysics::grounded() const {
    return rig_ && rig_->contacts() > 0;
}

namespace {
constexpr float kGearRest = 0.3f;
}

// Returns true once a rig exists. While the body is missing or not yet simulated it fails, and
// onPhysicsStep tries again at its next call.
bool PlanePhysics::ensureRig() {
    if (rig_) return true;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->simulated()) return false;
    VehicleRig::Tuning t;
    t.restLength = kGearRest;
    t.maxTravel = kGearRest;
    t.stiffness = 80.0f;
    // Both rates scale with the root of stiffness: 80 gives about 4.5 compressing and 7.2
    // extending, so the gear rebounds under stronger damping.
    t.dampingCompression = 0.5f * std::sqrt(t.stiffness);
    t.dampingRelaxation = 0.8f * std::sqrt(t.stiffness);
    t.frictionSlip = 1.2f;
    t.rollInfluence = 0.05f;
    t.maxSuspensionForce = std::max(rb->mass, 1.0f) * 1000.0f;
    float x = mainWheelTrack * 0.5f;
    // Index order matters: onPhysicsStep steers wheel 0, the nose wheel, and onFrame pairs each
    // index with the same entry of wheels.
    std::vector<VehicleRig::Wheel> w = {{{0, wheelHeight, noseWheelZ}, wheelRadius, true},
                                        {{-x, wheelHeight, mainWheelZ}, wheelRadius, false},
                                        {{x, wheelHeight, mainWheelZ}, wheelRadius, false}};
    rig_.rig = VehicleRig::create(*rb, t, w, [this](VehicleRig& r, float h) { assist(r, h); });
    return static_cast<bool>(rig_);
}

void PlanePhysics::assist(VehicleRig& rig, float h) {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    const float g = BulletPhysics::kGravity;
    if (!rb || rb->useGravity) rig.addVelocity(-kUp * (g * h));
    // Read once, after gravity; the terms below work from this snapshot and do not see each
    // other's changes.
    glm::vec3 v = rig.velocity();
    glm::vec3 f = rig.forward(), u = rig.up(), r = rig.right();
    float vf = glm::dot(v, f);
    float s = glm::length(v);
    bool ground = rig.contacts() > 0;

    rig.addVelocity(f * (throttle * thrust * h));
    // Quadratic drag equals full thrust at maxSpeed. With 14 and 60, flying at 30 gives 14 * 900 /
    // 3600 = 3.5, a quarter of it.
    float dragK = thrust / (maxSpeed * maxSpeed);
    rig.addVelocity(-v * (s * dragK * h));

    // Lift grows with the square of airspeed and with the angle of attack.
    float q = std::max(vf, 0.0f) / takeoffSpeed;
    float aoa = std::atan2(-glm::dot(v, u), std::max(vf, 1.0f));
    // Decides the lift while a wheel touches the ground: at takeoffSpeed a coefficient of 1
    // balances gravity, reached at 0.0625 rad, about 3.6 degrees.
    float cl = std::clamp(0.75f + 4.0f * aoa, -0.5f, 1.6f);
    float lift = g * q * q * cl;
    const float height = rb ? rb->position().y : 0.0f;
    const float above = height - ceiling;
    if (!ground) {
        // The wing carries the weight and turns the path onto the nose, within what the
        // airspeed allows: slow, it stalls and sinks.
        const float hold = g * glm::dot(kUp, u) - glm::dot(v, u) * std::min(pathFollow, 1.0f / h);
        // hold cancels gravity along the plane's up axis and removes the velocity along it,
        // limited by 1 / h so one substep cannot overshoot. At half of takeoffSpeed q * q is 0.25,
        // so the upper bound is 0.4 g, too little to stay up.
        lift = std::clamp(hold, -0.5f * g * q * q, 1.6f * g * q * q);
    }
    // Only positive lift fades: 5 units over the ceiling with a band of 10 leaves half of it.
    if (above > 0.0f && lift > 0.0f)
        lift *= std::clamp(1.0f - above / std::max(ceilingBand, 0.1f), 0.0f, 1.0f);
    rig.addVelocity(u * (lift * h));
    // Over the ceiling the climb is taken away too, so the plane turns back within a few units.
    if (above > 0.0f && v.y > 0.0f) rig.addVelocity(-kUp * (v.y * std::min(1.0f, 3.0f * h)));
    // The airframe does not slide sideways; the nose turns into the flight path.
    float authority = std::clamp(vf / takeoffSpeed, 0.0f, 1.2f);
    if (!ground) rig.addVelocity(-r * (glm::dot(v, r) * std::min(1.0f, 2.0f * h * authority)));

    glm::vec3 w = rig.angularVelocity();
    float wantPitch = 0.0f, wantRoll = 0.0f, wantYaw = 0.0f;
    bool canRotate = !ground || vf > 0.6f * takeoffSpeed;
    // Above the ceiling the nose may not rise; released, or up there, it eases to its level.
    const float pitchIn = above > 0.0f ? std::min(pitch, 0.0f) : pitch;
    if (canRotate) wantPitch = -pitchIn * pitchRate * std::min(authority, 1.0f);
    if (!ground && std::abs(pitchIn) < 0.05f) {
        const float nose = std::asin(std::clamp(glm::dot(f, kUp), -1.0f, 1.0f));
        const float level = above > 0.0f ? -glm::radians(ceilingDive) : 0.0f;
        wantPitch = noseLevelRate * (nose - level);
    }
    if (!ground) {
        float bank = std::atan2(-glm::dot(r, kUp), glm::dot(u, kUp));  // right wing down is positive
        float limit = glm::radians(maxBank);
        // Rolling out of a bank is permitted at any angle, rolling further only below maxBank: at
        // 65 degrees right with a limit of 60, right input gives 0 while left input still works.
        if (std::abs(roll) > 0.05f)
            wantRoll = roll * bank < 0.0f || std::abs(bank) < limit
                           ? -roll * rollRate * std::min(authority, 1.0f)
                           : 0.0f;
        else
            wantRoll = 0.8f * bank;  // wings level themselves
        // The nose follows the flight path, and a bank turns it as in a coordinated turn.
        if (s > 1.0f) wantYaw = 2.0f * glm::dot(v / s, r);
        // Turn rate is g * tan(bank) / speed, so 45 degrees gives g / s before the upright factor.
        // The clamp keeps tan bounded for a maxBank under 90, and the floor of 10 limits the rate
        // of a slow plane.
        wantYaw += g * std::tan(std::clamp(bank, -limit, limit)) / std::max(s, 10.0f) * glm::dot(u, kUp);
        float k = std::min(1.0f, 5.0f * h);
        rig.addAngularVelocity(r * ((wantPitch - glm::dot(w, r)) * k));
        rig.addAngularVelocity(f * ((wantRoll - glm::dot(w, f)) * k));
        rig.addAngularVelocity(u * ((wantYaw - glm::dot(w, u)) * k));
    } else if (canRotate) {
        rig.addAngularVelocity(r * ((wantPitch - glm::dot(w, r)) * std::min(1.0f, 5.0f * h)));
    }
}

void PlanePhysics::onPhysicsStep() {
    if (!ensureRig()) return;
    VehicleRig& rig = *rig_.rig;
    float fast = std::clamp(speed() / takeoffSpeed, 0.0f, 1.0f);
    // Full angle at standstill, 30% at takeoffSpeed: 25 degrees shrink to 7.5.
    rig.setSteer(0, glm::radians(groundSteerAngle) * roll * (1.0f - 0.7f * fast));
    float brakeDecel = brakes ? 8.0f : (throttle < 0.05f ? 0.5f : 0.0f);
    for (int i = 0; i < rig.wheelCount(); ++i) {
        rig.setEngineForce(i, 0.0f);
        // Three wheels take a third each, so together they brake at brakeDecel; the last argument
        // is 1 because the split is already made.
        rig.setBrake(i, brakeDecel / 3.0f, 1);
    }
}

void PlanePhysics::onFrame() {
    if (!rig_) return;
    // Rest positions must be taken before a leg is first moved, since the offsets are added to
    // them; an empty handle gets a zero entry to keep indices aligned.
    if (wheelRest_.size() != wheels.size()) {
        wheelRest_.clear();
        for (auto& h : wheels) wheelRest_.push_back(h.get() ? h.get()->localPosition() : glm::vec3(0.0f));
    }
    const VehicleRig& rig = *rig_.rig;
    for (size_t i = 0; i < wheels.size() && static_cast<int>(i) < rig.wheelCount(); ++i)
        if (Object* w = wheels[i].get()) {
            const int k = static_cast<int>(i);
            // The legs are built at full reach; the springs push them up as the ground takes the weight.
            const float up = rig.contact(k) ? kGearRest * rig.compression(k) : 0.0f;
            w->setLocalPosition(wheelRest_[i] + glm::vec3(0.0f, up, 0.0f));
            w->setLocalRotation(glm::angleAxis(rig.steer(k), kUp));
        }
}

}  // namespace ll

LL_REFLECT(PlanePhysics) {
    r.field("throttle", &PlanePhysics::throttle);
    r.field("pitch", &PlanePhysics::pitch);
    r.field("roll", &PlanePhysics::roll);
    r.field("brakes", &PlanePhysics::brakes);
    r.field("ceiling", &PlanePhysics::ceiling);
    r.field("wheels", &PlanePhysics::wheels);
    r.op("SetThrottle", &PlanePhysics::SetThrottle);
    r.op("SetPitch", &PlanePhysics::SetPitch);
    r.op("SetRoll", &PlanePhysics::SetRoll);
    r.op("SetBrake", &PlanePhysics::SetBrake);
}
