#pragma once
#include <memory>
#include <string>
#include <vector>

namespace ll {

// A mono clip at the synth's sample rate.
struct Clip {
    std::vector<float> samples;
    bool loopable = false;  // made to repeat without a seam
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
