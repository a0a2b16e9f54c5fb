#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/TweenTypes.hpp"

namespace ll {

// One running tween: what it does to its object and how far along it is. The pose it sets is a
// pure function of the game time it has run, so long runs do not drift and a pause resumes
// exactly where it stopped.
class Tween {
  public:
    enum class Kind { RotateBy, MoveBy };

    Kind kind = Kind::RotateBy;
    glm::vec3 amount{0.0f};  // turns about (rotate) or units along (move) the object's own axes
    float time = 1.0f;       // seconds per pass
    float delay = 0.0f;      // seconds before every pass
    EaseType ease = EaseType::linear;
    LoopType loop = LoopType::none;

    // The fraction of the amount in place after `elapsed` seconds.
    float progressAt(double elapsed) const;
    bool finishedAt(double elapsed) const;

    // Advances by dt and returns how much the applied fraction changed, which the caller turns
    // into a rotation or a move of the object.
    float advance(double dt);
    double elapsed() const { return elapsed_; }
    float applied() const { return applied_; }
    bool finished() const { return finishedAt(elapsed_); }

    uint64_t bornFrame = 0;  // a tween does not take the frame time of the frame it began in

  private:
    double elapsed_ = 0.0;
    float applied_ = 0.0f;
};

}  // namespace ll
