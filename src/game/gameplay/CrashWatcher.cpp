/*
 * Watches the selected vehicle each frame and turns three conditions into one Crash call: too low,
 * tipped for long enough, or stuck for long enough. The two timers grow by frame time while their
 * condition holds and fall to zero when it breaks or the run is not being driven. Crash hands over
 * to the vehicle's pointScript, and the watcher idles while pointScript::over is set.
 */
#include "game/gameplay/CrashWatcher.hpp"

#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/pointScript.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
// Any drive pedal of the vehicle's controller is pressed.
bool pedalHeld(const Object& v) {
    // The first controller found decides; abs counts a car's throttle in either direction, and
    // slight input up to 0.1 is ignored.
    constexpr float kOn = 0.1f;
    if (auto* c = v.getComponent<CarPhysics>())
        return std::abs(c->throttleInput) > kOn || c->brakeInput > kOn;
    if (auto* b = v.getComponent<BikePhysics>()) return b->accelFwd > kOn || b->accelBack > kOn;
    if (auto* p = v.getComponent<PlanePhysics>()) return p->throttle > kOn;
    return false;
}
}  // namespace

void CrashWatcher::onFrame() {
    // Read once, on the first frame; without a LevelInfo the height already in fallHeight stays.
    if (!levelRead_) {
        levelRead_ = true;
        if (LevelInfo* info = LevelInfo::current(runtime())) fallHeight = info->fallHeight;
    }
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    GamePlayScript* gp = GamePlayScript::instance.get();
    const bool driving =
        v && v->activeInWorld() && gp && gp->countdownOver && gp->Controls && gp->Controls->activeSelf();
    Rigidbody* rb = v ? v->getComponent<Rigidbody>() : nullptr;
    // A reset waiting for the next physics step still reads the pose it is leaving.
    if (!driving || !rb || rb->isKinematic() || rb->movePending() || pointScript::over) {
        tippedFor = 0;
        stuckFor = 0;
        return;
    }
    const glm::vec3 pos = v->position();
    if (pos.y < fallHeight) {
        Crash();
        return;
    }
    const float dt = runtime().time().deltaTime;
    // 1 is upright, 0 on its side, -1 on its roof; the default limit of 0.2 is a lean of about 78
    // degrees.
    const float up = v->up().y;
    const bool tipped = up < tippedUp && glm::length(rb->velocity()) < tippedSpeed;
    tippedFor = tipped ? tippedFor + dt : 0.0f;
    // Stuck is measured by ground covered, not speed: a wedged body jitters in place.
    if ((pedalHeld(*v) || up < wedgedUp) && glm::distance(pos, stuckAt_) < stuckRadius) {
        stuckFor += dt;
    } else {
        // The anchor follows the vehicle while it is free and stays put while the timer runs. With
        // a radius of 1 and a limit of 4 s, a crawl of 0.5 units/s gets out after 2 s and restarts
        // the count, while 0.2 units/s would need 5 s and crashes.
        stuckFor = 0;
        stuckAt_ = pos;
    }
    if (tippedFor >= tippedSeconds || stuckFor >= stuckSeconds) Crash();
}

// Both timers restart first, so another timed crash needs its full wait again. A vehicle without a
// pointScript is neither stopped nor counted.
void CrashWatcher::Crash() {
    tippedFor = 0;
    stuckFor = 0;
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    pointScript* ps = v ? v->getComponent<pointScript>() : nullptr;
    if (!ps) return;
    ++crashes;
    runtime().log().info("Vehicle crashed");
    ps->STOP_CAR();
    ps->ShowPlayerBody();
}

}  // namespace ll

LL_REFLECT(CrashWatcher) {
    r.field("tippedSeconds", &CrashWatcher::tippedSeconds);
    r.field("tippedSpeed", &CrashWatcher::tippedSpeed);
    r.field("tippedUp", &CrashWatcher::tippedUp);
    r.field("stuckSeconds", &CrashWatcher::stuckSeconds);
    r.field("stuckRadius", &CrashWatcher::stuckRadius);
    r.field("wedgedUp", &CrashWatcher::wedgedUp);
    r.field("fallHeight", &CrashWatcher::fallHeight);
    r.field("tippedFor", &CrashWatcher::tippedFor);
    r.field("stuckFor", &CrashWatcher::stuckFor);
    r.field("crashes", &CrashWatcher::crashes);
    r.op("Crash", &CrashWatcher::Crash);
}
