#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// The level-complete screen's next buttons, one pair per ladder.
class GameCompleteScript : public ComponentOf<GameCompleteScript> {
  public:
    LL_CLASS(GameCompleteScript)
    void NextClicked();
    void LoadNextLevel();
    void NextClickedMegaRamp();
    void LoadNextLevelMegaramp();
};

}  // namespace ll
