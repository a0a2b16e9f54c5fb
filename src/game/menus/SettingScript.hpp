#pragma once
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

// The settings screen: music and effects volumes and graphics quality, each a bar with a + and a
// - button; the driving field of view, full screen, the ghost of the best run, and the driving keys. Every
// choice is saved and applied again at the next start.
class SettingScript : public ComponentOf<SettingScript> {
  public:
    LL_CLASS(SettingScript)
    static constexpr float kStep = 0.2f;
    static constexpr float kFovStep = 5.0f, kFovMin = 40.0f, kFovMax = 90.0f, kFovDefault = 50.0f;

    Handle<Image> QualtiyBar;
    Handle<Image> MusicBar;
    int qualityno = 0;
    Handle<AudioSource> ad;
    Handle<Image> SoundBar;
    Handle<Text> FovValue;
    Handle<Button> FullScreenButton;
    Handle<Button> GhostButton;  // the best run driving along in time trials, on or off
    Handle<Object> ControlsPanel;
    std::vector<Handle<Button>> keyButtons;  // one per driving action, labelled with its key
    Handle<Text> ControlsHint;
    int choosing = -1;  // the action waiting for its new key, -1 none

    void onStart() override;
    void onFrame() override;
    void MusicIncrease();
    void MusicDecrease();
    void QualityIncrease();
    void QualityDecrease();
    void SoundIncrease();
    void SoundDecrease();
    void FovIncrease();
    void FovDecrease();
    void ToggleFullScreen();
    void ToggleGhost();
    void ShowControls();
    void HideControls();
    void ChooseKey(int action);

    // The saved settings, on the device and the input: called as the menu starts.
    static void applyStored(Runtime& rt);

  private:
    void stepMusic(float by);
    void stepQuality(float by, int levelBy);
    void stepFov(float by);
    void showChoices();
};

}  // namespace ll
