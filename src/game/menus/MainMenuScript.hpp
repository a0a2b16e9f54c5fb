#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

// The main menu: first-start set-up, the privacy notice, the rate prompt, links and the exit dialog.
class MainMenuScript : public ComponentOf<MainMenuScript> {
  public:
    LL_CLASS(MainMenuScript)
    static constexpr const char* kRateLink = "market://details?id=";
    static constexpr const char* kMoreGamesLink = "market://search?q=Quorvane";

    Handle<Object> ExitDialouge;
    Handle<Object> RateDialouge;
    Handle<Object> loading;
    Handle<Object> PrivacyDial;
    Handle<AudioSource> ad;
    // The privacy notice's message: after DECLINE it says why the game closes.
    Handle<Text> PrivacyMessage;
    static constexpr float kDeclineQuitSeconds = 4.0f;
    static constexpr const char* kDeclinedMessage =
        "Loopline shows ads, so it needs\nthis notice accepted to play.\nThe game is closing.";

    void onStart() override;
    void PlayClicked();
    void LL();
    void Accept();
    void decline();
    void QuitDeclined();
    void LikeClicked();
    void LaterClicked();
    void MoreApps_Clicked();
    void PrivacyClicked();
    void ShowExitdialouge();
    void CancleExit();
    void ConfirmExit();

    // The quality level a stored bar fill stands for: one fifth of the bar per level.
    static int qualityLevelForFill(float fill);
    // The engine draws at the level the stored bar shows, so bar and picture agree from the
    // first start on ("Quality" absent reads as the empty bar the first start stores).
    static void applyStoredQuality(Runtime& rt);
};

}  // namespace ll
