#pragma once

namespace ll {

class Registry;

// Names every component class of the engine in the registry; the game's set-up calls it once.
void registerEngineClasses(Registry& reg);

}  // namespace ll
