/*
 * Takes the player on from a finished level: a click shows the loading panel and queues a load one
 * second later, which raises the ladder's saved level and opens its scene or the menu. The two
 * button pairs differ just in the GameMode they pass and the op they queue.
 */
#include "game/gameplay/GameCompleteScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/gameplay/GamePlayScript.hpp"

namespace ll {

namespace {
void leaveForNext(Component& self) {
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitial();
    // The delayed load needs running time, so a frozen clock is released before the load is
    // queued.
    self.runtime().setTimeScale(1.0f);
    // GamePlayScript::leaving() reads this panel, so pausing is refused during the wait.
    if (GamePlayScript* gp = GamePlayScript::instance.get())
        if (Object* l = gp->Loading.get()) l->setActive(true);
}
// The ladder's next level, or the main menu after its last.
void loadNext(Component& self, GameMode mode) {
    const ModeInfo& m = modeInfo(mode);
    auto& prefs = self.runtime().prefs();
    const int n = levelAbove(readSaved(prefs, *m.level));
    // Saved before the load, because GamePlayScript reads this key for its level text and reward.
    writeSaved(prefs, *m.level, n);
    self.runtime().loadScene(n <= m.levels ? m.scene : "MainMenu");
}
}  // namespace

void GameCompleteScript::NextClicked() {
    leaveForNext(*this);
    invokeSceneChange("LoadNextLevel", 1.0f);
}

void GameCompleteScript::LoadNextLevel() {
    loadNext(*this, GameMode::Ladder);
}

void GameCompleteScript::NextClickedMegaRamp() {
    leaveForNext(*this);
    invokeSceneChange("LoadNextLevelMegaramp", 1.0f);
}

void GameCompleteScript::LoadNextLevelMegaramp() {
    loadNext(*this, GameMode::MegaRamp);
}

}  // namespace ll

LL_REFLECT(GameCompleteScript) {
    r.op("NextClicked", &GameCompleteScript::NextClicked);
    r.op("LoadNextLevel", &GameCompleteScript::LoadNextLevel);
    r.op("NextClickedMegaRamp", &GameCompleteScript::NextClickedMegaRamp);
    r.op("LoadNextLevelMegaramp", &GameCompleteScript::LoadNextLevelMegaramp);
}
