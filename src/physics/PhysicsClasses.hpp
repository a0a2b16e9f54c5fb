#pragma once

namespace ll {

class Registry;

// Names every component class of the physics layer, and the script probes it answers.
void registerPhysicsClasses(Registry& reg);

}  // namespace ll
