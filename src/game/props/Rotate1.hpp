#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// A full turn about z and back, 6 s each way, resting 0.4 s at each end.
class Rotate1 : public ComponentOf<Rotate1> {
  public:
    LL_CLASS(Rotate1)

    void onStart() override;
};

}  // namespace ll
