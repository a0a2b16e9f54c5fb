/*
 * Runs free mode's ad break. A repeating timer opens the panel and starts a routine that rewrites
 * the text each second, closes the panel and asks AdsManager for an interstitial. Empty handles
 * are skipped, so a missing panel or text does not stop the ad.
 */
#include "game/ads/FreeModeAdLoad.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "game/ads/AdsManager.hpp"

namespace ll {

void FreeModeAdLoad::onStart() {
    invoke("ActiveEnv", 0.1f);
    invokeRepeating("CallCoRoutine", 120.0f, 150.0f);
}

void FreeModeAdLoad::ActiveEnv() {
    if (Object* e = Env.get()) e->setActive(true);
}

void FreeModeAdLoad::CallCoRoutine() {
    // The game runs on under the panel; the time scale is left alone.
    if (Object* p = AdPanel.get()) p->setActive(true);
    startRoutine(AdLoading());
}

void FreeModeAdLoad::say(const char* text) {
    if (Text* t = AdText.get()) t->text = text;
}

// Four one-second waits put the request 4 s after the panel opens: with calls at 120 s and 270 s,
// the ad is asked for at about 124 s and 274 s.
Routine FreeModeAdLoad::AdLoading() {
    say("Ad is Loading...");
    co_await WaitSeconds{1};
    say("Ad is Loading... 03 ");
    co_await WaitSeconds{1};
    say("Ad is Loading... 02 ");
    co_await WaitSeconds{1};
    say("Ad is Loading... 01 ");
    co_await WaitSeconds{1};
    if (Object* p = AdPanel.get()) p->setActive(false);
    LoadnewAd();
}

void FreeModeAdLoad::LoadnewAd() {
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitial();
}

}  // namespace ll

LL_REFLECT(FreeModeAdLoad) {
    r.field("AdPanel", &FreeModeAdLoad::AdPanel);
    r.field("AdText", &FreeModeAdLoad::AdText);
    r.field("Env", &FreeModeAdLoad::Env);
    r.op("ActiveEnv", &FreeModeAdLoad::ActiveEnv);
    r.op("CallCoRoutine", &FreeModeAdLoad::CallCoRoutine);
    r.op("LoadnewAd", &FreeModeAdLoad::LoadnewAd);
}
