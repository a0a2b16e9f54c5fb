#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/trial/Replay.hpp"

namespace ll {

class Component;
class Object;
class Runtime;

// How a replay names the controls it presses and the content it was driven on.
struct ReplayControls {
    // Object names from the root, a sibling of the same name told apart by "#N".
    static std::string pathOf(const Object& o);
    static Component* find(Runtime& rt, const Replay::Control& c);
    // The level file of a run, under the content folder: "levels/ladder/01.json".
    static std::string levelFile(const std::string& mode, int level);
    // Of the level's track and the vehicles: a replay only re-drives on the same ones.
    static uint64_t contentChecksum(const std::filesystem::path& contentDir,
                                    const std::string& trackChecksum);
};

}  // namespace ll
