#include "game/vehicles/CameraFeel.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/Registry.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/vehicles/SmoothFollow.hpp"
#include "game/vehicles/VehicleCameraController.hpp"
#include "game/vehicles/VehicleSounds.hpp"
#include "physics/BikeCamera.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/PlaneCamera.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
// The sizes each follow camera's values were chosen for: the standard car, a bike with its
// rider, the stunt plane.
constexpr glm::vec3 kCarSize{2.0f, 1.75f, 4.2f};
constexpr glm::vec3 kBikeSize{0.8f, 1.9f, 2.1f};
constexpr glm::vec3 kPlaneSize{7.0f, 2.4f, 6.0f};
constexpr float kGravity = 9.81f;
constexpr float kArcRecheck = 0.5f;  // seconds a cast arc is trusted

glm::quat lookRotation(glm::vec3 dir, glm::vec3 up) {
    dir = glm::normalize(dir);
    glm::vec3 right = glm::cross(up, dir);
    if (glm::length(right) < 1e-5f) right = glm::cross(glm::vec3(0, 0, 1), dir);
    right = glm::normalize(right);
    return glm::quat_cast(glm::mat3(right, glm::cross(dir, right), dir));
}
}  // namespace

glm::vec3 CameraFeel::drawnSize(const Object& v) {
    std::vector<MeshRenderer*> parts;
    v.getComponentsInChildren(parts, false);
    const glm::mat4 toLocal = glm::inverse(v.worldMatrix());
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (MeshRenderer* r : parts) {
        if (!r->mesh || !r->object().activeSelf()) continue;
        const glm::mat4 m = toLocal * r->object().worldMatrix();
        for (const glm::vec3& p : r->mesh->positions) {
            glm::vec3 q = glm::vec3(m * glm::vec4(p, 1.0f));
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
    return hi.x >= lo.x ? hi - lo : glm::vec3(0.0f);
}

float CameraFeel::framing(glm::vec3 size, glm::vec3 ref) {
    const glm::vec3 r = size / ref;
    const float big = std::max({r.x, r.y, r.z});
    // Vehicles near the reference keep its values; bigger ones step back and up with their size.
    if (big <= 1.2f) return 1.0f;
    return std::min(2.2f, 1.0f + 0.75f * (big - 1.2f));
}

void CameraFeel::Shake(float amount, float seconds) {
    if (amount < shakeAmount * (shakeLeft / std::max(shakeLength_, 1e-3f))) return;  // a bigger one runs
    shakeAmount = amount;
    shakeLeft = shakeLength_ = seconds;
}

void CameraFeel::onStart() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    vehicle = v;
    if (!v) return;
    const glm::vec3 size = drawnSize(*v);
    Object& cam = object();
    if (v->getComponent<CarPhysics>()) {
        sizeScale = framing(size, kCarSize);
        // Up by less than back: a long bus stays in view down to its rear bumper.
        const float up = 1.0f + 0.6f * (sizeScale - 1.0f);
        if (auto* c = cam.getComponent<VehicleCameraController>()) {
            c->smoothFollowSettings.distance *= sizeScale;
            c->smoothFollowSettings.height *= up;
        }
        if (auto* s = cam.getComponent<SmoothFollow>()) {
            s->distance *= sizeScale;
            s->height *= up;
        }
    } else if (v->getComponent<BikePhysics>()) {
        sizeScale = framing(size, kBikeSize);
        if (auto* b = cam.getComponent<BikeCamera>()) {
            b->distance *= sizeScale;
            b->height *= sizeScale;
            b->lookHeight *= sizeScale;
        }
    } else if (v->getComponent<PlanePhysics>()) {
        sizeScale = framing(size, kPlaneSize);
        if (auto* p = cam.getComponent<PlaneCamera>()) {
            p->distance *= sizeScale;
            p->height *= sizeScale;
        }
    }
    if (auto* vs = v->getComponent<VehicleSounds>()) {
        seenHurdles_ = vs->hurdleHits;
        seenHardLandings_ = vs->hardLandings;
    }
}

bool CameraFeel::predictLanding(const Object& v, glm::vec3& at) {
    const Rigidbody* rb = v.getComponent<Rigidbody>();
    if (!rb) return false;
    const glm::vec3 v0 = rb->velocity();
    // The arc in fifths of a second, cast as one batch: the world holds still between them. Each
    // chord runs within 5 cm of the curve, closer than the view can tell, and each costs a walk
    // of the meshes under it.
    Ray rays[16];
    size_t n = 0;
    glm::vec3 prev = v.position();
    for (int k = 1; k <= 15; ++k) {
        const float t = 0.2f * static_cast<float>(k);
        glm::vec3 p = v.position() + v0 * t + glm::vec3(0.0f, -0.5f * kGravity * t * t, 0.0f);
        glm::vec3 d = p - prev;
        float len = glm::length(d);
        if (len > 1e-4f) rays[n++] = Ray{prev, d, len};
        prev = p;
    }
    RayHit hit;
    if (Physics::raycastFirst(runtime(), rays, n, hit, &v) < 0) return false;
    at = hit.point;
    return true;
}

// In free flight the arc stays the one last cast, so its landing holds until the vehicle leaves it
// (a hit, a boost, a reset) or half a second has passed, for what moves into its way.
bool CameraFeel::landingOnArc(const Object& v, glm::vec3& at) {
    const Rigidbody* rb = v.getComponent<Rigidbody>();
    if (!rb) return false;
    const glm::vec3 vel = rb->velocity(), pos = v.position();
    const float t = clock_ - arcClock_;
    if (arcCast_ && t < kArcRecheck) {
        const glm::vec3 fall{0.0f, -kGravity * t, 0.0f};
        const glm::vec3 onArc = arcPos_ + arcVel_ * t + 0.5f * fall * t;
        // The drawn pose trails the body by up to a physics step, hence the speed in the margin.
        if (glm::length(vel - (arcVel_ + fall)) < 0.5f &&
            glm::length(pos - onArc) < 1.0f + 0.05f * glm::length(vel)) {
            at = arcPoint_;
            return arcHit_;
        }
    }
    arcCast_ = true;
    arcClock_ = clock_;
    arcPos_ = pos;
    arcVel_ = vel;
    arcHit_ = predictLanding(v, arcPoint_);
    at = arcPoint_;
    return arcHit_;
}

void CameraFeel::onLateFrame() {
    Object* v = vehicle.get();
    if (!v || !v->activeInWorld()) return;
    Runtime& rt = runtime();
    const float dt = rt.time().deltaTime;
    Object& cam = object();
    glm::vec3 cp = cam.position();
    glm::vec3 f = cam.forward();
    // The point the view is aimed at near the vehicle.
    const glm::vec3 vp = v->position();
    const glm::vec3 look = cp + f * std::max(0.5f, glm::dot(vp - cp, f));

    // In the air (cars and bikes): turn toward where the vehicle will come down. A vehicle the
    // game holds still (stopped after a crash, the run over) comes down nowhere.
    const bool flies = v->getComponent<PlanePhysics>() != nullptr;
    const Rigidbody* rb = v->getComponent<Rigidbody>();
    const bool held = rb && rb->isKinematic();
    const bool air = !flies && !held && !VehicleSounds::onGround(*v);
    airTime_ = air ? airTime_ + dt : 0.0f;
    if (!air) arcCast_ = false;
    landingKnown = air && airTime_ > 0.25f && landingOnArc(*v, landingPoint);
    const float goal = landingKnown ? 0.45f : 0.0f;
    aheadWeight += (goal - aheadWeight) * std::min(1.0f, 3.0f * dt);
    glm::vec3 aim = look;
    if (aheadWeight > 0.01f && landingKnown) aim = glm::mix(look, landingPoint, aheadWeight);
    if (glm::length(aim - look) > 1e-3f) cam.setRotation(lookRotation(aim - cp, cam.up()));

    // Shakes: a hurdle hit, a hard landing.
    if (auto* vs = v->getComponent<VehicleSounds>()) {
        if (vs->hurdleHits > seenHurdles_) Shake(0.35f, 0.45f);
        if (vs->hardLandings > seenHardLandings_)
            Shake(std::clamp(vs->lastLanding / 60.0f, 0.12f, 0.4f), 0.3f);
        seenHurdles_ = vs->hurdleHits;
        seenHardLandings_ = vs->hardLandings;
    }
    clock_ += dt;
    if (shakeLeft > 0.0f && dt > 0.0f) {
        shakeLeft = std::max(0.0f, shakeLeft - dt);
        const float k = shakeAmount * shakeLeft / std::max(shakeLength_, 1e-3f);
        const glm::vec3 wobble{std::sin(clock_ * 71.0f), std::sin(clock_ * 53.0f + 1.3f),
                               std::sin(clock_ * 37.0f + 2.1f)};
        cp += cam.rotation() * (wobble * k);
        cam.setPosition(cp);
    }

    // Out of walls and the road, last: from just above the vehicle (its own up, so inside a loop
    // too) back to the camera; a hit brings the camera in front of it, still aimed at the vehicle.
    pulledIn = false;
    const glm::vec3 pivot = vp + v->up() * 0.8f;
    const glm::vec3 back = cp - pivot;
    const float dist = glm::length(back);
    RayHit hit;
    if (dist > 1e-3f && Physics::raycast(rt, pivot, back, dist + clipMargin, hit, v)) {
        const float keep = std::max(0.6f, hit.distance - clipMargin);
        if (keep < dist) {
            const glm::vec3 up = cam.up();
            cp = pivot + back / dist * keep;
            cam.setPosition(cp);
            cam.setRotation(lookRotation(glm::mix(aim, pivot, 0.5f) - cp, up));
            pulledIn = true;
        }
    }
}

}  // namespace ll

LL_REFLECT(CameraFeel) {
    r.field("vehicle", &CameraFeel::vehicle);
    r.field("sizeScale", &CameraFeel::sizeScale);
    r.field("clipMargin", &CameraFeel::clipMargin);
    r.field("aheadWeight", &CameraFeel::aheadWeight);
    r.field("landingKnown", &CameraFeel::landingKnown);
    r.field("pulledIn", &CameraFeel::pulledIn);
    r.field("shakeLeft", &CameraFeel::shakeLeft);
}
