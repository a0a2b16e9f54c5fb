#pragma once
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "game/trial/Replay.hpp"

namespace ll {

// The personal best of this level and vehicle drives along: a see-through model with no body,
// placed each frame where the best run's vehicle was at the same reading of the run's clock.
// Its poses come from the best run's replay; a missing, damaged or outdated replay, or the
// setting off, leaves the run without a ghost.
class TrialGhost : public ComponentOf<TrialGhost> {
  public:
    LL_CLASS(TrialGhost)
    static constexpr float kAlpha = 0.35f;
    bool shown = false;   // a ghost drives this run
    int ghostMillis = 0;  // the time of the run it shows
    std::string why;      // why there is none, for the log and tests
    Handle<Object> model;

    void onFrame() override;
    void onLateFrame() override;
    // The setting, read by the settings screen too.
    static bool wanted(Runtime& rt);

  private:
    void tryLoad();
    void place();
    bool tried_ = false;
    Replay best_;
};

}  // namespace ll
