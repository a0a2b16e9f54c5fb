/*
 * Finds the level description in a running scene by taking the first LevelInfo the runtime holds,
 * and registers its fields by name for the reflection registry.
 */
#include "game/gameplay/LevelInfo.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

LevelInfo* LevelInfo::current(Runtime& rt) {
    return rt.findFirst<LevelInfo>();
}

}  // namespace ll

LL_REFLECT(LevelInfo) {
    r.field("levelName", &LevelInfo::levelName);
    r.field("file", &LevelInfo::file);
    r.field("reward", &LevelInfo::reward);
    r.field("timeLimit", &LevelInfo::timeLimit);
    r.field("fallHeight", &LevelInfo::fallHeight);
    r.field("ceiling", &LevelInfo::ceiling);
    r.field("objective", &LevelInfo::objective);
}
