#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

void buildLevelSelectionScene(Runtime& rt) {
    LayoutKit::camera(rt, "Camera", {0, 3, -10}, {0, 0, 0});
    Object& ui = LayoutKit::canvas(rt);
    LayoutKit::text(ui, "SceneTitle", "LevelSelection", {0.5f, 0.9f}, {0, 0}, {800, 80}, 48);
}

}  // namespace ll
