/*
 * Plays a click when the UI's running click count differs from the last one seen.
 */
#include "game/core/ButtonClickSound.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/ui/UiSystem.hpp"
#include "game/core/SurvivingInstance.hpp"

namespace ll {

Handle<ButtonClickSound> ButtonClickSound::instance;

void ButtonClickSound::ensure(Runtime& rt) {
    if (instance) return;
    Object& o = rt.createObject("ButtonClickSound");
    auto& src = o.addComponent<AudioSource>();
    src.clip = "click";
    src.volume = 0.6f;
    o.addComponent<ButtonClickSound>().click = &src;
}

// Starting from the current count keeps clicks made before this component existed from sounding.
void ButtonClickSound::onCreate() {
    if (SurvivingInstance<ButtonClickSound>::claim(*this, instance)) seen_ = runtime().ui().clicks();
}

// Compares totals, so several clicks between two frames make one sound: from 3 to 5, `clicks`
// rises by 1.
void ButtonClickSound::onFrame() {
    const uint64_t now = runtime().ui().clicks();
    if (now == seen_) return;
    seen_ = now;
    ++clicks;
    if (AudioSource* s = click.get()) s->play();
}

}  // namespace ll

LL_REFLECT(ButtonClickSound) {
    r.field("clicks", &ButtonClickSound::clicks);
    r.field("instance", &ButtonClickSound::instance);
}
