/*
 * Turns the saved level number into a list index, makes sure that level has a template, and puts
 * an active copy of it under parent. Control runs from onStart to InitializeLevels, which uses
 * buildMissing to fill just the entry it needs. The index must be converted before
 * InitializeLevels runs, as that method uses currentLevel directly on Levels. The start point and
 * the handler itself are shared through static handles.
 */
#include "game/gameplay/LevelsHandlerScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/SaveKeys.hpp"

namespace ll {

Handle<Object> LevelsHandlerScript::lastCheckPointPosition;
Handle<LevelsHandlerScript> LevelsHandlerScript::instance;

void LevelsHandlerScript::onStart() {
    instance = this;
    auto& prefs = runtime().prefs();
    currentLevel = storedLevel(prefs, currentLevel);
    currentLevel = levelBelow(currentLevel);
    InitializeLevels();
}

void LevelsHandlerScript::buildMissing(int index) {
    // An entry that is already filled is kept, so asking twice for the same index builds it once.
    // Without a builder or with an index outside the list nothing happens, and callers must check
    // the entry afterwards.
    if (!levelBuilder || index < 0 || static_cast<size_t>(index) >= Levels.size() || Levels[index]) return;
    Levels[index] = levelBuilder(index);
}

void LevelsHandlerScript::InitializeLevels() {
    // Runs before the copy is made, so the direct children are off by the time the chosen level is
    // switched on. A second call adds another copy; it does not replace the first.
    DeactiveAllLevels();
    buildMissing(currentLevel);
    const bool inRange =
        currentLevel >= 0 && static_cast<size_t>(currentLevel) < Levels.size() && Levels[currentLevel];
    if (!inRange) {
        // A stored level outside the ladder (0 when the key is absent, or past the last one):
        // play level 1 rather than an empty scene.
        runtime().log().info("Level " + std::to_string(static_cast<long long>(currentLevel) + 1) +
                             " has no template; building level 1");
        currentLevel = 0;
        buildMissing(currentLevel);
    }
    if (static_cast<size_t>(currentLevel) < Levels.size() && Levels[currentLevel]) {
        Object& copy = runtime().instantiate(*Levels[currentLevel], parent.get());
        copy.setActive(true);
    } else {
        runtime().log().error("The level handler holds no level to build");
    }
    lastCheckPointPosition = CarsPositions;
}

void LevelsHandlerScript::DeactiveAllLevels() {
    for (auto& c : object().children()) c->setActive(false);
}

}  // namespace ll

LL_REFLECT(LevelsHandlerScript) {
    r.field("CarsPositions", &LevelsHandlerScript::CarsPositions);
    r.field("currentLevel", &LevelsHandlerScript::currentLevel);
    r.field("lastCheckPointPosition", &LevelsHandlerScript::lastCheckPointPosition);
    r.field("instance", &LevelsHandlerScript::instance);
    r.field("Levels", &LevelsHandlerScript::Levels);
    r.field("parent", &LevelsHandlerScript::parent);
    r.op("InitializeLevels", &LevelsHandlerScript::InitializeLevels);
    r.op("DeactiveAllLevels", &LevelsHandlerScript::DeactiveAllLevels);
}
