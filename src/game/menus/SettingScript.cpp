/*
 * Turns presses on the settings screen into saved preferences and brings the widgets and the
 * device into line with them. The sound, view, screen and quality methods change the device at
 * once, while a music step only saves, because onFrame copies the saved volume to the audio
 * source. Choosing a key spans several frames: ChooseKey stores the action in choosing, onFrame
 * waits for a key to bind, and -1 means nothing is awaited. applyStored is static, so the main
 * menu can use it without an instance of this screen.
 */
#include "game/menus/SettingScript.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/core/musicScript.hpp"
#include "game/menus/KeyBindings.hpp"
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
    // The scene's own sound object is preferred; the surviving music player is used when that
    // object is gone or has no audio source.
    if (Object* sound = runtime().findObject("MainmenuSound"); sound && !sound->destroyed())
        ad = sound->getComponent<AudioSource>();
    if (!ad && musicScript::instance) ad = musicScript::instance->object().getComponent<AudioSource>();

    auto& prefs = runtime().prefs();
    // Absent only before the first menu start; the top level then.
    // The level reads an unset bar as the top one, though the bar itself shows empty.
    qualityno = MainMenuScript::qualityLevelForFill(prefs.getFloat(keys::Quality.name, 5.0f));
    if (QualtiyBar) QualtiyBar->fillAmount = readSaved(prefs, keys::Quality);
    if (MusicBar) MusicBar->fillAmount = readSaved(prefs, keys::Music);
    if (SoundBar) SoundBar->fillAmount = readSaved(prefs, keys::Sound);
    // Cleared before the redraw, which would otherwise label a button "press a key".
    choosing = -1;
    showChoices();
}

void SettingScript::onFrame() {
    if (ad) ad->volume = readSaved(runtime().prefs(), keys::Music);
    if (choosing < 0) return;
    // Several keys can go down in one frame: Escape then wins, otherwise the first in the
    // container's order is taken.
    const auto& pressed = runtime().input().physicalKeysDownThisFrame();
    if (pressed.empty()) return;
    // Escape leaves the choice as it was; a key that cannot be chosen asks again.
    const std::string key = pressed.count("Escape") ? "Escape" : *pressed.begin();
    // Escape ends the test early and never reaches bind. After a refusal, returning with choosing
    // still set means the next key pressed is tried for the same action.
    if (key != "Escape" && !KeyBindings::bind(runtime(), static_cast<size_t>(choosing), key)) {
        if (ControlsHint) ControlsHint->text = key + " cannot be chosen; press another key";
        return;
    }
    choosing = -1;
    showChoices();
}

// Redraws the labels from the saved preferences and choosing, so callers must update those first.
// Widgets that are not set are skipped.
void SettingScript::showChoices() {
    auto& prefs = runtime().prefs();
    const float fov = readSaved(prefs, keys::FieldOfView);
    if (FovValue) FovValue->text = std::to_string(static_cast<int>(std::lround(fov))) + " degrees";
    if (FullScreenButton)
        FullScreenButton->label =
            readSaved(prefs, keys::FullScreen) == 1 ? "FULL SCREEN: ON" : "FULL SCREEN: OFF";
    const auto& actions = KeyBindings::actions();
    // Button k belongs to action k. The two lists may differ in length, and the loop stops at the
    // shorter one.
    for (size_t k = 0; k < keyButtons.size() && k < actions.size(); ++k)
        if (Button* b = keyButtons[k].get())
            b->label = static_cast<int>(k) == choosing ? "press a key" : KeyBindings::boundKey(runtime(), k);
    if (ControlsHint)
        ControlsHint->text = choosing >= 0 && static_cast<size_t>(choosing) < actions.size()
                                 ? std::string("Press the new key for ") +
                                       actions[static_cast<size_t>(choosing)].label + " (Escape keeps it)"
                                 : "Press a key's button, then the key you want";
}

// Values are clamped on the way to the device, so a saved field of view of 120 is applied as 90
// while the preference stays untouched. Quality is not handled here;
// MainMenuScript::applyStoredQuality does that.
void SettingScript::applyStored(Runtime& rt) {
    auto& prefs = rt.prefs();
    Device& dev = rt.device();
    dev.fieldOfView = std::clamp(readSaved(prefs, keys::FieldOfView), kFovMin, kFovMax);
    dev.effectsVolume = std::clamp(readSaved(prefs, keys::Sound), 0.0f, 1.0f);
    const bool full = readSaved(prefs, keys::FullScreen) == 1;
    // The resolution call is made only when the mode differs, and it keeps the current width and
    // height.
    if (dev.fullScreen != full) dev.setResolution(dev.screenWidth, dev.screenHeight, full);
    KeyBindings::apply(rt);
}

// Steps from the saved value, not from the bar, so it works without one: 0.9 goes to 1, not 1.1.
// The device is set here because onFrame follows only the music volume.
void SettingScript::SoundIncrease() {
    auto& prefs = runtime().prefs();
    const float fill = stepped(readSaved(prefs, keys::Sound), kStep);
    writeSaved(prefs, keys::Sound, fill);
    if (SoundBar) SoundBar->fillAmount = fill;
    runtime().device().effectsVolume = fill;
}

// The same path downwards, stopping at 0.
void SettingScript::SoundDecrease() {
    auto& prefs = runtime().prefs();
    const float fill = stepped(readSaved(prefs, keys::Sound), -kStep);
    writeSaved(prefs, keys::Sound, fill);
    if (SoundBar) SoundBar->fillAmount = fill;
    runtime().device().effectsVolume = fill;
}

// Holds the angle within 40 to 90: 50 steps to 55, and 90 stays at 90. The save must come before
// showChoices, which reads the preference back for the label.
void SettingScript::stepFov(float by) {
    auto& prefs = runtime().prefs();
    const float fov = std::clamp(readSaved(prefs, keys::FieldOfView) + by, kFovMin, kFovMax);
    writeSaved(prefs, keys::FieldOfView, fov);
    runtime().device().fieldOfView = fov;
    showChoices();
}

void SettingScript::FovIncrease() {
    stepFov(kFovStep);
}
void SettingScript::FovDecrease() {
    stepFov(-kFovStep);
}

// Flips the saved choice, not the device's present mode; a stored value other than 1 counts as
// off.
void SettingScript::ToggleFullScreen() {
    auto& prefs = runtime().prefs();
    const bool full = readSaved(prefs, keys::FullScreen) != 1;
    writeSaved(prefs, keys::FullScreen, full ? 1 : 0);
    Device& dev = runtime().device();
    dev.setResolution(dev.screenWidth, dev.screenHeight, full);
    showChoices();
}

// Drops a choice still pending, so the panel opens with no key awaited.
void SettingScript::ShowControls() {
    choosing = -1;
    if (ControlsPanel) ControlsPanel->setActive(true);
    showChoices();
}

// Without this reset, onFrame would bind the next key pressed after the panel had closed.
void SettingScript::HideControls() {
    choosing = -1;
    if (ControlsPanel) ControlsPanel->setActive(false);
}

// An action number out of range is ignored and leaves a pending choice as it was. Pressing another
// button while one is waiting moves the wait to the new action.
void SettingScript::ChooseKey(int action) {
    if (action < 0 || static_cast<size_t>(action) >= KeyBindings::actions().size()) return;
    choosing = action;
    showChoices();
}

// Starts from the bar when there is one, and from the saved value otherwise.
void SettingScript::stepMusic(float by) {
    auto& prefs = runtime().prefs();
    float fill = stepped(MusicBar ? MusicBar->fillAmount : readSaved(prefs, keys::Music), by);
    if (MusicBar) MusicBar->fillAmount = fill;
    writeSaved(prefs, keys::Music, fill);
}

// The bar and the level are stepped separately and stay matched because one step of 0.2 is one of
// five levels: fill 0.4 at level 2 becomes 0.6 at level 3. Callers must give both steps the same
// sign. At either end both are clamped, so further presses change neither.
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
    r.field("SoundBar", &SettingScript::SoundBar);
    r.field("FovValue", &SettingScript::FovValue);
    r.field("FullScreenButton", &SettingScript::FullScreenButton);
    r.field("ControlsPanel", &SettingScript::ControlsPanel);
    r.field("keyButtons", &SettingScript::keyButtons);
    r.field("ControlsHint", &SettingScript::ControlsHint);
    r.field("choosing", &SettingScript::choosing);
    r.op("SoundIncrease", &SettingScript::SoundIncrease);
    r.op("SoundDecrease", &SettingScript::SoundDecrease);
    r.op("FovIncrease", &SettingScript::FovIncrease);
    r.op("FovDecrease", &SettingScript::FovDecrease);
    r.op("ToggleFullScreen", &SettingScript::ToggleFullScreen);
    r.op("ShowControls", &SettingScript::ShowControls);
    r.op("HideControls", &SettingScript::HideControls);
    r.op("ChooseKey", &SettingScript::ChooseKey);
}
