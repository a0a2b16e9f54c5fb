/*
 * Sets up the main menu and answers its buttons. onStart seeds the preferences of a first run,
 * decides which dialogs to show, sets the music volume and puts the stored quality and settings on
 * the device. After that the button methods do the work, sharing state through the saved
 * preferences. Two steps are deferred by method name: PlayClicked leads to LL, and decline leads
 * to QuitDeclined unless Accept cancels it first.
 */
#include "game/menus/MainMenuScript.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/core/musicScript.hpp"
#include "game/menus/SettingScript.hpp"

namespace ll {

namespace {
// An empty handle is passed over, so a scene may leave any of these dialogs out.
void setShown(const Handle<Object>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// Rounds to the nearest fifth: 0.6 gives 3, and a fill a hair below 0.6 after float steps still
// gives 3, where truncation would give 2. NaN and infinity return 0 before lround, which has no
// defined result for them.
int MainMenuScript::qualityLevelForFill(float fill) {
    if (!std::isfinite(fill)) return 0;
    return std::clamp(static_cast<int>(std::lround(fill * 5.0f)), 0, 5);
}

void MainMenuScript::applyStoredQuality(Runtime& rt) {
    const int level = qualityLevelForFill(readSaved(rt.prefs(), keys::Quality));
    if (rt.device().qualityLevel() != level) rt.device().setQualityLevel(level, true);
}

void MainMenuScript::onStart() {
    auto& prefs = runtime().prefs();
    // Seeding must come before the reads below, which use the music volume and the quality it
    // stores. The flag then keeps later visits from overwriting the player's choices.
    if (readSaved(prefs, keys::Firrrrr) == 0) {
        writeSaved(prefs, keys::Quality, 0.0f);
        writeSaved(prefs, keys::Music, 1.0f);
        writeSaved(prefs, keys::Firrrrr, 1);
    }
    setShown(PrivacyDial, readSaved(prefs, keys::Privacy) == 0);

    // The menu's own player removes itself when one survives from an earlier visit; the volume
    // belongs on the one that plays.
    AudioSource* src = ad.get();
    if ((!src || src->destroyed()) && musicScript::instance)
        src = musicScript::instance->object().getComponent<AudioSource>();
    if (src) src->volume = readSaved(prefs, keys::Music);

    int r = readSaved(prefs, keys::RateCont);
    int rated = readSaved(prefs, keys::AlreadyRated);
    // The prompt shows for counts 1, 4, 7 and so on until a rating is recorded. The test uses the
    // count as it stood before this visit moves it on.
    setShown(RateDialouge, rated == 0 && r % 3 == 1);
    writeSaved(prefs, keys::RateCont, countOn(r));
    applyStoredQuality(runtime());
    SettingScript::applyStored(runtime());
}

void MainMenuScript::PlayClicked() {
    setShown(loading, true);
    if (auto* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    invokeSceneChange("LL", 1.0f);
}

void MainMenuScript::LL() {
    runtime().loadScene("LevelSelection");
}

// Cancelling the pending quit lets a player who declined change their mind during the wait. The
// stored 1 keeps onStart from showing the notice again.
void MainMenuScript::Accept() {
    cancelInvoke("QuitDeclined");
    writeSaved(runtime().prefs(), keys::Privacy, 1);
    setShown(PrivacyDial, false);
}

// The player reads why before the game goes; the notice stays answerable until then.
void MainMenuScript::decline() {
    if (PrivacyMessage) PrivacyMessage->text = kDeclinedMessage;
    runtime().log().info("The ads notice was declined; the game closes.");
    // Dropping the earlier call first means a second press restarts the wait instead of leaving
    // two quits pending.
    cancelInvoke("QuitDeclined");
    invoke("QuitDeclined", kDeclineQuitSeconds);
}

void MainMenuScript::QuitDeclined() {
    runtime().device().quit();
}

// The rating is recorded on the press itself, so the prompt stays away whatever the player does in
// the store.
void MainMenuScript::LikeClicked() {
    runtime().device().openUrl(kRateLink + runtime().device().applicationId);
    writeSaved(runtime().prefs(), keys::AlreadyRated, 1);
    setShown(RateDialouge, false);
}

// AlreadyRated stays as it is, so the prompt can return on a later visit.
void MainMenuScript::LaterClicked() {
    setShown(RateDialouge, false);
}

void MainMenuScript::MoreApps_Clicked() {
    runtime().device().openUrl(kMoreGamesLink);
}

void MainMenuScript::PrivacyClicked() {
    // openUrl refuses anything but https and market addresses.
    runtime().device().openUrl(runtime().settings().text("/app/privacyPolicyUrl"));
}

void MainMenuScript::ShowExitdialouge() {
    setShown(ExitDialouge, true);
}

void MainMenuScript::CancleExit() {
    setShown(ExitDialouge, false);
}

void MainMenuScript::ConfirmExit() {
    runtime().device().quit();
}

}  // namespace ll

// LL and QuitDeclined are registered under the same strings that the deferred calls pass, so
// rename them together.
LL_REFLECT(MainMenuScript) {
    r.field("ExitDialouge", &MainMenuScript::ExitDialouge);
    r.field("RateDialouge", &MainMenuScript::RateDialouge);
    r.field("loading", &MainMenuScript::loading);
    r.field("PrivacyDial", &MainMenuScript::PrivacyDial);
    r.field("PrivacyMessage", &MainMenuScript::PrivacyMessage);
    r.field("ad", &MainMenuScript::ad);
    r.op("PlayClicked", &MainMenuScript::PlayClicked);
    r.op("LL", &MainMenuScript::LL);
    r.op("Accept", &MainMenuScript::Accept);
    r.op("decline", &MainMenuScript::decline);
    r.op("QuitDeclined", &MainMenuScript::QuitDeclined);
    r.op("LikeClicked", &MainMenuScript::LikeClicked);
    r.op("LaterClicked", &MainMenuScript::LaterClicked);
    r.op("MoreApps_Clicked", &MainMenuScript::MoreApps_Clicked);
    r.op("PrivacyClicked", &MainMenuScript::PrivacyClicked);
    r.op("ShowExitdialouge", &MainMenuScript::ShowExitdialouge);
    r.op("CancleExit", &MainMenuScript::CancleExit);
    r.op("ConfirmExit", &MainMenuScript::ConfirmExit);
}
