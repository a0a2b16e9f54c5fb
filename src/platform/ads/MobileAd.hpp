#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdRequest.hpp"
#include "platform/ads/AdState.hpp"

namespace ll {

class MobileAdSdk;

// An interstitial, the shared rewarded video or a banner of the mobile network. Handlers are
// added, never replaced, and are called on the service's own event thread.
class MobileAd : public std::enable_shared_from_this<MobileAd> {
  public:
    enum class Kind { Interstitial, RewardedVideo, Banner };
    enum class Position { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
    struct Size {
        int width = 320, height = 50;  // density-independent units
        bool operator==(const Size&) const = default;
    };
    static constexpr Size kStandardBanner{320, 50};
    struct Reward {
        std::string type;
        double amount = 0;
    };
    template <class... A>
    class Event {
      public:
        void add(std::function<void(A...)> h) { handlers_.push_back(std::move(h)); }
        size_t size() const { return handlers_.size(); }
        const std::vector<std::function<void(A...)>>& handlers() const { return handlers_; }

      private:
        std::vector<std::function<void(A...)>> handlers_;
    };

    MobileAd(std::weak_ptr<MobileAdSdk> sdk, Kind kind, std::string adUnitId, Size size, Position position)
        : sdk_(std::move(sdk)),
          kind_(kind),
          adUnitId_(std::move(adUnitId)),
          size_(size),
          position_(position) {}

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;  // the failure message
    Event<> onAdOpening;
    Event<> onAdStarted;                // rewarded video only
    Event<const Reward&> onAdRewarded;  // rewarded video only
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

    // Interstitials and banners. A load may start while the ad is still on screen (the rewarded
    // video asks for its next one as soon as it has paid).
    void loadAd(const AdRequest& request);
    // The rewarded video, for an ad unit.
    void loadAd(const AdRequest& request, const std::string& adUnitId);
    bool isLoaded() const { return state_ == AdState::Loaded; }
    // Shows a loaded interstitial or rewarded video; anything else shows nothing.
    void show();
    // Banners: removes it from the screen for good; it takes no further calls.
    void destroy();

    Kind kind() const { return kind_; }
    AdState state() const { return state_; }
    bool showing() const { return showing_; }
    const std::string& adUnitId() const { return adUnitId_; }
    Size size() const { return size_; }
    Position position() const { return position_; }
    const std::optional<AdRequest>& lastRequest() const { return lastRequest_; }
    int loads() const { return loads_; }

  private:
    friend class MobileAdSdk;
    std::weak_ptr<MobileAdSdk> sdk_;
    Kind kind_;
    std::string adUnitId_;
    Size size_;
    Position position_;
    AdState state_ = AdState::Created;
    std::optional<AdRequest> lastRequest_;
    int loads_ = 0;
    int overlayId_ = 0;
    bool showing_ = false;
};

}  // namespace ll
