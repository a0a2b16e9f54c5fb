#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/AudioSource.hpp"

namespace ll {

// Clicks whenever an on-screen button is clicked, in every scene. It lives on from scene to
// scene, so the click is heard even when the button loads another scene.
class ButtonClickSound : public ComponentOf<ButtonClickSound> {
  public:
    LL_CLASS(ButtonClickSound)
    Handle<AudioSource> click;
    int clicks = 0;  // clicks played
    static Handle<ButtonClickSound> instance;

    // The surviving click player, made on the first call.
    static void ensure(Runtime& rt);
    void onCreate() override;
    void onFrame() override;

  private:
    uint64_t seen_ = 0;
};

}  // namespace ll
