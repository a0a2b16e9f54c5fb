#include "game/gameplay/ObjectiveScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/gameplay/GamePlayScript.hpp"

namespace ll {

void ObjectiveScript::onStart() {
    runtime().setTimeScale(0.0f);
}

void ObjectiveScript::OKClicked() {
    if (Object* c = controls.get()) c->setActive(true);
    if (Object* d = ObjDialouge.get()) d->setActive(false);
    // Confirmed over the pause screen: the run stays frozen until that screen lets it go.
    GamePlayScript* gp = GamePlayScript::instance.get();
    if (!gp || !gp->runHeldByScreen()) runtime().setTimeScale(1.0f);
}

}  // namespace ll

LL_REFLECT(ObjectiveScript) {
    r.field("ObjDialouge", &ObjectiveScript::ObjDialouge);
    r.field("controls", &ObjectiveScript::controls);
    r.op("OKClicked", &ObjectiveScript::OKClicked);
}
