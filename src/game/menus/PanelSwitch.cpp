/*
 * Registers Show and Hide as operations that switch one panel on or off; with no panel set, both
 * do nothing.
 */
#include "game/menus/PanelSwitch.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

void PanelSwitch::Show() {
    if (panel) panel->setActive(true);
}

void PanelSwitch::Hide() {
    if (panel) panel->setActive(false);
}

}  // namespace ll

LL_REFLECT(PanelSwitch) {
    r.field("panel", &PanelSwitch::panel);
    r.op("Show", &PanelSwitch::Show);
    r.op("Hide", &PanelSwitch::Hide);
}
