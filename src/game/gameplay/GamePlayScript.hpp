#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Routine.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

class VehicleNitro;

// The one controller of a gameplay scene: countdown, level label, the complete and failure
// sequences with reward and unlock, resets and tries, nitro control, pause and scene exits.
class GamePlayScript : public ComponentOf<GamePlayScript> {
  public:
    LL_CLASS(GamePlayScript)
    Handle<Object> Controls;
    Handle<Text> Starttext;
    Handle<Text> levelText;
    Handle<Text> RewardText;
    std::vector<int> LevelReward;
    Handle<Object> PauseDialouge;
    Handle<Object> CompleteDialog;
    Handle<Object> FailDialog;
    Handle<Object> Loading;
    Handle<Image> completeImg;
    Handle<Image> failedImg;
    static Handle<GamePlayScript> instance;
    Handle<Image> CrashedImage;
    Handle<AudioSource> ad1, ad2, ad3;
    Handle<AudioSource> nitroSound;
    Handle<AudioSource> MainSound;
    static int resetTries;
    Handle<Text> triesText;
    Handle<Button> ResetBtn, VideoBtn;
    Handle<VehicleNitro> _nitro;
    std::string CurrentMode;
    bool isreset = false;
    bool countdownOver = false;  // the run's clock and watchers start here, not at the first frame

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    Routine StartText();
    void ShowGameComplete();
    void ShowAdGameComplete();
    void GameCompleteFun();
    void ShowGameOver();
    void ShowAdGameOver();
    void GameOverFun();
    void AddCash(int newCash);
    void ShowRewardedForCash();
    static std::string ToMinuteSeconds(float time);
    void NosPressed(bool isNos);

    // resets and tries
    void ResetPlayerOnCoins();
    void ResetVehicle();
    void ResetPlayerOnWatchVideo();
    void ShowRewardedVideoVehicle();
    void ResetVehicleOnSpot();
    void ResetFun();

    // pause, restart, home
    void pausebuttonclicked();
    void ResumeGame();
    void RestartAfterPause();
    void GotoHomeAfterPause();
    void RestartGame();
    void GoToHome();

    // A screen that keeps the run frozen is up: pause, the controls help or the objective. A
    // screen that goes away lets time run only when none of the others is still showing.
    bool runHeldByScreen() const;
    // The loading cover is up: a scene change is on its way and nothing may pause it.
    bool leaving() const;
};

}  // namespace ll
