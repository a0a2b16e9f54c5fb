#include "physics/BikePhysics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kKmh = 3.6f;
constexpr float kYawHold = 8.0f;      // 1/s, yaw damping on steep roads
constexpr float kSlopeAngle = 15.0f;  // roads tilted more than this, degrees, are the balance's "up"

float moveTowards(float v, float target, float maxDelta) {
    if (std::abs(target - v) <= maxDelta) return target;
    return v + (target > v ? maxDelta : -maxDelta);
}

// Tilt of the body about its forward axis away from upright (ref, the world's up or the road's
// normal in a loop), radians.
float rollAngle(glm::vec3 up, glm::vec3 f, glm::vec3 ref = kUp) {
    glm::vec3 upright = ref - f * glm::dot(ref, f);
    if (glm::length(upright) < 1e-4f) return 0.0f;
    upright = glm::normalize(upright);
    return std::atan2(glm::dot(glm::cross(upright, up), f), glm::dot(upright, up));
}
}  // namespace

float BikePhysics::forwardSpeed() const {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb) return 0.0f;
    return glm::dot(rb->velocity(), rb->rotation() * glm::vec3(0, 0, 1));
}

bool BikePhysics::ensureRig() {
    if (rig_) return true;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->simulated()) return false;
    const BikeSetting& s = bikeSetting;
    VehicleRig::Tuning t;
    t.restLength = s.suspensionRestLength;
    t.maxTravel = s.suspensionRestLength;
    t.stiffness = s.suspensionStiffness;
    float root = std::sqrt(std::max(s.suspensionStiffness, 1.0f));
    t.dampingCompression = 0.5f * root;
    t.dampingRelaxation = 0.8f * root;
    t.frictionSlip = 1.6f;
    t.rollInfluence = 0.0f;  // side grip must not tip the bike; the assist owns roll
    t.maxSuspensionForce = std::max(rb->mass, 1.0f) * 1000.0f;
    float z = s.wheelBase * 0.5f;
    std::vector<VehicleRig::Wheel> w = {{{0, s.wheelHeight, z}, s.wheelRadius, true},
                                        {{0, s.wheelHeight, -z}, s.wheelRadius, false}};
    rig_.rig = VehicleRig::create(*rb, t, w, [this](VehicleRig& r, float h) { assist(r, h); });
    return static_cast<bool>(rig_);
}

void BikePhysics::assist(VehicleRig& rig, float h) {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    int n = rig.contacts();
    const BikeSetting& s = bikeSetting;
    float load = 0.0f;
    glm::vec3 avg(0.0f);
    for (int i = 0; i < rig.wheelCount(); ++i) {
        load += rig.suspensionForce(i);
        if (rig.contact(i)) avg += rig.contactNormal(i);
    }
    load_ +=
        (load / (std::max(rig.mass(), 1.0f) * BulletPhysics::kGravity) - load_) * std::min(1.0f, 10.0f * h);
    // In loops and on walls the road is "up": gravity pulls onto it and the balance holds the
    // bike square to it, so riding upside down is not a fall.
    // On any real slope the balance holds the bike square to the road: in a loop the road
    // presses many times its weight through the wheels, and a body tilted off the road's normal
    // turns that into a sideways push.
    upright_ = kUp;
    steep_ = false;
    if (n >= 1 && !crashed_) {
        avg = glm::normalize(avg);
        const float c = glm::dot(avg, kUp);
        if (c < std::cos(glm::radians(kSlopeAngle))) upright_ = avg;
        steep_ = c < std::cos(glm::radians(s.stickAngle));
    }
    glm::vec3 g = steep_ ? upright_ : kUp;
    if (!rb || rb->useGravity) rig.addVelocity(-g * (BulletPhysics::kGravity * h));
    airTime_ = n == 0 ? airTime_ + h : 0.0f;
    if (crashed_) return;
    glm::vec3 f = rig.forward();
    glm::vec3 w = rig.angularVelocity();
    float phi = rollAngle(rig.up(), f, upright_);
    // The wheels' push tips a leaning body further in proportion to the load, so the assist
    // holds harder in a loop by as much.
    const float hold = std::max(load_, 1.0f);
    float alpha = std::clamp(-(s.balanceP * hold * phi + s.balanceD * glm::dot(w, f)), -s.balanceLimit * hold,
                             s.balanceLimit * hold);
    rig.addAngularVelocity(f * (alpha * h));
    if (steep_) {
        // The road's own line round a loop turns the bike only about its pitch and roll axes;
        // any yaw would carry it into the side, and it has no steering there to correct it.
        glm::vec3 u = rig.up();
        rig.addAngularVelocity(-u * (glm::dot(w, u) * std::min(1.0f, kYawHold * h)));
    }
    if (airTime_ > 0.25f) {
        // Level the pitch in long jumps so the bike lands on both wheels.
        glm::vec3 r = rig.right();
        float pitch = std::asin(std::clamp(-glm::dot(f, kUp), -1.0f, 1.0f));
        float a = std::clamp(-(8.0f * pitch + 3.0f * glm::dot(w, r)), -20.0f, 20.0f);
        rig.addAngularVelocity(r * (a * h));
    }
}

void BikePhysics::gearbox(float v, float dt) {
    const BikeSetting& s = bikeSetting;
    int n = std::max(s.gears, 1);
    float band = std::max(s.topSpeed, 1.0f) / static_cast<float>(n);
    bool shiftPressed = shift && !shiftWasDown_;
    shiftWasDown_ = shift;
    float target = s.idleRPM;
    float span = s.maxRPM - s.idleRPM;
    if (s.automaticGear) {
        NeutralGear = false;
        if (Backward) {
            currentGear = 0;
            target += span * 0.6f * std::min(1.0f, -v / std::max(s.reverseSpeed, 0.1f));
        } else {
            currentGear = std::clamp(1 + static_cast<int>(v / band), 1, n);
            float low = band * static_cast<float>(currentGear - 1);
            target += span * std::clamp((v - low) / band, 0.0f, 1.0f);
        }
    } else {
        bool controls = activeControl && !crash;
        if (shiftPressed && controls) {
            if (accelFwd > 0.1f) {
                if (NeutralGear) {
                    NeutralGear = false;
                    currentGear = 1;
                } else if (currentGear == 0) {
                    NeutralGear = true;
                } else {
                    currentGear = std::min(currentGear + 1, n);
                }
            } else if (brake || accelBack > 0.1f) {
                if (NeutralGear) {
                    NeutralGear = false;
                    currentGear = 0;
                } else if (currentGear == 1) {
                    NeutralGear = true;
                } else if (currentGear > 1) {
                    --currentGear;
                }
            }
        }
        if (NeutralGear)
            target += span * 0.8f * std::clamp(controls ? accelFwd : 0.0f, 0.0f, 1.0f);
        else if (currentGear == 0)
            target += span * std::min(1.0f, std::abs(v) / std::max(s.reverseSpeed, 0.1f));
        else
            target += span * std::clamp(v / (band * static_cast<float>(currentGear)), 0.0f, 1.0f);
    }
    motorRPM += (target - motorRPM) * std::min(1.0f, 8.0f * dt);
}

void BikePhysics::onPhysicsStep() {
    if (!ensureRig()) return;
    VehicleRig& rig = *rig_.rig;
    const BikeSetting& s = bikeSetting;
    float dt = runtime().time().fixedDeltaTime;
    float v = forwardSpeed();

    grounded = rig.contacts() > 0;
    Backward = v < -0.3f;
    speed = std::abs(v) * kKmh;

    // Head-on hit or tipped over: the bike goes down.
    glm::vec3 f = rig.forward();
    float tilt = std::abs(rollAngle(rig.up(), f, upright_));
    if (!crash && (lastForward_ - v > s.crashSpeedDrop || tilt > glm::radians(s.fallAngle))) crash = true;
    lastForward_ = v;
    if (crash && !crashed_) {
        // Nothing balances it any more; a push sends it over the way it already leans.
        float phi = rollAngle(rig.up(), f, upright_);
        rig.addAngularVelocity(f * (phi < 0.0f ? 0.8f : -0.8f));
    }
    crashed_ = crash;

    bool controls = activeControl && !crash;
    float fwd = controls ? std::clamp(accelFwd, 0.0f, 1.0f) : 0.0f;
    float back = controls ? std::clamp(accelBack, 0.0f, 1.0f) : 0.0f;
    float steerIn = controls ? std::clamp(steerAmount, -1.0f, 1.0f) : 0.0f;
    bool hand = controls && brake;

    gearbox(v, dt);

    steer_ = moveTowards(steer_, steerIn, s.steerRate * dt);
    steer = steer_;
    float fast = std::clamp(std::abs(v) / std::max(s.topSpeed, 1.0f), 0.0f, 1.0f);
    float angle = glm::radians(s.maxSteerAngle + (s.highSpeedSteerAngle - s.maxSteerAngle) * fast) * steer_;
    // As for cars: a loop steers the bike itself, and a road pressing hard grips harder.
    if (steep_) angle = 0.0f;
    angle /= std::max(load_, 1.0f);

    float drive = 0.0f, brakeDecel = 0.0f;
    int n = std::max(s.gears, 1);
    float gearTop = s.topSpeed;
    if (!s.automaticGear && currentGear > 0) gearTop = s.topSpeed * static_cast<float>(currentGear) / n;
    auto fade = [](float room, float span) {
        return std::clamp(room / std::max(0.1f * span, 0.1f), 0.0f, 1.0f);
    };
    if (s.automaticGear) {
        if (fwd > 0.0f) drive = fwd * s.engineForce * fade(s.topSpeed - v, s.topSpeed);
        if (back > 0.0f) {
            if (v > 1.0f)
                brakeDecel = s.brakeDecel * back;
            else
                drive = -back * s.engineForce * 0.5f * fade(v + s.reverseSpeed, s.reverseSpeed);
        }
    } else {
        if (fwd > 0.0f && !NeutralGear) {
            if (currentGear > 0)
                drive = fwd * s.engineForce * fade(gearTop - v, gearTop);
            else
                drive = -fwd * s.engineForce * 0.5f * fade(v + s.reverseSpeed, s.reverseSpeed);
        }
        if (back > 0.0f) brakeDecel = s.brakeDecel * back;
    }
    if (hand) brakeDecel = std::max(brakeDecel, s.brakeDecel);
    if (crash) brakeDecel = s.brakeDecel * 0.5f;
    if (brakeDecel > 0.0f) drive = 0.0f;
    if (drive == 0.0f && brakeDecel == 0.0f) brakeDecel = 0.6f;

    rig.setSteer(0, angle);
    rig.setSteer(1, 0.0f);
    rig.setEngineForce(0, 0.0f);
    rig.setEngineForce(1, drive);
    rig.setBrake(0, brakeDecel * 0.5f, 1);
    rig.setBrake(1, brakeDecel * 0.5f, 1);
}

void BikePhysics::drawWheels() {
    if (wheelRest_.size() != wheels.size()) {
        wheelRest_.clear();
        for (auto& h : wheels) wheelRest_.push_back(h.get() ? h.get()->localPosition() : glm::vec3(0.0f));
    }
    Object* fork = frontFork.get();
    if (fork) fork->setLocalRotation(glm::angleAxis(rig_->steer(0), kUp));
    const float rest = bikeSetting.suspensionRestLength;
    for (size_t i = 0; i < wheels.size() && i < 2; ++i)
        if (Object* w = wheels[i].get()) {
            const int k = static_cast<int>(i);
            // Drawn where the ray puts it: up by the spring's compression, down to full reach in the air.
            const float drop = rig_->contact(k) ? rest * (1.0f - rig_->compression(k)) : rest;
            w->setLocalPosition(wheelRest_[i] - glm::vec3(0.0f, drop, 0.0f));
            const glm::quat spin = glm::angleAxis(rig_->rotation(k), glm::vec3(1, 0, 0));
            w->setLocalRotation(i == 0 && !fork ? glm::angleAxis(rig_->steer(k), kUp) * spin : spin);
        }
}

void BikePhysics::onFrame() {
    if (rig_) drawWheels();
    // The drawn bike leans into the turn as a real one would at this speed.
    Object* body = bikeSetting.MainBody.get();
    if (!body || body == &object()) return;
    float v = forwardSpeed();
    float target = 0.0f;
    if (!crash && grounded) {
        float angle = glm::radians(bikeSetting.maxSteerAngle) * steer;
        float curvature = std::tan(angle) / std::max(bikeSetting.wheelBase, 0.1f);
        target = std::atan(v * v * curvature / BulletPhysics::kGravity);
        float limit = glm::radians(bikeSetting.maxLean);
        target = std::clamp(target, -limit, limit);
    }
    float dt = runtime().time().deltaTime;
    lean_ += (target - lean_) * std::min(1.0f, 6.0f * dt);
    body->setLocalRotation(glm::angleAxis(-lean_, glm::vec3(0, 0, 1)));
}

}  // namespace ll

LL_REFLECT(BikePhysics) {
    r.field("speed", &BikePhysics::speed);
    r.field("grounded", &BikePhysics::grounded);
    r.field("steer", &BikePhysics::steer);
    r.field("currentGear", &BikePhysics::currentGear);
    r.field("Backward", &BikePhysics::Backward);
    r.field("NeutralGear", &BikePhysics::NeutralGear);
    r.field("motorRPM", &BikePhysics::motorRPM);
    r.field("crash", &BikePhysics::crash);
    r.field("activeControl", &BikePhysics::activeControl);
    r.field("accelFwd", &BikePhysics::accelFwd);
    r.field("accelBack", &BikePhysics::accelBack);
    r.field("steerAmount", &BikePhysics::steerAmount);
    r.field("brake", &BikePhysics::brake);
    r.field("shift", &BikePhysics::shift);
    r.field("wheels", &BikePhysics::wheels);
    r.field("frontFork", &BikePhysics::frontFork);
}
