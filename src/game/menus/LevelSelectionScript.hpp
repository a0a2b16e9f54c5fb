#pragma once
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

struct ModeInfo;

// Mode and level selection: writes the chosen mode and level and loads the gameplay scene.
class LevelSelectionScript : public ComponentOf<LevelSelectionScript> {
  public:
    LL_CLASS(LevelSelectionScript)
    static constexpr int kLevels = 20;
    static constexpr int kMegaLevels = 10;

    Handle<Object> CareerLevelsPanel;
    Handle<Object> MegaRampPanel;
    Handle<Object> Loading;
    std::vector<Handle<Button>> locks;
    std::vector<Handle<Image>> locks_Img;
    std::vector<Handle<Button>> locksMegaRamp;
    std::vector<Handle<Image>> locks_ImgMegaRamp;
    // Says why a pressed level is locked; hides itself after a while.
    Handle<Text> LockedNotice;
    static constexpr float kNoticeSeconds = 3.0f;

    void onStart() override;
    void CareerClicked();
    void MegaRampClicked();
    void EndlessClicked();
    void SelectLevel(int level);
    void SelectLevelMegaRamp(int level);
    void loadNextLevelFree();
    void loadNextLevel();
    void loadNextLevelMega();
    void BackClicked();
    void CheckLevelMode();
    // A press on a locked level (from 0) of the shown ladder.
    void LockedLevelPressed(int level);
    void HideLockedNotice();

  private:
    void applyLocks(const ModeInfo& ladder, std::vector<Handle<Button>>& buttons,
                    std::vector<Handle<Image>>& padlocks);
};

}  // namespace ll
