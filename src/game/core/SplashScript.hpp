#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// The start-up scene's timer: the main menu follows after 2 seconds.
class SplashScript : public ComponentOf<SplashScript> {
  public:
    LL_CLASS(SplashScript)
    void onStart() override;
    void LoadNext();
};

}  // namespace ll
