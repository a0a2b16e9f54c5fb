/*
 * Runs one gameplay scene from countdown to end dialog. onStart launches a three-second countdown
 * that shows Controls and sets countdownOver; the run then ends through ShowGameComplete, which
 * also pays the ladder reward, or ShowGameOver. Both show a picture first and reach their dialog
 * through two queued calls, one second apart. Resets move the selected vehicle's Rigidbody, either
 * to the last checkpoint or upright where it is. The pause, restart and home buttons share the
 * time scale, and delayed calls do not run while it is 0.
 */
#include "game/gameplay/GamePlayScript.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/DataScript.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/ObjectiveScript.hpp"
#include "game/gameplay/PauseScript.hpp"
#include "game/gameplay/TimeBarScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/trial/TimeTrialScript.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

Handle<GamePlayScript> GamePlayScript::instance;
// Static, so the count outlives a scene; onCreate refills it for each run.
int GamePlayScript::resetTries = 3;

namespace {
// An empty handle is skipped, so a scene may leave out any of these widgets.
void setShown(const Handle<Object>& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}
template <class T>
void setShown(const Handle<T>& c, bool on) {
    if (T* p = c.get()) p->object().setActive(on);
}
void setText(const Handle<Text>& t, const std::string& s) {
    if (Text* p = t.get()) p->text = s;
}
Rigidbody* vehicleBody() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    return v ? v->getComponent<Rigidbody>() : nullptr;
}
// Pitch and roll are dropped, so a reset vehicle stands upright and keeps just a heading.
glm::quat yawOnly(float deg) {
    return glm::angleAxis(glm::radians(deg), glm::vec3(0, 1, 0));
}

// One ladder's end of run: reward and unlock, as the levels and the mega-ramp ladders share it.
void payLevel(Runtime& rt, GamePlayScript& gp, const ModeInfo& ladder) {
    auto& prefs = rt.prefs();
    const int t = readSaved(prefs, *ladder.open);
    const int c = readSaved(prefs, *ladder.level);
    int r = 0;
    // Levels count from 1 and rewards from 0, so level 3 takes entry 2. The c >= 1 test keeps a
    // saved 0 from reading entry -1.
    if (c >= 1 && static_cast<size_t>(c) <= gp.LevelReward.size()) {
        r = gp.LevelReward[c - 1];
        writeSaved(prefs, keys::Cash, readSaved(prefs, keys::Cash) + static_cast<float>(r));
    } else {
        // A level outside the ladder has no reward entry: nothing is paid.
        rt.log().info("No reward for level " + std::to_string(c) + " of " + ladder.level->name);
    }
    setText(gp.RewardText, std::to_string(r));
    // Finishing the newest open level opens the next: with 5 of 10 open, level 5 opens 6, while
    // replaying level 3 pays again and opens nothing. At level 10 the count stays.
    if (t == c && t < ladder.levels) writeSaved(prefs, *ladder.open, t + 1);
}
}  // namespace

void GamePlayScript::onCreate() {
    runtime().setTimeScale(1.0f);
    instance = this;
    resetTries = 3;
    countdownOver = false;
    auto& prefs = runtime().prefs();
    bool known = false;
    // storedMode returns a mode even when it recognizes none, so known decides whether the name
    // can be used.
    const GameMode mode = storedMode(prefs, &known);
    if (known)
        CurrentMode = modeInfo(mode).currentMode;
    else
        CurrentMode.clear();
}

void GamePlayScript::onEnable() {
    if (!runtime().device().online()) return;
    if (MobileAdsClient* m = MobileAdsClient::instance.get()) m->RequestBanner();
}

void GamePlayScript::onDisable() {
    if (MobileAdsClient* m = MobileAdsClient::instance.get()) m->HideBanner();
}

void GamePlayScript::onStart() {
    startRoutine(StartText());
    auto& prefs = runtime().prefs();
    bool known = false;
    const ModeInfo& mode = modeInfo(storedMode(prefs, &known));
    // A mode may have no level key, so the pointer is tested before it is read.
    if (known && mode.level) setText(levelText, "Level " + std::to_string(readSaved(prefs, *mode.level)));
    _nitro = nullptr;
    // Looked up once: the vehicle has to be selected by now for NosPressed to find its particles.
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) _nitro = v->getComponent<VehicleNitro>();
}

// A coroutine, so onStart does not wait for the count. CrashWatcher ignores the vehicle until the
// last two steps are done: Controls shown and countdownOver set.
Routine GamePlayScript::StartText() {
    setText(Starttext, "3");
    co_await WaitSeconds{1};
    setText(Starttext, "2");
    co_await WaitSeconds{1};
    setText(Starttext, "1");
    co_await WaitSeconds{1};
    setText(Starttext, "");
    setText(levelText, "");
    setShown(Controls, true);
    countdownOver = true;
}

// The dialog opens two seconds after the picture, by way of ShowAdGameComplete and
// GameCompleteFun. The reward is paid here at the start, so this must run once per finished run.
void GamePlayScript::ShowGameComplete() {
    if (AudioSource* s = MainSound.get()) s->stop();
    setShown(completeImg, true);
    if (TimeTrialScript* t = TimeTrialScript::instance.get()) t->Finished();
    for (GameMode ladder : {GameMode::Ladder, GameMode::MegaRamp})
        if (CurrentMode == modeInfo(ladder).currentMode) payLevel(runtime(), *this, modeInfo(ladder));
    invoke("ShowAdGameComplete", 1.0f);
}

void GamePlayScript::ShowAdGameComplete() {
    invoke("GameCompleteFun", 1.0f);
}

void GamePlayScript::GameCompleteFun() {
    setShown(completeImg, false);
    setShown(CompleteDialog, true);
}

// A kinematic body no longer responds to forces, so the vehicle stays still behind the picture
// until GameOverFun switches it off. Hiding Controls also idles CrashWatcher.
void GamePlayScript::ShowGameOver() {
    setShown(failedImg, true);
    if (AudioSource* s = ad3.get()) s->play();
    if (AudioSource* s = MainSound.get()) s->stop();
    if (Rigidbody* rb = vehicleBody()) rb->setKinematic(true);
    setShown(Controls, false);
    invoke("ShowAdGameOver", 1.0f);
}

void GamePlayScript::ShowAdGameOver() {
    invoke("GameOverFun", 1.0f);
}

void GamePlayScript::GameOverFun() {
    setShown(failedImg, false);
    setShown(FailDialog, true);
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) v->setActive(false);
}

void GamePlayScript::AddCash(int newCash) {
    auto& prefs = runtime().prefs();
    writeSaved(prefs, keys::Cash, readSaved(prefs, keys::Cash) + static_cast<float>(newCash));
}

void GamePlayScript::ShowRewardedForCash() {
    // Set before the ad is asked for, so the kind of reward is settled by the time the ad ends.
    DataScript::adType = DataScript::RewardAdType::cash500;
    if (AdsManager* m = AdsManager::instance.get()) m->ShowRewardedVideo();
}

// 125.9 becomes 125, then 2 minutes and 5 seconds, and reads 2 : 05; the extra zero keeps seconds
// at two digits.
std::string GamePlayScript::ToMinuteSeconds(float time) {
    const int whole = static_cast<int>(time);  // truncated toward zero
    const int minutes = whole / 60;
    const int seconds = whole - minutes * 60;
    return std::to_string(minutes) + (seconds <= 9 ? " : 0" : " : ") + std::to_string(seconds);
}

void GamePlayScript::NosPressed(bool isNos) {
    VehicleNitro::isNitro = isNos;
    if (VehicleNitro* n = _nitro.get())
        if (Object* p = n->NitroParticles.get()) p->setActive(isNos);
    if (AudioSource* s = nitroSound.get()) {
        if (isNos)
            s->play();
        else
            s->stop();
    }
}

// ---------------------------------------------------------------- resets and tries

void GamePlayScript::ResetPlayerOnCoins() {
    // t is the count before this press. From 3 and 2 the vehicle is just reset; from 1 it is reset
    // for the last time and the video button replaces the reset button; from 0 there is no reset
    // and the run ends.
    const int t = resetTries;
    if (t == 0) ShowGameOver();
    if (t == 1) {
        setShown(ResetBtn, false);
        setShown(VideoBtn, true);
    }
    if (resetTries >= 1) {
        ResetVehicle();
        // ResetVehicle returns early without a checkpoint, before it frees the body, so the body
        // is freed here too.
        if (Rigidbody* rb = vehicleBody()) rb->setKinematic(false);
    }
    resetTries = resetTries - 1;
    setText(triesText, std::to_string(resetTries));
}

// Puts the vehicle 1.6 units above the last checkpoint, turned to the checkpoint's heading. It
// needs both a checkpoint and a body; if one is missing, nothing moves.
void GamePlayScript::ResetVehicle() {
    Object* c = LevelsHandlerScript::lastCheckPointPosition.get();
    Rigidbody* b = vehicleBody();
    if (!c || !b) {
        runtime().log().info("No checkpoint to reset the vehicle to");
        return;
    }
    const float y = c->localEuler().y;
    b->setKinematic(false);
    b->moveRotation(yawOnly(y));
    b->movePosition(c->position() + glm::vec3(0.0f, 1.6f, 0.0f));
    // Without this the vehicle would carry on with the speed and spin it had before the reset.
    b->setVelocity(glm::vec3(0.0f));
    b->setAngularVelocity(glm::vec3(0.0f));
}

// Costs no try: resetTries is left as it is.
void GamePlayScript::ResetPlayerOnWatchVideo() {
    ResetVehicle();
    // A video watched on the time-up screen also buys the run its time back.
    if (TimeBarScript* t = runtime().findFirst<TimeBarScript>()) t->Revive();
}

void GamePlayScript::ShowRewardedVideoVehicle() {
    DataScript::adType = DataScript::RewardAdType::ResetPlayer;
    if (AdsManager* m = AdsManager::instance.get()) m->ShowRewardedVideo();
}

// Rights the vehicle where it is, at most once a second: isreset blocks further presses until
// ResetFun clears it. The flag is set before the vehicle check, so a press without a vehicle also
// starts the wait. No try is spent.
void GamePlayScript::ResetVehicleOnSpot() {
    if (isreset) return;
    isreset = true;
    invoke("ResetFun", 1.0f);
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    Rigidbody* b = vehicleBody();
    if (!v || !b) return;
    const float y = v->localEuler().y;
    b->moveRotation(yawOnly(y));
    // From where the body is, not where it was last drawn.
    b->movePosition(b->position() + glm::vec3(0.0f, 1.6f, 0.0f));
    b->setVelocity(glm::vec3(0.0f));
    b->setAngularVelocity(glm::vec3(0.0f));
}

void GamePlayScript::ResetFun() {
    isreset = false;
}

// ---------------------------------------------------------------- pause, restart, home

bool GamePlayScript::runHeldByScreen() const {
    // Three screens can hold the run, two of them owned by other components on this object; an
    // empty handle counts as closed.
    auto shown = [](const Handle<Object>& o) { return o && o->activeSelf(); };
    if (shown(PauseDialouge)) return true;
    if (auto* p = object().getComponent<PauseScript>(); p && shown(p->Pausedialouge)) return true;
    if (auto* o = object().getComponent<ObjectiveScript>(); o && shown(o->ObjDialouge)) return true;
    return false;
}

// True from the moment the loading panel shows, which covers the second before a queued load asks
// for its scene.
bool GamePlayScript::leaving() const {
    return (Loading && Loading->activeSelf()) || runtime().sceneChangePending();
}

void GamePlayScript::pausebuttonclicked() {
    // Frozen now, the delayed load after NEXT would never fire and leave only "Loading...".
    if (leaving()) return;
    setShown(PauseDialouge, true);
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitialOnPause();
    runtime().setTimeScale(0.0f);
}

void GamePlayScript::ResumeGame() {
    setShown(PauseDialouge, false);
    // Its own dialog is hidden first, or it would count as still holding the run. If another
    // screen is open, the time scale is left alone.
    if (!runHeldByScreen()) runtime().setTimeScale(1.0f);
}

void GamePlayScript::RestartAfterPause() {
    setShown(Loading, true);
    // Loads the running scene again by name, which starts the countdown and the tries afresh.
    runtime().loadScene(runtime().sceneName());
    runtime().setTimeScale(1.0f);
}

void GamePlayScript::GotoHomeAfterPause() {
    setShown(Loading, true);
    runtime().setTimeScale(1.0f);
    runtime().loadScene("MainMenu");
}

void GamePlayScript::RestartGame() {
    setShown(Loading, true);
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitial();
    runtime().loadScene(runtime().sceneName());
    runtime().setTimeScale(1.0f);
}

void GamePlayScript::GoToHome() {
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitial();
    setShown(Loading, true);
    runtime().setTimeScale(1.0f);
    runtime().loadScene("MainMenu");
}

}  // namespace ll

// The strings given to invoke, such as ShowAdGameOver and ResetFun, are op names in this list, so
// a rename has to change both.
LL_REFLECT(GamePlayScript) {
    r.field("Controls", &GamePlayScript::Controls);
    r.field("Starttext", &GamePlayScript::Starttext);
    r.field("levelText", &GamePlayScript::levelText);
    r.field("RewardText", &GamePlayScript::RewardText);
    r.field("LevelReward", &GamePlayScript::LevelReward);
    r.field("PauseDialouge", &GamePlayScript::PauseDialouge);
    r.field("CompleteDialog", &GamePlayScript::CompleteDialog);
    r.field("FailDialog", &GamePlayScript::FailDialog);
    r.field("Loading", &GamePlayScript::Loading);
    r.field("completeImg", &GamePlayScript::completeImg);
    r.field("failedImg", &GamePlayScript::failedImg);
    r.field("instance", &GamePlayScript::instance);
    r.field("CrashedImage", &GamePlayScript::CrashedImage);
    r.field("ad1", &GamePlayScript::ad1);
    r.field("ad2", &GamePlayScript::ad2);
    r.field("ad3", &GamePlayScript::ad3);
    r.field("nitroSound", &GamePlayScript::nitroSound);
    r.field("MainSound", &GamePlayScript::MainSound);
    r.field("resetTries", &GamePlayScript::resetTries);
    r.field("triesText", &GamePlayScript::triesText);
    r.field("ResetBtn", &GamePlayScript::ResetBtn);
    r.field("VideoBtn", &GamePlayScript::VideoBtn);
    r.field("_nitro", &GamePlayScript::_nitro);
    r.field("CurrentMode", &GamePlayScript::CurrentMode);
    r.field("isreset", &GamePlayScript::isreset);
    r.field("countdownOver", &GamePlayScript::countdownOver);
    r.op("ShowGameComplete", &GamePlayScript::ShowGameComplete);
    r.op("ShowAdGameComplete", &GamePlayScript::ShowAdGameComplete);
    r.op("GameCompleteFun", &GamePlayScript::GameCompleteFun);
    r.op("ShowGameOver", &GamePlayScript::ShowGameOver);
    r.op("ShowAdGameOver", &GamePlayScript::ShowAdGameOver);
    r.op("GameOverFun", &GamePlayScript::GameOverFun);
    r.op("AddCash", &GamePlayScript::AddCash);
    r.op("ShowRewardedForCash", &GamePlayScript::ShowRewardedForCash);
    r.op("ToMinuteSeconds", &GamePlayScript::ToMinuteSeconds);
    r.op("NosPressed", &GamePlayScript::NosPressed);
    r.op("ResetPlayerOnCoins", &GamePlayScript::ResetPlayerOnCoins);
    r.op("ResetVehicle", &GamePlayScript::ResetVehicle);
    r.op("ResetPlayerOnWatchVideo", &GamePlayScript::ResetPlayerOnWatchVideo);
    r.op("ShowRewardedVideoVehicle", &GamePlayScript::ShowRewardedVideoVehicle);
    r.op("ResetVehicleOnSpot", &GamePlayScript::ResetVehicleOnSpot);
    r.op("ResetFun", &GamePlayScript::ResetFun);
    r.op("pausebuttonclicked", &GamePlayScript::pausebuttonclicked);
    r.op("ResumeGame", &GamePlayScript::ResumeGame);
    r.op("RestartAfterPause", &GamePlayScript::RestartAfterPause);
    r.op("GotoHomeAfterPause", &GamePlayScript::GotoHomeAfterPause);
    r.op("RestartGame", &GamePlayScript::RestartGame);
    r.op("GoToHome", &GamePlayScript::GoToHome);
}
