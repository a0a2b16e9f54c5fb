#pragma once
#include <string>

#include "engine/core/Object.hpp"
#include "platform/TweenTypes.hpp"

namespace ll {

// Hands one rotation of the obstacle, set up in the scene, to the tweener when the scene starts.
class Rotate : public ComponentOf<Rotate> {
  public:
    LL_CLASS(Rotate)
    std::string angle = "y";     // axis key: "x", "y" or "z"
    float rotationSpeed = 1.0f;  // turns per pass
    float tim = 1.0f;            // seconds per pass
    EaseType ease = EaseType::linear;
    LoopType lop = LoopType::loop;
    float delay = 0.0f;
    void onStart() override;
};

}  // namespace ll
