#include "game/gameplay/CrashWatcher.hpp"

#include <glm/glm.hpp>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/core/Object.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/pointScript.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

void CrashWatcher::onFrame() {
    if (!levelRead_) {
        levelRead_ = true;
        if (LevelInfo* info = LevelInfo::current(runtime())) fallHeight = info->fallHeight;
    }
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    GamePlayScript* gp = GamePlayScript::instance.get();
    const bool driving = v && v->activeInWorld() && gp && gp->Controls && gp->Controls->activeSelf();
    Rigidbody* rb = v ? v->getComponent<Rigidbody>() : nullptr;
    if (!driving || !rb || rb->isKinematic() || pointScript::over) {
        tippedFor = 0;
        return;
    }
    if (v->position().y < fallHeight) {
        Crash();
        return;
    }
    const bool tipped = v->up().y < tippedUp && glm::length(rb->velocity()) < tippedSpeed;
    tippedFor = tipped ? tippedFor + runtime().time().deltaTime : 0.0f;
    if (tippedFor >= tippedSeconds) Crash();
}

void CrashWatcher::Crash() {
    tippedFor = 0;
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
    r.field("fallHeight", &CrashWatcher::fallHeight);
    r.field("tippedFor", &CrashWatcher::tippedFor);
    r.field("crashes", &CrashWatcher::crashes);
    r.op("Crash", &CrashWatcher::Crash);
}
