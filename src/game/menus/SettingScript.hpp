#pragma once
#include "engine/services/AudioSource.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Image.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The settings screen: music volume and graphics quality, each a bar with a + and a - button.
class SettingScript : public ComponentOf<SettingScript> {
  public:
    LL_CLASS(SettingScript)
    static constexpr float kStep = 0.2f;

    Handle<Image> QualtiyBar;
    Handle<Image> MusicBar;
    int qualityno = 0;
    Handle<AudioSource> ad;

    void onStart() override;
    void onFrame() override;
    void MusicIncrease();
    void MusicDecrease();
    void QualityIncrease();
    void QualityDecrease();

  private:
    void stepMusic(float by);
    void stepQuality(float by, int levelBy);
};

}  // namespace ll
