/*
 * Drives the mode and level screen: a mode button stores the mode, shows the matching panel and
 * refreshes its locks, and a level button stores the level and starts a delayed scene load. The
 * preferences carry the choice, both between these methods and on to the gameplay scene. The free
 * mode has no levels, so it skips the panels and goes straight to loading.
 */
#include "game/menus/LevelSelectionScript.hpp"

#include <algorithm>
#include <string>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/SaveKeys.hpp"

namespace ll {

namespace {
void setShown(const Handle<Object>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// The delayed loads run in scaled time; a frozen previous scene must not stall them.
void LevelSelectionScript::onStart() {
    runtime().setTimeScale(1.0f);
}

void LevelSelectionScript::LockedLevelPressed(int level) {
    if (!LockedNotice) return;
    const std::string n = std::to_string(level + 1);
    // Levels count from 0 here but from 1 on screen, so level 4 gives "Level 5 is locked: finish
    // level 4 first." The level before has the number of the index itself, and the lower bound of
    // 1 keeps index 0 from naming a level 0.
    const std::string before = std::to_string(std::max(level, 1));
    LockedNotice->text = "Level " + n + " is locked: finish level " + before + " first.";
    LockedNotice->object().setActive(true);
    // A hide still pending from an earlier press would cut the new notice short, so it is
    // cancelled and the full time starts again.
    cancelInvoke("HideLockedNotice");
    invoke("HideLockedNotice", kNoticeSeconds);
}

void LevelSelectionScript::HideLockedNotice() {
    if (LockedNotice) LockedNotice->object().setActive(false);
}

void LevelSelectionScript::CareerClicked() {
    setShown(CareerLevelsPanel, true);
    setShown(MegaRampPanel, false);
    // The mode must be stored before CheckLevelMode runs, since that reads it back to decide which
    // ladder's locks to set.
    storeMode(runtime().prefs(), GameMode::Ladder);
    CheckLevelMode();
}

void LevelSelectionScript::MegaRampClicked() {
    setShown(CareerLevelsPanel, false);
    setShown(MegaRampPanel, true);
    storeMode(runtime().prefs(), GameMode::MegaRamp);
    CheckLevelMode();
}

void LevelSelectionScript::EndlessClicked() {
    storeMode(runtime().prefs(), GameMode::Free);
    setShown(CareerLevelsPanel, false);
    setShown(MegaRampPanel, false);
    setShown(Loading, true);
    if (auto* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    // The load waits a second, with the loading screen already up. It is requested by name, so the
    // string has to match the op registered at the end.
    invokeSceneChange("loadNextLevelFree", 1.0f);
}

void LevelSelectionScript::SelectLevel(int level) {
    // Replaces the level that applyLocks stored as the default when the ladder was shown.
    writeSaved(runtime().prefs(), keys::C_Level, levelAbove(level));
    setShown(Loading, true);
    if (auto* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    invokeSceneChange("loadNextLevel", 1.0f);
}

void LevelSelectionScript::SelectLevelMegaRamp(int level) {
    // The mega ramp keeps its level under a key of its own, so a choice here leaves the career
    // level alone.
    writeSaved(runtime().prefs(), keys::C_LevelMega, levelAbove(level));
    setShown(Loading, true);
    if (auto* ads = AdsManager::instance.get()) ads->ShowLevelStartAd();
    invokeSceneChange("loadNextLevelMega", 1.0f);
}

void LevelSelectionScript::loadNextLevelFree() {
    runtime().loadScene(modeInfo(GameMode::Free).scene);
}
void LevelSelectionScript::loadNextLevel() {
    runtime().loadScene(modeInfo(GameMode::Ladder).scene);
}
void LevelSelectionScript::loadNextLevelMega() {
    runtime().loadScene(modeInfo(GameMode::MegaRamp).scene);
}

void LevelSelectionScript::BackClicked() {
    runtime().loadScene("MainMenu");
}

void LevelSelectionScript::CheckLevelMode() {
    bool known = false;
    // When no known mode is stored, or it is the free one, neither set of locks is touched.
    const GameMode mode = storedMode(runtime().prefs(), &known);
    if (known && mode == GameMode::Ladder)
        applyLocks(modeInfo(mode), locks, locks_Img);
    else if (known && mode == GameMode::MegaRamp)
        applyLocks(modeInfo(mode), locksMegaRamp, locks_ImgMegaRamp);
}

void LevelSelectionScript::applyLocks(const ModeInfo& ladder, std::vector<Handle<Button>>& buttons,
                                      std::vector<Handle<Image>>& padlocks) {
    auto& prefs = runtime().prefs();
    int n = readSaved(prefs, *ladder.open);
    // Showing a ladder also makes its open count the current level, so the furthest open level is
    // preselected until the player presses another one.
    writeSaved(prefs, *ladder.level, n);
    // The bounds and handle checks let the two lists differ in length or have gaps. An open
    // level's padlock is made fully transparent instead of being deactivated.
    auto set = [&](size_t i, bool open) {
        if (i < buttons.size() && buttons[i]) buttons[i]->interactable = open;
        if (i < padlocks.size() && padlocks[i])
            padlocks[i]->color = glm::vec4(1.0f, 1.0f, 1.0f, open ? 0.0f : 1.0f);
    };
    const size_t count = std::max(buttons.size(), padlocks.size());
    // Everything is locked first, so levels left open by an earlier pass don't stay open when the
    // count is lower.
    for (size_t i = 0; i < count; ++i) set(i, false);
    // More open levels than buttons opens them all; none or fewer opens none.
    const size_t open = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(count)));
    // The count opens a run from the start: 3 opens indices 0, 1 and 2, while 25 with 20 buttons
    // is cut to 20 and -1 becomes 0.
    for (size_t i = 0; i < open; ++i) set(i, true);
}

}  // namespace ll

// The three load methods are registered along with the button handlers because they are started by
// name after the delay; renaming one means changing its string in the matching select method too.
LL_REFLECT(LevelSelectionScript) {
    r.field("CareerLevelsPanel", &LevelSelectionScript::CareerLevelsPanel);
    r.field("MegaRampPanel", &LevelSelectionScript::MegaRampPanel);
    r.field("Loading", &LevelSelectionScript::Loading);
    r.field("locks", &LevelSelectionScript::locks);
    r.field("locks_Img", &LevelSelectionScript::locks_Img);
    r.field("locksMegaRamp", &LevelSelectionScript::locksMegaRamp);
    r.field("locks_ImgMegaRamp", &LevelSelectionScript::locks_ImgMegaRamp);
    r.field("LockedNotice", &LevelSelectionScript::LockedNotice);
    r.op("CareerClicked", &LevelSelectionScript::CareerClicked);
    r.op("MegaRampClicked", &LevelSelectionScript::MegaRampClicked);
    r.op("EndlessClicked", &LevelSelectionScript::EndlessClicked);
    r.op("SelectLevel", &LevelSelectionScript::SelectLevel);
    r.op("SelectLevelMegaRamp", &LevelSelectionScript::SelectLevelMegaRamp);
    r.op("loadNextLevelFree", &LevelSelectionScript::loadNextLevelFree);
    r.op("loadNextLevel", &LevelSelectionScript::loadNextLevel);
    r.op("loadNextLevelMega", &LevelSelectionScript::loadNextLevelMega);
    r.op("BackClicked", &LevelSelectionScript::BackClicked);
    r.op("CheckLevelMode", &LevelSelectionScript::CheckLevelMode);
    r.op("LockedLevelPressed", &LevelSelectionScript::LockedLevelPressed);
    r.op("HideLockedNotice", &LevelSelectionScript::HideLockedNotice);
}
