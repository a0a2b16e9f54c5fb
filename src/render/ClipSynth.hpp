#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ll {

// A mono clip at the synth's sample rate, in 16 bits: the music alone would take megabytes in
// floats, for nothing a player could hear.
struct Clip {
    static constexpr float kFull = 32767.0f;  // the sample value of 1.0
    std::vector<int16_t> samples;
    bool loopable = false;  // made to repeat without a seam
    float at(size_t i) const { return static_cast<float>(samples[i]) / kFull; }
};

// The game's sounds, made from oscillators and noise rather than shipped as files:
// "engine" (a rumble whose pitch the game raises with speed), the vehicles' engines
// "engine_car", "engine_bus", "engine_bike" and "engine_plane", "tyres" (a loop of skid noise),
// "impact", "landing", "hurdle", "glass", "shift" (a gear change), "checkpoint", "finish",
// "fail", "crash", "nitro", "click", and the loops "music" (menus) and "drive" (a run).
class ClipSynth {
  public:
    static constexpr int kRate = 44100;
    // nullptr for names it does not know.
    static std::shared_ptr<const Clip> make(const std::string& name);
};

}  // namespace ll
