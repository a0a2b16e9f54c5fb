#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

class pointScript;

// Drains the vehicle's time bar over the level's time limit while the run is on. At zero the
// bar is emptied through pointScript.FillTimetoZero, the vehicle stops and the time-up dialog
// offers a revive (rewarded video) or giving up (pointScript.GameOverCall).
class TimeBarScript : public ComponentOf<TimeBarScript> {
  public:
    LL_CLASS(TimeBarScript)
    float timeLimit = 0.0f;  // taken from the built level on the first frame
    float timeLeft = 0.0f;
    bool timedOut = false;
    Handle<Text> timeText;
    Handle<Object> TimeUpDialog;
    Handle<Object> barFrame;  // the bar's backdrop, hidden with the bar on a level without a clock

    void onFrame() override;
    void Revive();  // a rewarded video on the time-up screen succeeded
    void ReviveClicked();
    void GiveUp();

  private:
    pointScript* vehiclePoints() const;
    void showTime();
    bool levelRead_ = false;
    // What the text shows (whole seconds, or none) and on which text: made again only on a change.
    int shownSeconds_ = 0;
    const Text* shownOn_ = nullptr;
};

}  // namespace ll
