#pragma once
#include "engine/Handle.hpp"
#include "engine/Object.hpp"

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
