/*
 * Enters the engine's component classes in the registry it is given, one line per class. A new
 * component class needs its own line here to be known by name.
 */
#include "engine/EngineClasses.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

void registerEngineClasses(Registry& reg) {
    LL_REGISTER(Animator, reg);
    LL_REGISTER(AudioSource, reg);
    LL_REGISTER(Button, reg);
    LL_REGISTER(Camera, reg);
    LL_REGISTER(DragArea, reg);
    LL_REGISTER(Image, reg);
    LL_REGISTER(MeshRenderer, reg);
    LL_REGISTER(SkyLook, reg);
    LL_REGISTER(Text, reg);
    LL_REGISTER(Text3D, reg);
    LL_REGISTER(UiElement, reg);
}

}  // namespace ll
