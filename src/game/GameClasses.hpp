#pragma once

namespace ll {

class Registry;

// Names every component class of the game in the registry.
void registerGameClasses(Registry& reg);

}  // namespace ll
