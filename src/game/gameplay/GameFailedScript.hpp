#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// The failure screen's buttons; they leave without an interstitial.
class GameFailedScript : public ComponentOf<GameFailedScript> {
  public:
    LL_CLASS(GameFailedScript)
    void RestartClicked();
    void HomeClicked();
};

}  // namespace ll
