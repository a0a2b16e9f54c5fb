#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// Raises the crash sequence: the vehicle lying on its side or roof, nearly still, for
// `tippedSeconds`, or fallen below the level's fall height. It stops the vehicle and runs
// pointScript.ShowPlayerBody, whose stunt-failed dialog offers a way on and a way out.
class CrashWatcher : public ComponentOf<CrashWatcher> {
  public:
    LL_CLASS(CrashWatcher)
    float tippedSeconds = 2.0f;
    float tippedSpeed = 2.0f;  // units/s; faster counts as driving (a loop)
    float tippedUp = 0.2f;     // the vehicle's up axis pointing this little upward counts as tipped
    float fallHeight = -30.0f;
    float tippedFor = 0.0f;
    int crashes = 0;

    void onFrame() override;
    void Crash();

  private:
    bool levelRead_ = false;
};

}  // namespace ll
