#pragma once
#include <vector>

#include "engine/core/Object.hpp"
#include "platform/Tween.hpp"

namespace ll {

// Runs the tweens of the object it sits on, in game time, and ends with that object. Added by
// Tweener on first use. A body-less object has its transform moved every frame; a kinematic
// body is moved every physics step so that what it hits is pushed.
class TweenRunner : public ComponentOf<TweenRunner> {
  public:
    LL_CLASS(TweenRunner)
    TweenRunner() = default;
    // A copied object starts its own tweens; it does not inherit the original's.
    TweenRunner(const TweenRunner& o) : ComponentOf<TweenRunner>(o) {}

    void add(Tween tween);
    void Stop() { tweens_.clear(); }
    const std::vector<Tween>& tweens() const { return tweens_; }

    void onFrame() override;
    void onPhysicsStep() override;

  private:
    bool movesBody() const;
    void step(double dt, bool framePass);
    std::vector<Tween> tweens_;
};

}  // namespace ll
