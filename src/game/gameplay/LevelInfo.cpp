#include "game/gameplay/LevelInfo.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Handle<LevelInfo> LevelInfo::current;

void LevelInfo::onCreate() {
    current = this;
}

}  // namespace ll

using namespace ll;
LL_REFLECT(LevelInfo) {
    r.field("levelName", &LevelInfo::levelName);
    r.field("file", &LevelInfo::file);
    r.field("reward", &LevelInfo::reward);
    r.field("timeLimit", &LevelInfo::timeLimit);
    r.field("fallHeight", &LevelInfo::fallHeight);
    r.field("ceiling", &LevelInfo::ceiling);
    r.field("objective", &LevelInfo::objective);
    r.field("current", &LevelInfo::current);
}
