#include "game/core/musicScript.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

void buildMainMenuScene(Runtime& rt) {
    LayoutKit::camera(rt, "Camera", {0, 3, -10}, {0, 0, 0});
    Object& sound = rt.createObject("MainmenuSound");
    auto& src = sound.addComponent<AudioSource>();
    src.clip = "music";
    src.loop = true;
    src.playOnStart = true;
    sound.addComponent<musicScript>().ad = &src;
    Object& ui = LayoutKit::canvas(rt);
    LayoutKit::text(ui, "SceneTitle", "MainMenu", {0.5f, 0.9f}, {0, 0}, {800, 80}, 48);
}

}  // namespace ll
