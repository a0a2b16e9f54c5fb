#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "platform/ads/AdState.hpp"

namespace ll {

class SocialAdSdk;

// An interstitial or rewarded-video ad object of the social network. Its events reach the game on
// the main thread, through the scene object it is registered with; one handler per event, a later
// setting replaces the earlier one.
class SocialAd : public std::enable_shared_from_this<SocialAd> {
  public:
    enum class Kind { Interstitial, RewardedVideo };
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const std::string&)>;

    SocialAd(std::weak_ptr<SocialAdSdk> sdk, Kind kind, std::string placementId)
        : sdk_(std::move(sdk)), kind_(kind), placementId_(std::move(placementId)) {}

    Kind kind() const { return kind_; }
    const std::string& placementId() const { return placementId_; }
    AdState state() const { return state_; }
    bool isLoaded() const { return state_ == AdState::Loaded; }

    void registerWith(Object& o) { registered_ = &o; }
    void setOnLoaded(Handler h) { loaded_ = std::move(h); }
    void setOnFailed(ErrorHandler h) { failed_ = std::move(h); }
    void setOnImpression(Handler h) { impression_ = std::move(h); }
    void setOnClicked(Handler h) { clicked_ = std::move(h); }
    void setOnClosed(Handler h) { closed_ = std::move(h); }
    void setOnActivityDestroyed(Handler h) { activityDestroyed_ = std::move(h); }
    // Rewarded videos only: the network's server checked (or could not check) the reward.
    void setOnRewardValidated(Handler h) { validated_ = std::move(h); }
    void setOnRewardNotValidated(Handler h) { notValidated_ = std::move(h); }

    // Request an ad for this object; ignored once released.
    void load();
    // Shows a loaded ad; anything else (loading, shown, released) shows nothing and answers false.
    bool show();
    // Release: the object takes no further calls and raises no further events.
    void dispose();

  private:
    friend class SocialAdSdk;
    std::weak_ptr<SocialAdSdk> sdk_;
    Kind kind_;
    std::string placementId_;
    AdState state_ = AdState::Created;
    bool requested_ = false;
    int overlayId_ = 0;
    Handle<Object> registered_;
    Handler loaded_, impression_, clicked_, closed_, activityDestroyed_, validated_, notValidated_;
    ErrorHandler failed_;
};

}  // namespace ll
