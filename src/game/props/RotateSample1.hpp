#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// Three quarters of a turn about z and back, 3 s each way, resting 0.4 s at each end.
class RotateSample1 : public ComponentOf<RotateSample1> {
  public:
    LL_CLASS(RotateSample1)

    void onStart() override;
};

}  // namespace ll
