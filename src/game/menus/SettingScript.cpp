#include "game/menus/SettingScript.hpp"
#include "game/core/SaveKeys.hpp"

#include <algorithm>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Device.hpp"
#include "engine/core/Object.hpp"
#include "game/core/musicScript.hpp"
#include "game/menus/MainMenuScript.hpp"

namespace ll {

namespace {
// Float steps, kept within the bar: five steps down from 1 leave a float remainder, a sixth 0.
float stepped(float fill, float by) {
    return std::clamp(fill + by, 0.0f, 1.0f);
}
}  // namespace

void SettingScript::onStart() {
    ad = nullptr;
    if (Object* sound = runtime().findObject("MainmenuSound"); sound && !sound->destroyed())
        ad = sound->getComponent<AudioSource>();
    if (!ad && musicScript::instance) ad = musicScript::instance->object().getComponent<AudioSource>();

    auto& prefs = runtime().prefs();
    // Absent only before the first menu start; the top level then.
    // The level reads an unset bar as the top one, though the bar itself shows empty.
    qualityno = MainMenuScript::qualityLevelForFill(prefs.getFloat(keys::Quality.name, 5.0f));
    if (QualtiyBar) QualtiyBar->fillAmount = readSaved(prefs, keys::Quality);
    if (MusicBar) MusicBar->fillAmount = readSaved(prefs, keys::Music);
}

void SettingScript::onFrame() {
    if (ad) ad->volume = readSaved(runtime().prefs(), keys::Music);
}

void SettingScript::stepMusic(float by) {
    auto& prefs = runtime().prefs();
    float fill = stepped(MusicBar ? MusicBar->fillAmount : readSaved(prefs, keys::Music), by);
    if (MusicBar) MusicBar->fillAmount = fill;
    writeSaved(prefs, keys::Music, fill);
}

void SettingScript::stepQuality(float by, int levelBy) {
    auto& prefs = runtime().prefs();
    float fill = stepped(QualtiyBar ? QualtiyBar->fillAmount : readSaved(prefs, keys::Quality), by);
    if (QualtiyBar) QualtiyBar->fillAmount = fill;
    writeSaved(prefs, keys::Quality, fill);
    qualityno = std::clamp(qualityno + levelBy, 0, 5);
    runtime().device().setQualityLevel(qualityno, true);
}

void SettingScript::MusicIncrease() {
    stepMusic(kStep);
}
void SettingScript::MusicDecrease() {
    stepMusic(-kStep);
}
void SettingScript::QualityIncrease() {
    stepQuality(kStep, 1);
}
void SettingScript::QualityDecrease() {
    stepQuality(-kStep, -1);
}

}  // namespace ll

LL_REFLECT(SettingScript) {
    r.field("QualtiyBar", &SettingScript::QualtiyBar);
    r.field("MusicBar", &SettingScript::MusicBar);
    r.field("qualityno", &SettingScript::qualityno);
    r.field("ad", &SettingScript::ad);
    r.op("MusicIncrease", &SettingScript::MusicIncrease);
    r.op("MusicDecrease", &SettingScript::MusicDecrease);
    r.op("QualityIncrease", &SettingScript::QualityIncrease);
    r.op("QualityDecrease", &SettingScript::QualityDecrease);
}
