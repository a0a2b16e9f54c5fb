#pragma once
#include <string>

#include "engine/core/Object.hpp"

namespace ll {

// A sound source. Headless plays nothing and keeps the state; the window mixes the clip, which
// the game synthesises by name ("checkpoint", "finish", "fail", "crash", "nitro", "music", ...).
class AudioSource : public ComponentOf<AudioSource> {
  public:
    LL_CLASS(AudioSource)
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnStart = false;
    void onStart() override {
        if (playOnStart) play();
    }
    void play() {
        playing_ = true;
        ++plays_;
    }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return plays_; }
    // The mixer ends a one-shot clip when it has played out.
    void finished() { playing_ = false; }

  private:
    bool playing_ = false;
    int plays_ = 0;
};

}  // namespace ll
