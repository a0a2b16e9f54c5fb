#include "app/GameSetup.hpp"

#include <cstdio>

#include "engine/Runtime.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

std::string GameSetup::install(Runtime& rt, const Options& /*opt*/) {
    registerScenes(rt.scenes());
    return {};
}

bool GameSetup::hasWindow() { return false; }

int GameSetup::runWindow(Runtime&, const Options&, std::function<bool()>) {
    std::fprintf(stderr, "loopline: this build has no window yet\n");
    return 2;
}

int GameSetup::runAutoplay(Runtime&, const Options&) {
    std::fprintf(stderr, "loopline: the autopilot is not part of this build yet\n");
    return 2;
}

}  // namespace ll
