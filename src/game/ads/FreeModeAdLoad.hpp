#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Routine.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

// Timed interstitials in free mode: a short "Ad is Loading..." countdown, then an interstitial,
// first 120 s after the scene starts and every 150 s after that, in game time.
class FreeModeAdLoad : public ComponentOf<FreeModeAdLoad> {
  public:
    LL_CLASS(FreeModeAdLoad)
    Handle<Object> AdPanel;
    Handle<Text> AdText;
    Handle<Object> Env;

    void ActiveEnv();
    void CallCoRoutine();
    void LoadnewAd();
    Routine AdLoading();

    void onStart() override;

  private:
    void say(const char* text);
};

}  // namespace ll
