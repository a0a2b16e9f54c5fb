#pragma once

namespace ll {

class Registry;

// Names every component class of the platform services in the registry.
void registerPlatformClasses(Registry& reg);

}  // namespace ll
