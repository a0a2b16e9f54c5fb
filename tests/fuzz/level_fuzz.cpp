// A level file: read and checked, and when it passes, built into a level template.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/LevelLoader.hpp"

// Obstacle fields are set by name, so the registry is filled first, as the game does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ll::GameSetup::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ll::LevelData level;
    std::string error;
    if (!ll::LevelLoader::parse(text, "fuzz.json", level, error)) return 0;
    ll::Runtime rt;
    rt.log().setEchoLevel(ll::LogLevel::Off);
    ll::LevelLoader::build(rt, level, error);
    return 0;
}
