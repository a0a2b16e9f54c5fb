#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ll {

class AdServices;
class Runtime;

// The simulated location-based network: interstitials and rewarded videos cached at the network's
// predefined named locations. It sets itself up from its own configuration; the game only caches,
// asks and shows. Rewarded videos are fetched by the network on its own (it caches them itself).
class LocationInterstitials : public std::enable_shared_from_this<LocationInterstitials> {
  public:
    explicit LocationInterstitials(AdServices& hub) : hub_(hub) {}
    static LocationInterstitials& of(Runtime& rt);
    static const std::vector<std::string>& locations();
    static bool isLocation(const std::string& name);

    void cacheInterstitial(const std::string& location);
    bool hasInterstitial(const std::string& location) const;
    // Shows what is cached there; with nothing cached it shows nothing.
    void showInterstitial(const std::string& location);
    void cacheRewardedVideo(const std::string& location);
    bool hasRewardedVideo(const std::string& location);
    void showRewardedVideo(const std::string& location);

    int cacheRequests(const std::string& location) const;
    // An event of a script: KIND interstitial|rewarded, EVENT cached|uncached|closed, a location.
    std::string raise(const std::string& kind, const std::string& event, const std::string& location);

  private:
    struct Slot {
        int requests = 0;
        bool fetching = false;
        bool cached = false;
        bool showing = false;
        int overlayId = 0;
        int generation = 0;
    };
    using Slots = std::map<std::string, Slot>;
    void fetch(Slots& slots, const std::string& location, bool rewarded);
    void show(Slots& slots, const std::string& location, bool rewarded);
    void dismiss(Slot& s);

    AdServices& hub_;
    Slots interstitials_, rewarded_;
};

}  // namespace ll
