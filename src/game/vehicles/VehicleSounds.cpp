/*
 * Turns the state of a vehicle's physics component into engine, tyre and collision sounds. After
 * equip has built the component and its sources, the physics step compares velocity and position
 * with the previous step to find landings, knocks and slides, while the frame update smooths revs
 * and throttle and drives the looping voices. The two meet in slip, which the physics step writes
 * and the frame reads. Hurdle and glass cues come from trigger contacts instead.
 */
#include "game/vehicles/VehicleSounds.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/vehicles/CarSpeed.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
AudioSource& source(Object& parent, const char* clip, bool loop) {
    auto& s = parent.addComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    return s;
}
// Closes a share of the gap to the goal, rate * dt, capped at 1 so that a long frame lands on the
// goal instead of overshooting it. At rate 10 and dt 0.02 a fifth of the gap goes.
float approach(float v, float goal, float rate, float dt) {
    return v + (goal - v) * std::min(1.0f, rate * dt);
}
}  // namespace

VehicleSounds& VehicleSounds::equip(Object& vehicle, Kind kind) {
    auto& vs = vehicle.addComponent<VehicleSounds>();
    vs.kind = kind;
    Object& box = vehicle.addChild("Sounds");
    // Indexed by Kind, so the order here must match the enum: Car, Bus, Bike, Plane.
    static const char* engines[] = {"engine_car", "engine_bus", "engine_bike", "engine_plane"};
    vs.engine = &source(box, engines[static_cast<int>(kind)], true);
    vs.tyres = &source(box, "tyres", true);
    vs.impact = &source(box, "impact", false);
    vs.landing = &source(box, "landing", false);
    vs.hurdle = &source(box, "hurdle", false);
    vs.glass = &source(box, "glass", false);
    vs.shift = &source(box, "shift", false);
    return vs;
}

float VehicleSounds::enginePitch(Kind kind, float r, float t) {
    switch (kind) {
        case Kind::Bus:
            return 0.75f + 1.0f * r + 0.08f * t;
        case Kind::Bike:
            return 0.7f + 1.7f * r + 0.1f * t;
        case Kind::Plane:
            return 0.8f + 1.1f * r + 0.1f * t;
        case Kind::Car:
            break;
    }
    return 0.8f + 1.4f * r + 0.12f * t;
}

float VehicleSounds::engineVolume(Kind kind, float r, float t) {
    const float idle = kind == Kind::Plane ? 0.3f : 0.25f;
    return std::min(1.0f, idle + 0.35f * t + 0.2f * r);
}

bool VehicleSounds::onGround(const Object& v) {
    if (auto* c = v.getComponent<CarPhysics>()) return c->groundedWheels() >= 2;
    if (auto* b = v.getComponent<BikePhysics>()) return b->grounded;
    if (auto* p = v.getComponent<PlanePhysics>()) return p->grounded();
    return true;
}

void VehicleSounds::onStart() {
    if (AudioSource* e = engine.get()) {
        e->volume = engineVolume(kind, 0, 0);
        e->pitch = enginePitch(kind, 0, 0);
        e->play();
    }
    // Seeded with the current gear so that the first frame doesn't count a gear change.
    if (auto* b = object().getComponent<BikePhysics>()) lastGear_ = b->currentGear;
}

// Revs are speed over top speed for a car, the position between idle and maximum RPM for a bike,
// and a blend of throttle and speed for a plane. Divisors are held at 1 or more against zero
// settings. Revs may reach 1.2, so the pitch can still rise a little past top speed.
void VehicleSounds::readEngine(float& r, float& t) const {
    const Object& v = object();
    r = 0, t = 0;
    if (auto* c = v.getComponent<CarPhysics>()) {
        r = std::abs(CarSpeed::of(*c)) / std::max(1.0f, c->topSpeed);
        t = std::abs(c->throttleInput);
    } else if (auto* b = v.getComponent<BikePhysics>()) {
        const auto& s = b->bikeSetting;
        r = (b->motorRPM - s.idleRPM) / std::max(1.0f, s.maxRPM - s.idleRPM);
        t = std::max(b->accelFwd, b->accelBack);
    } else if (auto* p = v.getComponent<PlanePhysics>()) {
        r = 0.45f * p->throttle + 0.55f * p->speed() / std::max(1.0f, p->maxSpeed);
        t = p->throttle;
    }
    r = std::clamp(r, 0.0f, 1.2f);
    t = std::clamp(t, 0.0f, 1.0f);
}

void VehicleSounds::onFrame() {
    Runtime& rt = runtime();
    const float dt = rt.time().unscaledDeltaTime;
    const bool paused = rt.timeScale() <= 0.0f;
    float wantRevs = 0, wantThrottle = 0;
    readEngine(wantRevs, wantThrottle);
    // Revs swing fast with the pedal but not in one frame, as a real engine's would.
    revs = approach(revs, wantRevs, 10.0f, dt);
    throttle = approach(throttle, wantThrottle, 8.0f, dt);
    if (AudioSource* e = engine.get()) {
        if (!e->isPlaying()) e->play();
        e->pitch = enginePitch(kind, revs, throttle);
        // A pause mutes the engine but leaves its loop running, while the tyres are stopped
        // outright.
        e->volume = paused ? 0.0f : engineVolume(kind, revs, throttle);
    }
    if (AudioSource* ty = tyres.get()) {
        if (slip > 0.05f && !paused) {
            if (!ty->isPlaying()) ty->play();
            ty->volume = 0.15f + 0.5f * slip;
            ty->pitch = 0.9f + 0.3f * slip;
        } else if (ty->isPlaying()) {
            ty->stop();
        }
    }
    if (auto* b = object().getComponent<BikePhysics>()) {
        // Gear 0 is the bike's reverse, so moving into or out of it makes no shift sound.
        if (b->currentGear != lastGear_ && b->currentGear > 0 && lastGear_ > 0) {
            ++gearChanges;
            if (AudioSource* s = shift.get()) s->play();
        }
        lastGear_ = b->currentGear;
    }
}

void VehicleSounds::onPhysicsStep() {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    if (!rb || rb->isKinematic()) {
        // Forgets the previous step, so the first one after kinematic motion isn't compared with
        // stale values.
        stepSeen_ = false;
        slip = 0;
        return;
    }
    const float dt = runtime().time().fixedDeltaTime;
    const glm::vec3 v = rb->velocity(), p = object().position();
    const bool ground = onGround(object());
    // A reset moves the vehicle further than its speed explains: no knock, no landing.
    const bool jumped =
        stepSeen_ && glm::length(p - lastPosition_) > 1.0f + 2.0f * glm::length(lastVelocity_) * dt;
    // At 20 units/s and a 0.02 s step, the limit for a jump is 1 + 2 * 20 * 0.02 = 1.8 units.
    if (stepSeen_ && !jumped) {
        // Shorter hops go to the knock test below instead.
        if (ground && airTime > 0.3f) {
            // Taken from the previous step, because contact may already have removed the downward
            // speed from this one.
            const float down = std::max(0.0f, -lastVelocity_.y);
            if (down > 2.0f) {
                ++landings;
                lastLanding = down;
                if (AudioSource* s = landing.get()) {
                    s->volume = std::clamp(down / 18.0f, 0.2f, 1.0f);
                    s->play();
                }
                if (down >= hardLandingSpeed) ++hardLandings;
            }
        } else {
            const float lost = glm::length(lastVelocity_) - glm::length(v);
            if (lost > impactSpeed) {
                ++impacts;
                lastImpact = lost;
                if (AudioSource* s = impact.get()) {
                    // A loss of 7.5 units/s gives k = 0.5, so half volume and a pitch of 0.975.
                    const float k = std::clamp(lost / 15.0f, 0.15f, 1.0f);
                    s->volume = k;
                    s->pitch = 1.15f - 0.35f * k;  // harder hits sound heavier
                    s->play();
                }
            }
        }
    }
    // Cleared only after the landing test above, which needs the time spent in the air.
    airTime = ground ? 0.0f : airTime + dt;
    if (jumped) airTime = 0;
    // Sideways speed on the ground is a slide.
    float side = ground ? std::abs(glm::dot(v, object().right())) : 0.0f;
    // Up to 2.5 units/s sideways is silent, 5.5 gives 0.5 and 8.5 or more a full slide.
    float want = std::clamp((side - 2.5f) / 6.0f, 0.0f, 1.0f);
    if (auto* c = object().getComponent<CarPhysics>();
        c && ground && c->handbrakeInput > 0.0f && std::abs(c->speed()) > 8.0f)
        want = std::max(want, 0.6f);
    slip = want;
    lastVelocity_ = v;
    lastPosition_ = p;
    stepSeen_ = true;
}

void VehicleSounds::onTriggerEnter(Object& other) {
    if (pointScript::over) return;
    const double now = runtime().time().time;
    // Further contacts within a second of the last counted hit are taken as part of it.
    if (other.tag == "hurdle" && now - hurdleAt_ >= 1.0) {
        hurdleAt_ = now;
        ++hurdleHits;
        if (AudioSource* s = hurdle.get()) s->play();
    }
    if (other.tag == "mirror") {
        // A wall already in the list is skipped, so driving through it again neither counts nor
        // sounds.
        for (auto& h : broken_)
            if (h.get() == &other) return;
        broken_.push_back(&other);
        ++glassWalls;
        if (AudioSource* s = glass.get()) s->play();
    }
}

}  // namespace ll

LL_REFLECT(VehicleSounds) {
    r.field("kind", &VehicleSounds::kind, {"Car", "Bus", "Bike", "Plane"});
    r.field("revs", &VehicleSounds::revs);
    r.field("throttle", &VehicleSounds::throttle);
    r.field("slip", &VehicleSounds::slip);
    r.field("airTime", &VehicleSounds::airTime);
    r.field("lastLanding", &VehicleSounds::lastLanding);
    r.field("lastImpact", &VehicleSounds::lastImpact);
    r.field("hurdleHits", &VehicleSounds::hurdleHits);
    r.field("hardLandings", &VehicleSounds::hardLandings);
    r.field("landings", &VehicleSounds::landings);
    r.field("impacts", &VehicleSounds::impacts);
    r.field("gearChanges", &VehicleSounds::gearChanges);
    r.field("glassWalls", &VehicleSounds::glassWalls);
    r.field("engine", &VehicleSounds::engine);
}
