#pragma once
#include "engine/core/Component.hpp"

namespace ll {

// The reward a rewarded video was promised, and its payment when a network reports success.
class DataScript {
  public:
    LL_CLASS(DataScript)
    enum class RewardAdType { cash500 = 0, ResetPlayer = 1, VideoCash = 2 };
    // Set by the screen that offers a video; paying leaves it as it is.
    static RewardAdType adType;
    static void WatchAdSuccess();
};

}  // namespace ll
