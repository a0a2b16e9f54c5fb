/*
 * Shows and hides a pause panel and sets the time scale to match, 0 while it is up.
 */
#include "game/gameplay/PauseScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/gameplay/GamePlayScript.hpp"

namespace ll {

void PauseScript::ShowPauseDialouge() {
    GamePlayScript* gp = GamePlayScript::instance.get();
    // Once the run is being left, neither the panel nor the freeze may come up.
    if (gp && gp->leaving()) return;
    if (Object* p = Pausedialouge.get()) p->setActive(true);
    runtime().setTimeScale(0.0f);
}

void PauseScript::HidePauseDialouge() {
    if (Object* p = Pausedialouge.get()) p->setActive(false);
    GamePlayScript* gp = GamePlayScript::instance.get();
    // Another screen may still hold the run, and then the time scale is left alone. With no
    // GamePlayScript there is nothing to ask, so time runs again.
    if (!gp || !gp->runHeldByScreen()) runtime().setTimeScale(1.0f);
}

}  // namespace ll

LL_REFLECT(PauseScript) {
    r.field("Pausedialouge", &PauseScript::Pausedialouge);
    r.op("ShowPauseDialouge", &PauseScript::ShowPauseDialouge);
    r.op("HidePauseDialouge", &PauseScript::HidePauseDialouge);
}
