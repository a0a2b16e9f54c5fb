#pragma once
#include <string>
#include <utility>

#include "engine/core/Object.hpp"
#include "platform/TweenOptions.hpp"
#include "platform/TweenTypes.hpp"

namespace ll {

class Tween;

// The value-tweening package: rotate-by and move-by along the object's own axes, driven by an
// option table. Keys: "x"/"y"/"z" with the amount (whole turns for rotations, world units for
// moves), "time" (seconds per pass, default 1), "delay" (seconds before every pass, default 0),
// "easetype" (number or name, default linear), "looptype" (number or name, default none).
// Bad options never throw: an unknown key is ignored with a warning; a missing or bad axis, a
// negative or non-numeric time or delay logs a warning and the tween does not start.
class Tweener {
  public:
    LL_CLASS(Tweener)
    using EaseType = ll::EaseType;
    using LoopType = ll::LoopType;

    template <class... A>
    static TweenOptions Hash(A&&... pairs) {
        return TweenOptions(std::forward<A>(pairs)...);
    }
    // Both return whether the tween started.
    static bool RotateBy(Object& target, const TweenOptions& options);
    static bool MoveBy(Object& target, const TweenOptions& options);
    // Ends every tween of the object where it stands.
    static void Stop(Object& target);

  private:
    static bool start(Object& target, const TweenOptions& options, bool rotate);
};

}  // namespace ll
