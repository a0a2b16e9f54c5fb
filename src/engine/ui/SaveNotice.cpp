/*
 * Mirrors the store's refusal of saves onto a banner: update reads the flag on each call, builds
 * the panel and its text on the first refusal, then switches that same object on or off. shown
 * reports the banner only while it is active in the world.
 */
#include "engine/ui/SaveNotice.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

void SaveNotice::update(Runtime& rt) {
    const bool refused = rt.prefs().savesRefused();
    if (!banner_ && !refused) return;
    if (!banner_) {
        Object& o = rt.createObject(kObjectName);
        rt.survive(o);
        auto& panel = o.addComponent<Image>();
        // Anchor and pivot are both the middle of the top edge, so the panel hangs 10 units below
        // it.
        panel.anchor = panel.pivot = {0.5f, 1.0f};
        panel.offset = {0.0f, -10.0f};
        panel.size = {1000.0f, 48.0f};
        panel.color = {0.55f, 0.08f, 0.06f, 0.92f};
        auto& label = o.addChild("Text").addComponent<Text>();
        label.stretch = true;
        label.text = kText;
        label.fontSize = 24.0f;
        label.color = {1.0f, 1.0f, 1.0f, 1.0f};
        banner_ = &o;
        rt.log().warning("SaveNotice: told the player that progress cannot be saved");
    }
    banner_->setActive(refused);
    // A scene loaded since adds its own panels after it; the notice stays on top of them.
    if (refused) rt.bringToFront(*banner_);
}

Object* SaveNotice::shown() const {
    return banner_ && banner_->activeInWorld() ? banner_.get() : nullptr;
}

}  // namespace ll
