#include "game/gameplay/GameCompleteScript.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/core/Object.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/gameplay/GamePlayScript.hpp"

namespace ll {

namespace {
void leaveForNext(Component& self) {
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitial();
    self.runtime().setTimeScale(1.0f);
    if (GamePlayScript* gp = GamePlayScript::instance.get())
        if (Object* l = gp->Loading.get()) l->setActive(true);
}
}  // namespace

void GameCompleteScript::NextClicked() {
    leaveForNext(*this);
    invokeSceneChange("LoadNextLevel", 1.0f);
}

void GameCompleteScript::LoadNextLevel() {
    const int n = levelAbove(runtime().prefs().getInt("C_Level", 0));
    runtime().prefs().setInt("C_Level", n);
    runtime().loadScene(n <= 20 ? "Level1" : "MainMenu");
}

void GameCompleteScript::NextClickedMegaRamp() {
    leaveForNext(*this);
    invokeSceneChange("LoadNextLevelMegaramp", 1.0f);
}

void GameCompleteScript::LoadNextLevelMegaramp() {
    const int n = levelAbove(runtime().prefs().getInt("C_LevelMega", 0));
    runtime().prefs().setInt("C_LevelMega", n);
    runtime().loadScene(n <= 10 ? "MegaRampMode" : "MainMenu");
}

}  // namespace ll

using namespace ll;
LL_REFLECT(GameCompleteScript) {
    r.op("NextClicked", &GameCompleteScript::NextClicked);
    r.op("LoadNextLevel", &GameCompleteScript::LoadNextLevel);
    r.op("NextClickedMegaRamp", &GameCompleteScript::NextClickedMegaRamp);
    r.op("LoadNextLevelMegaramp", &GameCompleteScript::LoadNextLevelMegaramp);
}
