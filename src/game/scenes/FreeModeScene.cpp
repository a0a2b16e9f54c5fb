#include "engine/core/Object.hpp"
#include "game/ads/FreeModeAdLoad.hpp"
#include "game/scenes/GameplayHud.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

// Free driving: the free track through a level handler of its own, so resets and obstacles work.
void buildFreeModeScene(Runtime& rt) {
    GameplayHud::buildScene(rt, GameplayHud::Kind::Free);
    // Timed interstitials: a small "Ad is Loading..." panel over the drive, hidden until due.
    Object& ui = LayoutKit::canvas(rt, "AdLoadCanvas");
    Image& panel = LayoutKit::panel(ui, "AdPanel", {0.5f, 0.5f}, {0, 0}, {560, 110}, {0, 0, 0, 0.75f}, false);
    Text& text =
        LayoutKit::text(panel.object(), "AdText", "Ad is Loading...", {0.5f, 0.5f}, {0, 0}, {540, 90}, 40);
    panel.object().setActive(false);
    Object& env = rt.createObject("Env");
    env.setActive(false);
    auto& ads = rt.createObject("FreeModeAdLoad").addComponent<FreeModeAdLoad>();
    ads.AdPanel = &panel.object();
    ads.AdText = &text;
    ads.Env = &env;
}

}  // namespace ll
