#pragma once
#include <string>

#include "app/Options.hpp"

namespace ll {

class Runtime;
struct Replay;

// --headless --replay FILE: drives a saved run again and checks it ends as it was recorded.
class ReplayCheck {
  public:
    static int main(const Options& opt);
    // Re-drives the replay in a runtime set up but not yet started. Empty when the run reached
    // the finish at the recorded time, else what differs. seconds: the time reached.
    static std::string drive(Runtime& rt, const Replay& replay, double& seconds);
};

}  // namespace ll
