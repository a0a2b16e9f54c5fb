#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// A second pause panel of its own that freezes the game while shown.
class PauseScript : public ComponentOf<PauseScript> {
  public:
    LL_CLASS(PauseScript)
    Handle<Object> Pausedialouge;
    void ShowPauseDialouge();
    void HidePauseDialouge();
};

}  // namespace ll
