/*
 * Maps stored mode numbers to rows describing each mode, and finds the current level through the
 * row's key.
 */
#include "game/core/GameMode.hpp"

#include "engine/services/PreferenceStore.hpp"

namespace ll {

namespace {
// Rows are indexed by GameMode's number, so their order must match the enum.
const ModeInfo kModes[] = {
    {GameMode::Free, "free", "FreeMode", "FreeMode", nullptr, nullptr, 1},
    {GameMode::Ladder, "ladder", "Level1", "LevelsMode", &keys::C_Level, &keys::T_Levels, 20},
    {GameMode::MegaRamp, "megaramp", "MegaRampMode", "MegaRampMode", &keys::C_LevelMega,
     &keys::T_LevelsMegaRamp, 10},
};
}  // namespace

const ModeInfo& modeInfo(GameMode m) {
    return kModes[static_cast<int>(m)];
}

const ModeInfo* modeNamed(const std::string& name) {
    for (const ModeInfo& m : kModes)
        if (name == m.name) return &m;
    return nullptr;
}

GameMode storedMode(const PreferenceStore& p, bool* known) {
    const int v = readSaved(p, keys::Mode);
    // A new mode must also raise this upper bound.
    const bool ok = v >= 0 && v <= 2;
    if (known) *known = ok;
    return ok ? static_cast<GameMode>(v) : GameMode::Free;
}

void storeMode(PreferenceStore& p, GameMode m) {
    writeSaved(p, keys::Mode, static_cast<int>(m));
}

// A stored mode of 2 reads C_LevelMega; 0 or an unknown 7 returns the fallback.
int storedLevel(const PreferenceStore& p, int fallback) {
    bool known = false;
    const ModeInfo& m = modeInfo(storedMode(p, &known));
    return known && m.level ? readSaved(p, *m.level) : fallback;
}

}  // namespace ll
