#include "engine/core/Object.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/ads/SocialAdsClient.hpp"
#include "game/core/SplashScript.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

// The splash: a title card for 2 seconds, then the main menu.
void buildStartupScene(Runtime& rt) {
    LayoutKit::camera(rt, "SplashCamera", {0, 2, -10}, {0, 1, 0});
    rt.createObject("Splash").addComponent<SplashScript>();
    // The ad manager and its two clients start here and survive every scene change.
    rt.createObject("AdsManager").addComponent<AdsManager>();
    rt.createObject("SocialAdsClient").addComponent<SocialAdsClient>();
    rt.createObject("MobileAdsClient").addComponent<MobileAdsClient>();
    Object& ui = LayoutKit::canvas(rt);
    LayoutKit::fullPanel(ui, "Backdrop", {0.05f, 0.07f, 0.12f, 1.0f});
    LayoutKit::text(ui, "Title", "LOOPLINE", {0.5f, 0.55f}, {0, 0}, {900, 140}, 110,
                    {1.0f, 0.78f, 0.2f, 1.0f});
    LayoutKit::text(ui, "Maker", "a Quorvane game", {0.5f, 0.4f}, {0, 0}, {600, 60}, 34,
                    {0.8f, 0.85f, 0.95f, 1.0f});
}

}  // namespace ll
