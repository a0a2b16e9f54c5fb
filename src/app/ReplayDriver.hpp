#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Handle.hpp"

namespace ll {

class Runtime;
class TimeTrialScript;
struct Replay;

// Drives a saved run again, one recorded frame at a time: each frame with the time step it had,
// each press before the frame or inside its UI pass as it came. Checking a replay runs it to the
// end at once; watching one runs it at the pace the viewer sets.
class ReplayDriver {
  public:
    ReplayDriver() = default;
    ReplayDriver(const ReplayDriver&) = delete;
    ReplayDriver& operator=(const ReplayDriver&) = delete;
    ~ReplayDriver();
    // Puts a runtime that is set up (but not started, or finished with an earlier run) at the
    // recording's start in the run's scene. Empty on success, else why it cannot be driven.
    std::string begin(Runtime& rt, const Replay& replay);
    // One recorded frame; false once the run is over (finished, gone astray or out of frames).
    bool step();
    bool over() const { return over_; }
    uint32_t framesDone() const { return frame_; }
    float nextFrameDt() const;
    TimeTrialScript* trial() const;
    // Once over: empty when the run reached the finish at the recorded time and frame, else what
    // differs. seconds: the time reached.
    std::string verdict(double& seconds) const;

  private:
    void stop();
    Runtime* rt_ = nullptr;
    const Replay* replay_ = nullptr;
    Handle<TimeTrialScript> trial_;
    uint32_t frame_ = 0;
    size_t before_ = 0, inside_ = 0;
    bool over_ = true;
    std::string why_;
};

}  // namespace ll
