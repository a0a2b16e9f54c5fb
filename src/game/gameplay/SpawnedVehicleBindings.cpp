/*
 * Walks the bindings of the buttons under this object and moves those aimed at a vehicle template
 * to the matching component of the selected vehicle. The vehicle must already be selected when
 * onStart runs, or the bindings stay as they are.
 */
#include "game/gameplay/SpawnedVehicleBindings.hpp"

#include <vector>

#include "engine/core/ClassInfo.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/ui/Button.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"

namespace ll {

void SpawnedVehicleBindings::onStart() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!v) return;
    std::vector<Component*> own;
    v->getComponentsInChildren(own);
    std::vector<Button*> buttons;
    object().getComponentsInChildren(buttons);
    auto retarget = [&](std::vector<UiBinding>& list) {
        for (auto& b : list) {
            Component* t = b.target.get();
            if (!t || !t->object().isTemplate()) continue;
            // The class must be exactly the same, and the first match wins. Without a match the
            // binding keeps its template target.
            for (Component* c : own)
                if (&c->classInfo() == &t->classInfo()) {
                    b.target = c;
                    ++retargeted;
                    break;
                }
        }
    };
    for (Button* b : buttons) {
        retarget(b->onPress);
        retarget(b->onRelease);
        retarget(b->onClick);
    }
}

}  // namespace ll

LL_REFLECT(SpawnedVehicleBindings) {
    r.field("retargeted", &SpawnedVehicleBindings::retargeted);
}
