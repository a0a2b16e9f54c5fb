#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/ClipSynth.hpp"

namespace ll {

class Log;
class Runtime;
class AudioSource;

// Plays the runtime's audio sources through SDL audio. Once a frame it matches voices to the
// sources (play, replay, stop, volume, pitch, loop) and tells a one-shot source when its clip has
// played out. Without a sound device it keeps the same timing, silently.
class AudioMixer {
  public:
    explicit AudioMixer(Log& log) : log_(log) {}
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // False when no device opened; the mixer then runs silently.
    bool open();
    void sync(Runtime& rt, float unscaledDt);
    bool hasDevice() const { return device_ != 0; }
    size_t voiceCount() const { return voices_.size(); }
    float masterVolume = 1.0f;

    // Mixes frames of interleaved stereo into out; the device callback and tests use it.
    void mix(float* out, int frames);
    // The loudest sample the voices of a clip gave in the last mix (0 when none played); for
    // tests, which mix themselves without a device.
    float peakOf(const std::string& clip) const;
    // Clips made and kept for playing; for tests.
    size_t cachedClips() const { return clips_.size(); }
    // Syncs a long clip stays cached once no voice plays it: long enough to bridge a change of
    // scene, short enough that the menu music is gone by the time a run gets busy.
    static constexpr uint64_t kIdleSyncs = 30;
    static constexpr size_t kLongClip = ClipSynth::kRate;  // samples

  private:
    struct Voice {
        uint64_t id;
        std::shared_ptr<const Clip> clip;
        std::string name;
        float peak = 0;       // of the last mix
        double position = 0;  // in clip samples
        float volume = 1, pitch = 1;
        bool loop = false, done = false;
    };
    struct Tracked {
        std::weak_ptr<const void> life;
        uint64_t voice = 0;
        int playCount = 0;
        uint64_t seen = 0;
    };
    std::shared_ptr<const Clip> clip(const std::string& name);
    Voice* find(uint64_t id);
    void remove(uint64_t id);
    void lock();
    void unlock();

    Log& log_;
    uint32_t device_ = 0;
    int outRate_ = ClipSynth::kRate;
    std::vector<Voice> voices_;  // shared with the device thread under its lock
    std::unordered_map<const AudioSource*, Tracked> tracked_;
    struct CachedClip {
        std::shared_ptr<const Clip> clip;
        uint64_t used = 0;  // the last sync a voice held it
    };
    // Drops long clips no voice has played for a while (the menu music during a run); short
    // ones cost little to keep and would cost a synth on every play.
    void forgetIdleClips();
    std::map<std::string, CachedClip> clips_;
    std::set<std::string> unknown_;
    uint64_t nextVoice_ = 1, syncs_ = 0;
};

}  // namespace ll
