#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// Opens and closes one screen panel from buttons (settings, the daily-prize panel).
class PanelSwitch : public ComponentOf<PanelSwitch> {
  public:
    LL_CLASS(PanelSwitch)
    Handle<Object> panel;
    void Show();
    void Hide();
};

}  // namespace ll
