#include "game/ads/DataScript.hpp"

#include "engine/core/Registry.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/menus/BusSelectionScript.hpp"

namespace ll {

DataScript::RewardAdType DataScript::adType = DataScript::RewardAdType::cash500;

// A receiver that is not running (the gameplay controller while the garage is open, or the
// garage during a run) gets nothing, and nothing else happens.
void DataScript::WatchAdSuccess() {
    if (adType == RewardAdType::cash500) {
        if (GamePlayScript* g = GamePlayScript::instance.get()) g->AddCash(500);
    } else if (adType == RewardAdType::ResetPlayer) {
        if (GamePlayScript* g = GamePlayScript::instance.get()) g->ResetPlayerOnWatchVideo();
    }
    if (adType == RewardAdType::VideoCash) {
        if (BusSelectionScript* b = BusSelectionScript::instance.get()) b->AddCashOnVideo();
    }
}

}  // namespace ll

LL_REFLECT(DataScript) {
    r.field("adType", &DataScript::adType, {"cash500", "ResetPlayer", "VideoCash"});
    r.op("WatchAdSuccess", &DataScript::WatchAdSuccess);
}
