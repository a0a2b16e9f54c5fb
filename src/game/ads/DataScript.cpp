// Placeholder so callers link until reward dispatch lands; the ads work replaces this file.
#include "game/ads/DataScript.hpp"

#include "engine/Registry.hpp"

namespace ll {

DataScript::RewardAdType DataScript::adType = DataScript::RewardAdType::cash500;
void DataScript::WatchAdSuccess() {}

}  // namespace ll

using namespace ll;
LL_REFLECT(DataScript) {
    r.field("adType", &DataScript::adType, {"cash500", "ResetPlayer", "VideoCash"});
    r.op("WatchAdSuccess", &DataScript::WatchAdSuccess);
}
