#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Routine.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/ui/Image.hpp"

namespace ll {

// Rides on the player's vehicle and turns its trigger contacts with the track into run events.
// Owns the run-over gate `over`, the time bar and the crash sequence.
class pointScript : public ComponentOf<pointScript> {
  public:
    LL_CLASS(pointScript)
    Handle<AudioSource> ad1, ad2, ad3;
    static bool over;
    Handle<Object> StuntFailedDialouge;
    Handle<Image> CrashedImage;
    Handle<Image> videoBar;
    bool isHit = false;

    void onStart() override;
    void onTriggerEnter(Object& other) override;
    void onTriggerExit(Object& other) override;

    void ResetHit();
    void FillTimeAgain();
    void FillTimetoZero();
    void GameOVER();
    void ShowPlayerBody();
    void HidePlayerBody();
    void ShowStuntDialouge();
    void STOP_CAR();
    void GameOverCall();
    Routine ShowCrashedStatus();
};

}  // namespace ll
