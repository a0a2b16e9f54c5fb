#pragma once
#include <glm/glm.hpp>

#include "engine/core/Object.hpp"

namespace ll {

// Raises the crash sequence: the vehicle lying on its side or roof, nearly still, for
// `tippedSeconds`; stuck (held in place while a pedal is pressed, or wedged at a lean) for
// `stuckSeconds`; or fallen below the level's fall height. It stops the vehicle and runs
// pointScript.ShowPlayerBody, whose stunt-failed dialog offers a way on and a way out.
class CrashWatcher : public ComponentOf<CrashWatcher> {
  public:
    LL_CLASS(CrashWatcher)
    float tippedSeconds = 2.0f;
    float tippedSpeed = 2.0f;  // units/s; faster counts as driving (a loop)
    float tippedUp = 0.2f;     // the vehicle's up axis pointing this little upward counts as tipped
    float stuckSeconds = 4.0f;
    float stuckRadius = 1.0f;  // units; moving less than this counts as not moving
    float wedgedUp = 0.7f;     // leaning more than about 45 degrees and not moving is wedged
    float fallHeight = -30.0f;
    float tippedFor = 0.0f;
    float stuckFor = 0.0f;
    int crashes = 0;

    void onFrame() override;
    void Crash();

  private:
    bool levelRead_ = false;
    glm::vec3 stuckAt_{0.0f};
};

}  // namespace ll
