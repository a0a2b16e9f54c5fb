#include "physics/CarPhysics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

float moveTowards(float v, float target, float maxDelta) {
    if (std::abs(target - v) <= maxDelta) return target;
    return v + (target > v ? maxDelta : -maxDelta);
}
}  // namespace

float CarPhysics::speed() const {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb) return 0.0f;
    return glm::dot(rb->velocity(), rb->rotation() * glm::vec3(0, 0, 1));
}

int CarPhysics::groundedWheels() const {
    return rig_ ? rig_->contacts() : 0;
}

bool CarPhysics::ensureRig() {
    if (rig_) return true;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->simulated()) return false;
    VehicleRig::Tuning t;
    t.restLength = suspensionRestLength;
    t.maxTravel = suspensionRestLength;
    t.stiffness = suspensionStiffness;
    float root = std::sqrt(std::max(suspensionStiffness, 1.0f));
    t.dampingCompression = suspensionDamping * root;
    t.dampingRelaxation = std::min(1.0f, suspensionDamping + 0.3f) * root;
    t.frictionSlip = frictionSlip;
    t.rollInfluence = rollInfluence;
    t.maxSuspensionForce = std::max(rb->mass, 1.0f) * 1000.0f;
    float x = trackWidth * 0.5f, z = wheelBase * 0.5f;
    std::vector<VehicleRig::Wheel> w = {{{-x, wheelHeight, z}, wheelRadius, true},
                                        {{x, wheelHeight, z}, wheelRadius, true},
                                        {{-x, wheelHeight, -z}, wheelRadius, false},
                                        {{x, wheelHeight, -z}, wheelRadius, false}};
    rig_.rig = VehicleRig::create(*rb, t, w, [this](VehicleRig& r, float h) { assist(r, h); });
    return static_cast<bool>(rig_);
}

void CarPhysics::assist(VehicleRig& rig, float h) {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    int n = rig.contacts();
    airTime_ = n == 0 ? airTime_ + h : 0.0f;
    glm::vec3 g = -kUp * BulletPhysics::kGravity;
    float load = 0.0f;
    for (int i = 0; i < rig.wheelCount(); ++i) load += rig.suspensionForce(i);
    load /= std::max(rig.mass(), 1.0f) * BulletPhysics::kGravity;
    load_ += (load - load_) * std::min(1.0f, 10.0f * h);
    roadUp_ = 1.0f;
    if (n >= 2) {
        glm::vec3 avg(0.0f);
        for (int i = 0; i < rig.wheelCount(); ++i)
            if (rig.contact(i)) avg += rig.contactNormal(i);
        avg = glm::normalize(avg);
        roadUp_ = glm::dot(avg, kUp);
        // On walls and loops gravity pulls onto the road, so slow cars do not drop off.
        if (glm::dot(avg, kUp) < std::cos(glm::radians(stickAngle))) g = -avg * BulletPhysics::kGravity;
    }
    if (!rb || rb->useGravity) rig.addVelocity(g * h);
    glm::vec3 w = rig.angularVelocity();
    if (n >= 1) {
        glm::vec3 v = rig.velocity();
        rig.addVelocity(-rig.up() * (downforce * glm::dot(v, v) * h));
        glm::vec3 f = rig.forward();
        rig.addAngularVelocity(-f * (glm::dot(w, f) * std::min(1.0f, rollDamping * h)));
        // Pressed hard into a curved road (a loop, a kicker) the tyres let the body yaw: a long
        // body's inertia and a loop's twist turn it off its lane into the rails. There the car
        // turns only as its front wheels point, so the yaw rate is held to theirs.
        const float held = std::max(1.0f - steerShare(), std::clamp(load_ - 1.5f, 0.0f, 1.0f));
        if (held > 0.0f) {
            const glm::vec3 u = rig.up();
            const float want = glm::dot(v, f) * std::tan(wheelAngle_) / std::max(wheelBase, 0.5f);
            rig.addAngularVelocity(u * ((want - glm::dot(w, u)) * std::min(1.0f, loadYawHold * h) * held));
        }
    } else if (airTime_ > 0.25f) {
        glm::vec3 up = rig.up();
        rig.addAngularVelocity(glm::cross(up, kUp) * (airAssist * h));
        glm::vec3 tilt = w - kUp * glm::dot(w, kUp);
        rig.addAngularVelocity(-tilt * std::min(1.0f, 1.5f * h));
    }
}

float CarPhysics::steerShare() const {
    const float lo = std::cos(glm::radians(stickAngle + 10.0f)),
                hi = std::cos(glm::radians(stickAngle - 10.0f));
    return std::clamp((roadUp_ - lo) / (hi - lo), 0.0f, 1.0f);
}

void CarPhysics::onPhysicsStep() {
    if (!ensureRig()) return;
    VehicleRig& rig = *rig_.rig;
    float dt = runtime().time().fixedDeltaTime;
    float steer = std::clamp(steerInput, -1.0f, 1.0f);
    float throttle = std::clamp(throttleInput, -1.0f, 1.0f);
    float brake = std::clamp(brakeInput, 0.0f, 1.0f);
    float handbrake = std::clamp(handbrakeInput, 0.0f, 1.0f);
    float v = speed();

    steer_ = moveTowards(steer_, steer, steerRate * dt);
    float fast = std::clamp(std::abs(v) / std::max(topSpeed, 1.0f), 0.0f, 1.0f);
    float angle = glm::radians(maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * fast) * steer_;
    // In a loop the road carries many times the car's weight, so the tyres turn any steering into
    // a hard swerve off the side. The loop's own shape steers the car; the wheel fades to
    // steepSteer between 10 degrees below and above stickAngle.
    angle *= steepSteer + (1.0f - steepSteer) * steerShare();
    // Pressed into the road the tyres grip by as much more; keep the turn what it is on the flat.
    angle /= std::max(load_, 1.0f);

    float drive = 0.0f;
    if (throttle > 0.0f && v < topSpeed) {
        // Fade out over the last tenth so the limit does not chatter.
        drive = throttle * engineForce * std::clamp((topSpeed - v) / (0.1f * topSpeed), 0.0f, 1.0f);
    } else if (throttle < 0.0f && v > -reverseSpeed) {
        drive = throttle * engineForce * 0.6f *
                std::clamp((v + reverseSpeed) / (0.1f * reverseSpeed), 0.0f, 1.0f);
    }
    bool braking = brake > 0.01f;
    if (braking) drive = 0.0f;
    wheelAngle_ = angle;
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2;
        rig.setSteer(i, front ? angle : 0.0f);
        rig.setEngineForce(i, drive * 0.25f);
        float share = braking ? brakeDecel * brake * 0.25f : 0.0f;
        if (!front) share += handbrakeDecel * handbrake * 0.5f;
        if (std::abs(drive) < 1.0f && !braking) share += coastDecel * 0.25f;
        // Bullet brakes only wheels without engine force.
        if (!front && handbrake > 0.01f) rig.setEngineForce(i, 0.0f);
        rig.setBrake(i, share, 1);
        rig.setFrictionSlip(i, front ? frictionSlip : frictionSlip * (1.0f - 0.45f * handbrake));
    }
}

void CarPhysics::resetVehicle() {
    steerInput = throttleInput = brakeInput = handbrakeInput = 0.0f;
    steer_ = 0.0f;
    airTime_ = 0.0f;
    roadUp_ = 1.0f;
    load_ = 1.0f;
    wheelAngle_ = 0.0f;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb) return;
    glm::vec3 pos = rb->position();
    glm::vec3 f = rb->rotation() * glm::vec3(0, 0, 1);
    if (glm::length(glm::vec2(f.x, f.z)) < 1e-3f) f = rb->rotation() * glm::vec3(0, 1, 0) * -1.0f;
    glm::quat level = glm::angleAxis(std::atan2(f.x, f.z), kUp);
    // Wheels just touching the ground below, when there is ground near.
    RayHit hit;
    if (Physics::raycast(runtime(), pos + kUp * 2.0f, -kUp, 8.0f, hit, &object()))
        pos.y = hit.point.y + suspensionRestLength + wheelRadius - wheelHeight + 0.05f;
    rb->teleport(pos, level);
    if (rig_) rig_->resetSuspension();
}

void CarPhysics::onFrame() {
    if (!rig_) return;
    VehicleRig& rig = *rig_.rig;
    float x = trackWidth * 0.5f, z = wheelBase * 0.5f;
    const glm::vec3 mounts[4] = {
        {-x, wheelHeight, z}, {x, wheelHeight, z}, {-x, wheelHeight, -z}, {x, wheelHeight, -z}};
    for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
        Object* w = wheels[i].get();
        if (!w) continue;
        int k = static_cast<int>(i);
        float drop = suspensionRestLength * (1.0f - rig.compression(k));
        if (!rig.contact(k)) drop = suspensionRestLength;
        w->setLocalPosition(mounts[i] - glm::vec3(0, drop, 0));
        // The rear wheels never steer: their roll alone, without a turn by nothing.
        const glm::quat roll = glm::angleAxis(rig.rotation(k), glm::vec3(1, 0, 0));
        const float steer = rig.steer(k);
        w->setLocalRotation(steer == 0.0f ? roll : glm::angleAxis(steer, kUp) * roll);
    }
}

}  // namespace ll

LL_REFLECT(CarPhysics) {
    r.field("steerInput", &CarPhysics::steerInput);
    r.field("throttleInput", &CarPhysics::throttleInput);
    r.field("brakeInput", &CarPhysics::brakeInput);
    r.field("handbrakeInput", &CarPhysics::handbrakeInput);
    r.field("engineForce", &CarPhysics::engineForce);
    r.field("topSpeed", &CarPhysics::topSpeed);
    r.field("reverseSpeed", &CarPhysics::reverseSpeed);
    r.field("brakeDecel", &CarPhysics::brakeDecel);
    r.field("maxSteerAngle", &CarPhysics::maxSteerAngle);
    r.field("steepSteer", &CarPhysics::steepSteer);
    r.field("wheels", &CarPhysics::wheels);
    r.op("resetVehicle", &CarPhysics::resetVehicle);
}
