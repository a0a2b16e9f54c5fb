#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// A full turn about z every 6 s, easing in and out of each turn.
class Rotate2 : public ComponentOf<Rotate2> {
  public:
    LL_CLASS(Rotate2)

    void onStart() override;
};

}  // namespace ll
