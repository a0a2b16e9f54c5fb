#pragma once
#include <string>

#include "game/core/SaveKeys.hpp"

namespace ll {

// What the player chose to drive, stored by number under keys::Mode.
enum class GameMode { Free = 0, Ladder = 1, MegaRamp = 2 };

// One row per mode: its scene and, for the two ladders, where its progress is kept.
struct ModeInfo {
    GameMode mode;
    const char* name;         // "free", "ladder", "megaramp": the command line and level folders
    const char* scene;        // the scene that plays it
    const char* currentMode;  // GamePlayScript::CurrentMode while it plays
    const IntKey* level;      // the level being played; null for free driving
    const IntKey* open;       // the highest open level
    int levels;               // levels in the ladder
};

// The modes, in GameMode order.
const ModeInfo& modeInfo(GameMode m);
// The row named "free", "ladder" or "megaramp"; null for another name.
const ModeInfo* modeNamed(const std::string& name);
// The stored mode; a number of no mode reads as free driving with `known` false.
GameMode storedMode(const PreferenceStore& p, bool* known = nullptr);
void storeMode(PreferenceStore& p, GameMode m);
// The stored level of the stored mode's ladder; `fallback` in free driving.
int storedLevel(const PreferenceStore& p, int fallback);

}  // namespace ll
