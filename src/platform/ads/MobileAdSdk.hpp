#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdEventThread.hpp"
#include "platform/ads/MobileAd.hpp"

namespace ll {

class AdServices;
class Runtime;

// The simulated mobile ad service: interstitials, one shared rewarded video and banners. Like the
// real service it raises every event on a thread of its own; the game hands them to the main
// thread itself.
class MobileAdSdk : public std::enable_shared_from_this<MobileAdSdk> {
  public:
    explicit MobileAdSdk(AdServices& hub) : hub_(hub) {}
    static MobileAdSdk& of(Runtime& rt);

    void initialize(const std::string& applicationId);
    int initializations() const { return initializations_; }
    const std::string& applicationId() const { return applicationId_; }
    std::shared_ptr<MobileAd> createInterstitial(const std::string& adUnitId);
    // The single rewarded-video object of the service.
    std::shared_ptr<MobileAd> rewardBasedVideo();
    std::shared_ptr<MobileAd> createBanner(const std::string& adUnitId, MobileAd::Size size,
                                           MobileAd::Position position);
    // Banners created and not destroyed.
    int liveBanners() const;

    // An event of a script: KIND interstitial|rewarded|banner. Returns once the event thread has
    // called every handler.
    std::string raise(const std::string& kind, const std::string& event,
                      const std::vector<std::string>& data);
    std::vector<std::shared_ptr<MobileAd>> ads(MobileAd::Kind kind) const;
    AdEventThread& eventThread() { return thread_; }

  private:
    friend class MobileAd;
    enum class Event { Loaded, Failed, Opening, Started, Rewarded, Closed, LeftApplication };
    void loadRequested(MobileAd& ad);
    void showRequested(MobileAd& ad);
    void destroyed(MobileAd& ad);
    // Changes the state on the main thread, then raises the event on the event thread and waits
    // for it, so a run repeats exactly.
    void deliver(MobileAd& ad, Event e, const std::string& message = {}, MobileAd::Reward reward = {});
    void track(const std::shared_ptr<MobileAd>& ad);
    static const char* kindName(MobileAd::Kind k);

    AdServices& hub_;
    std::string applicationId_;
    int initializations_ = 0;
    int nextBannerId_ = 1;
    std::shared_ptr<MobileAd> rewarded_;
    std::vector<std::weak_ptr<MobileAd>> ads_;
    std::vector<std::shared_ptr<MobileAd>> onScreen_;
    AdEventThread thread_;  // last: joined before the rest goes
};

}  // namespace ll
