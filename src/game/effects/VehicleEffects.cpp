#include "game/effects/VehicleEffects.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Device.hpp"
#include "game/effects/EffectParticles.hpp"
#include "game/effects/SkidMarks.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/vehicles/CarSpeed.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"
#include "physics/VehicleRig.hpp"

namespace ll {

namespace {
// Near white and thick, so it reads on grey asphalt and on the ground beside it alike.
const glm::vec4 kSmoke{0.96f, 0.96f, 0.98f, 0.85f};
const glm::vec4 kDust{0.78f, 0.68f, 0.5f, 0.8f};
const glm::vec4 kSpark{1.0f, 1.0f, 1.0f, 1.0f};
// What a struck car gives off: oily smoke, dark enough to read against a pale sky.
const glm::vec4 kHurtSmoke{0.16f, 0.15f, 0.15f, 0.8f};
}  // namespace

Object& VehicleEffects::addScenePools(Runtime& rt) {
    using Shape = EffectParticles::Shape;
    Object& fx = rt.createObject("Effects");
    auto& puffs = EffectParticles::build(fx.addChild("TyreSmoke"), Shape::Puff, 320);
    puffs.gravity = -0.6f;  // warm smoke drifts up
    puffs.drag = 1.2f;
    puffs.growth = 1.1f;
    auto& hot = EffectParticles::build(fx.addChild("Sparks"), Shape::Spark, 180);
    hot.gravity = 9.8f;
    hot.drag = 0.8f;
    hot.bounce = 0.4f;
    auto& glass = EffectParticles::build(fx.addChild("GlassShards"), Shape::Shard, 240);
    glass.gravity = 9.8f;
    glass.drag = 0.3f;
    glass.bounce = 0.25f;
    SkidMarks::build(fx.addChild("SkidMarks"), 600);
    return fx;
}

void VehicleEffects::onStart() {
    findEffects();
    if (Rigidbody* rb = object().getComponent<Rigidbody>()) lastPosition_ = rb->position();
    framePosition_ = object().position();
}

void VehicleEffects::findEffects() {
    Object* fx = runtime().findObject("Effects");
    if (!fx) return;
    auto pool = [&](const char* name) -> EffectParticles* {
        Object* o = fx->findChild(name);
        return o ? o->getComponent<EffectParticles>() : nullptr;
    };
    if (!smoke) smoke = pool("TyreSmoke");
    if (!sparks) sparks = pool("Sparks");
    if (!shards) shards = pool("GlassShards");
    if (!marks)
        if (Object* o = fx->findChild("SkidMarks")) marks = o->getComponent<SkidMarks>();
}

float VehicleEffects::random() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xffffffu) / static_cast<float>(0xffffff);
}

glm::vec3 VehicleEffects::scatter(float amount) {
    return glm::vec3(random() - 0.5f, random() - 0.5f, random() - 0.5f) * (2.0f * amount);
}

VehicleEffects::WheelInput VehicleEffects::readVehicle() const {
    WheelInput in;
    const Object& v = object();
    if (auto* c = v.getComponent<CarPhysics>()) {
        in.rig = c->wheelRig();
        in.throttle = std::abs(c->throttleInput);
        in.handbrake = c->handbrakeInput;
        in.speed = std::abs(CarSpeed::of(*c));
        in.firstDriven = 0, in.lastDriven = 3;  // every wheel pulls
    } else if (auto* b = v.getComponent<BikePhysics>()) {
        in.rig = b->wheelRig();
        in.throttle = std::max(b->accelFwd, b->accelBack);
        in.speed = std::abs(b->forwardSpeed());
        in.firstDriven = in.lastDriven = 1;  // the rear
    } else if (auto* p = v.getComponent<PlanePhysics>()) {
        in.rig = p->wheelRig();  // free-rolling: only slides and landings show
        in.speed = p->speed();
    }
    return in;
}

const VehicleRig* VehicleEffects::wheelRig() const {
    const Object& v = object();
    if (auto* c = v.getComponent<CarPhysics>()) return c->wheelRig();
    if (auto* b = v.getComponent<BikePhysics>()) return b->wheelRig();
    if (auto* p = v.getComponent<PlanePhysics>()) return p->wheelRig();
    return nullptr;
}

glm::vec3 VehicleEffects::edgeToward(glm::vec3 dir) const {
    const Object& v = object();
    const auto* box = v.getComponent<BoxCollider>();
    if (!box || glm::length(dir) < 1e-4f) return v.position();
    const glm::vec3 local = glm::inverse(v.rotation()) * glm::normalize(dir), half = box->size * 0.5f;
    float t = 1e9f;
    for (int a = 0; a < 3; ++a)
        if (std::abs(local[a]) > 1e-4f) t = std::min(t, half[a] / std::abs(local[a]));
    return v.transformPoint(box->center + local * t);
}

void VehicleEffects::onFrame() {
    const float dt = runtime().time().deltaTime;
    const WheelInput in = readVehicle();
    SkidMarks* m = marks.get();
    EffectParticles* puffs = smoke.get();
    const Rigidbody* rb = object().getComponent<Rigidbody>();
    slide = 0.0f;
    sliding = 0;
    sideSlip = 0.0f;
    grip = 1.0f;
    const bool live = in.rig && rb && !rb->isKinematic() && dt > 0.0f;
    const float share = EffectParticles::share(runtime().device().qualityLevel());
    if (dt > 0.0f) smokeHurt(dt, share);
    const int wheels = in.rig ? std::min(in.rig->wheelCount(), static_cast<int>(owed_.size())) : 0;
    if (!live) {
        for (int i = 0; i < SkidMarks::kTracks; ++i)
            if (m) m->lift(i);
        return;
    }
    const glm::vec3 across = object().right(), velocity = rb->velocity();
    for (int i = 0; i < wheels; ++i) {
        if (!in.rig->contact(i)) {
            if (m) m->lift(i);
            continue;
        }
        // A slide shows as the tyre's sideways speed, or as its grip giving out.
        const float side = std::abs(in.rig->sideSlip(i)), g = in.rig->grip(i);
        sideSlip = std::max(sideSlip, side);
        grip = std::min(grip, g);
        float s = std::clamp((side - slideSpeed) / std::max(fullSlide, 0.1f), 0.0f, 1.0f);
        s = std::max(s, std::clamp((gripLimit - g) / std::max(gripLimit, 0.1f), 0.0f, 1.0f));
        const bool rear = i >= 2 && in.lastDriven == 3;
        if (rear && in.handbrake > 0.05f && in.speed > 6.0f) s = std::max(s, 0.5f + 0.4f * in.handbrake);
        // The tyres have more pull than grip at a standing start: they spin and smoke for a moment.
        float spin = 0.0f;
        if (i >= in.firstDriven && i <= in.lastDriven && in.throttle > 0.5f && in.speed < launchSpeed)
            spin = (1.0f - in.speed / launchSpeed) * in.throttle;
        slide = std::max(slide, s);
        // A spun-up start smokes less than a slide: it sits right behind the car in the chase view.
        const float amount = std::max(s, 0.25f * spin);
        const bool marks = m && s > 0.05f, smokes = puffs && amount > 0.05f;
        if (m && !marks) m->lift(i);
        if (!smokes) owed_[static_cast<size_t>(i)] = 0.0f;
        // Where the tyre meets the road, only for a mark or smoke: most of the time neither shows.
        if (!marks && !smokes) continue;
        const glm::vec3 at = in.rig->contactPoint(i), n = in.rig->contactNormal(i);
        if (marks) {
            ++sliding;
            m->lay(i, at, n, across, tyreWidth, s);
        }
        if (!smokes) continue;
        float& owed = owed_[static_cast<size_t>(i)];
        // Even a light slide shows; fewer puffs at a low quality, each bigger to make up.
        owed += ((s > 0.05f ? 10.0f : 0.0f) + 40.0f * amount) * share * dt;
        const float big = 1.0f + 0.6f * (1.0f - share);
        const float outward = (glm::dot(at - object().position(), across) < 0.0f) ? -1.0f : 1.0f;
        for (; owed >= 1.0f; owed -= 1.0f)
            // The air round the car drags its smoke along and out past its sides, where the
            // chase view sees it rather than through it.
            puffs->emit(
                at + n * 0.3f + across * (outward * 0.25f) + scatter(0.15f),
                velocity * 0.55f + n * 0.6f + across * (outward * (0.6f + 1.2f * random())) + scatter(0.5f),
                (0.45f + 0.3f * random()) * big, 1.6f + 0.8f * random(),
                {glm::vec3(kSmoke), kSmoke.a * (0.55f + 0.45f * amount)}, at.y);
    }
}

// After an obstacle hit the run puts the car back at once, far from the sparks: it carries the
// hit with it for a moment, giving off dark smoke and sparks, with a burst where it is put back,
// so the hit still reads a moment later.
void VehicleEffects::smokeHurt(float dt, float share) {
    const glm::vec3 here = object().position();
    const bool putBack = glm::distance(here, framePosition_) > 4.0f;
    framePosition_ = here;
    if (hurt <= 0.0f) return;
    hurt = std::max(0.0f, hurt - dt);
    EffectParticles* puffs = smoke.get();
    EffectParticles* hot = sparks.get();
    const Object& v = object();
    const auto* box = v.getComponent<BoxCollider>();
    const glm::vec3 size = box ? box->size : glm::vec3(1.8f, 1.4f, 4.0f);
    const glm::vec3 centre = box ? box->center : glm::vec3(0.0f);
    const Rigidbody* rb = v.getComponent<Rigidbody>();
    const glm::vec3 carried = rb ? rb->velocity() * 0.6f : glm::vec3(0.0f);
    // At the lowest quality still enough to read; a burst where the car is put back.
    const float rate = 30.0f * std::max(share, 0.5f) * (0.4f + 0.6f * hurt / std::max(hurtTime, 0.01f));
    hurtOwed_ += rate * dt + (putBack ? 14.0f : 0.0f);
    for (; hurtOwed_ >= 1.0f; hurtOwed_ -= 1.0f) {
        // Anywhere over the body's top, drifting out past its sides.
        const float side = random() - 0.5f;
        const glm::vec3 at = v.transformPoint(
            centre + glm::vec3(side * size.x, size.y * 0.5f, (random() - 0.4f) * size.z * 0.8f));
        // Low and out to the sides: over the roof it would hide behind the hit banner.
        const glm::vec3 out = v.right() * ((side < 0.0f ? -1.0f : 1.0f) * (1.5f + 2.0f * random()));
        if (puffs)
            puffs->emit(at, carried + out + glm::vec3(0.0f, 0.3f, 0.0f) + scatter(0.5f),
                        0.6f + 0.4f * random(), 1.4f + 0.8f * random(), kHurtSmoke, here.y - 1.0f);
        if (hot)
            for (int k = 0; k < 2; ++k)
                hot->emit(at, carried + out * 1.5f + glm::vec3(0.0f, 2.5f, 0.0f) + scatter(3.5f),
                          0.045f + 0.025f * random(), 0.35f + 0.35f * random(), kSpark, here.y - 1.0f);
    }
}

// Chips of the obstacle's hazard paint, tumbling off where it was struck and lying there a while.
void VehicleEffects::debris(const Object& obstacle, glm::vec3 velocity, float floorHeight) {
    EffectParticles* fx = shards.get();
    if (!fx) return;
    const float share = EffectParticles::share(runtime().device().qualityLevel());
    const int count = std::max(6, static_cast<int>(24.0f * share));
    const glm::vec3 at = obstacle.position();
    for (int i = 0; i < count; ++i) {
        const glm::vec4 c =
            (i % 2) ? glm::vec4(1.0f, 0.8f, 0.1f, 1.0f) : glm::vec4(0.12f, 0.12f, 0.13f, 1.0f);
        fx->emit(
            at + scatter(0.5f),
            velocity * (0.3f + 0.3f * random()) + glm::vec3(0, 3.0f + 4.0f * random(), 0) + scatter(4.0f),
            0.12f + 0.12f * random(), 2.0f + 1.0f * random(), c, floorHeight);
    }
}

void VehicleEffects::strike(glm::vec3 at, glm::vec3 away, float strength, float floorHeight) {
    EffectParticles* fx = sparks.get();
    if (!fx) return;
    ++sparkBursts;
    const float share = EffectParticles::share(runtime().device().qualityLevel());
    const int count = std::max(4, static_cast<int>(std::clamp(strength, 0.3f, 1.0f) * 60.0f * share));
    const glm::vec3 out = glm::length(away) > 1e-4f ? glm::normalize(away) : glm::vec3(0, 1, 0);
    for (int i = 0; i < count; ++i) {
        const glm::vec3 v =
            out * (4.0f + 8.0f * random()) + glm::vec3(0.0f, 3.0f + 4.0f * random(), 0.0f) + scatter(5.0f);
        fx->emit(at + scatter(0.2f), v, 0.045f + 0.03f * random(), 0.35f + 0.45f * random(), kSpark,
                 floorHeight);
    }
}

void VehicleEffects::onPhysicsStep() {
    Rigidbody* rb = object().getComponent<Rigidbody>();
    const VehicleRig* rig = wheelRig();
    if (!rb || rb->isKinematic() || !rig) {
        stepSeen_ = false;
        return;
    }
    const float dt = runtime().time().fixedDeltaTime;
    const glm::vec3 v = rb->velocity(), p = rb->position();
    const int contacts = rig->contacts();
    // A reset moves the vehicle further than its speed explains: neither a hit nor a landing.
    const bool jumped =
        stepSeen_ && glm::length(p - lastPosition_) > 1.0f + 2.0f * glm::length(lastVelocity_) * dt;
    if (stepSeen_ && !jumped) {
        const float down = std::max(0.0f, -lastVelocity_.y);
        if (contacts > 0 && airTime_ > 0.3f && down > landingSpeed) {
            // Landing: dust from every tyre that took the ground.
            if (EffectParticles* puffs = smoke.get()) {
                ++dustBursts;
                const float share = EffectParticles::share(runtime().device().qualityLevel());
                const int each = std::max(1, static_cast<int>(std::min(down / 3.0f, 6.0f) * share));
                for (int i = 0; i < rig->wheelCount(); ++i) {
                    if (!rig->contact(i)) continue;
                    const glm::vec3 at = rig->contactPoint(i);
                    for (int k = 0; k < each; ++k) {
                        const glm::vec3 out = scatter(1.0f) * glm::vec3(1, 0, 1);
                        puffs->emit(at + out * 0.4f + glm::vec3(0, 0.2f, 0),
                                    out * 3.0f + glm::vec3(0, 1.0f, 0), 0.55f + 0.3f * random(),
                                    1.6f + 0.8f * random(), kDust, at.y);
                    }
                }
            }
        } else {
            const float lost = glm::length(lastVelocity_) - glm::length(v);
            if (lost > hitSpeed) {
                // Where the body met something: its surface the way it was going.
                const glm::vec3 at = edgeToward(lastVelocity_);
                float floorHeight = at.y - 2.0f;
                for (int i = 0; i < rig->wheelCount(); ++i)
                    if (rig->contact(i)) floorHeight = std::max(floorHeight, rig->contactPoint(i).y);
                strike(at, -lastVelocity_, lost / 20.0f, floorHeight);
            }
        }
    }
    airTime_ = contacts > 0 ? 0.0f : airTime_ + dt;
    if (jumped) airTime_ = 0.0f;
    lastVelocity_ = v;
    lastPosition_ = p;
    stepSeen_ = true;
}

void VehicleEffects::onTriggerEnter(Object& other) {
    if (pointScript::over) return;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    const glm::vec3 v = rb ? rb->velocity() : glm::vec3(0.0f);
    const float ground = object().position().y - 1.5f;
    if (other.tag == "hurdle") {
        const double now = runtime().time().time;
        if (now - hurdleAt_ < 1.0) return;  // the same hit, as the game counts it
        hurdleAt_ = now;
        // Metal on the hazard: the front of the body, toward the obstacle; put right inside it
        // (a reset onto it), over the roof where the burst is seen.
        const glm::vec3 toward = other.position() - object().position();
        const glm::vec3 at = glm::length(v) > 1.0f        ? glm::mix(edgeToward(v), other.position(), 0.3f)
                             : glm::length(toward) > 0.5f ? edgeToward(toward)
                                                          : object().position() + object().up() * 1.5f;
        strike(at, -v + glm::vec3(0, 2, 0), 1.0f, ground);
        debris(other, v, ground);
        if (EffectParticles* puffs = smoke.get())
            for (int i = 0; i < 8; ++i)
                puffs->emit(at + scatter(0.5f), glm::vec3(0.0f, 1.0f, 0.0f) + scatter(1.5f),
                            0.6f + 0.3f * random(), 1.6f + 0.6f * random(), kHurtSmoke, ground);
        hurt = hurtTime;
        framePosition_ = object().position();
        return;
    }
    if (other.tag != "mirror") return;
    for (auto& h : broken_)
        if (h.get() == &other) return;
    broken_.push_back(&other);
    EffectParticles* fx = shards.get();
    if (!fx) return;
    ++shardBursts;
    const float share = EffectParticles::share(runtime().device().qualityLevel());
    const float floorHeight = other.position().y + 0.02f;
    for (auto& piece : other.children()) {
        const MeshRenderer* r = piece->getComponent<MeshRenderer>();
        if (!r) continue;
        const glm::vec4 c{glm::min(glm::vec3(r->color) * 1.25f, glm::vec3(1.0f)), 0.85f};
        const int count = std::max(1, static_cast<int>(8.0f * share));
        for (int k = 0; k < count; ++k) {
            const glm::vec3 out =
                v * (0.4f + 0.4f * random()) + glm::vec3(0, 2.0f + 3.0f * random(), 0) + scatter(4.0f);
            fx->emit(piece->position() + scatter(0.6f), out, 0.12f + 0.18f * random(), 1.8f + 1.2f * random(),
                     c, floorHeight);
        }
    }
}

}  // namespace ll

LL_REFLECT(VehicleEffects) {
    r.field("smoke", &VehicleEffects::smoke);
    r.field("sparks", &VehicleEffects::sparks);
    r.field("shards", &VehicleEffects::shards);
    r.field("marks", &VehicleEffects::marks);
    r.field("slideSpeed", &VehicleEffects::slideSpeed);
    r.field("hitSpeed", &VehicleEffects::hitSpeed);
    r.field("slide", &VehicleEffects::slide);
    r.field("sideSlip", &VehicleEffects::sideSlip);
    r.field("grip", &VehicleEffects::grip);
    r.field("sliding", &VehicleEffects::sliding);
    r.field("sparkBursts", &VehicleEffects::sparkBursts);
    r.field("shardBursts", &VehicleEffects::shardBursts);
    r.field("dustBursts", &VehicleEffects::dustBursts);
    r.field("hurt", &VehicleEffects::hurt);
}
