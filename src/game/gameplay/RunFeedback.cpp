/*
 * Watches the selected vehicle and the crash banner each frame and turns changes in them into
 * speed text, flashes and sounds. onStart sets up the panels and music and takes over the
 * vehicle's hurdle count as a baseline. onFrame compares that count, the last speed shown and the
 * banner's last state with the current ones, so an event that lasts many frames is answered once.
 */
#include "game/gameplay/RunFeedback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/musicScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/vehicles/CarSpeed.hpp"
#include "game/vehicles/VehicleSounds.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {

namespace {
// Prefers the source musicScript refers to and falls back to one on the same object. The result is
// null when there is no menu music.
AudioSource* menuMusic() {
    musicScript* m = musicScript::instance.get();
    if (!m) return nullptr;
    if (AudioSource* a = m->ad.get()) return a;
    return m->object().getComponent<AudioSource>();
}
}  // namespace

int RunFeedback::kmh(float unitsPerSecond) {
    // The fraction is cut off, not rounded: 10.2 units/s is 36.72 and reads 36. Driving backwards
    // reads as a positive speed.
    return static_cast<int>(std::abs(unitsPerSecond) * 3.6f);
}

void RunFeedback::onStart() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    const bool dashboard = v && v->getComponent<BikePhysics>();
    if (Object* s = speedometer.get()) s->setActive(v && !dashboard);
    // One music at a time: the run's, at the volume the settings give music. The menu sets its
    // own music's volume again when it starts.
    const float vol = runtime().prefs().getFloat("Music", 1.0f);
    if (AudioSource* m = music.get()) m->volume = vol;
    if (AudioSource* m = menuMusic()) m->volume = 0.0f;
    if (Image* f = hitFlash.get()) f->object().setActive(false);
    if (Image* b = hitBanner.get()) b->object().setActive(false);
    // Hits counted before this point must not set off the banner on the first frame.
    if (v)
        if (auto* vs = v->getComponent<VehicleSounds>()) hurdleHits = vs->hurdleHits;
}

void RunFeedback::onFrame() {
    const float dt = runtime().time().deltaTime;
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (Text* t = speedText.get(); t && v) {
        float s = 0.0f;
        if (auto* c = v->getComponent<CarPhysics>())
            s = CarSpeed::of(*c);
        else if (auto* p = v->getComponent<PlanePhysics>())
            s = p->speed();
        // Written again only when the reading changes.
        if (const int k = kmh(s); t != shownOn_ || k != shownKmh_) {
            // The text object is remembered along with the number, so a first reading of 0 is
            // still written, as is the same number on a different text.
            shownOn_ = t;
            shownKmh_ = k;
            t->text = std::to_string(k);
        }
    }
    // Several hits within one frame give one banner, and a new hit while it is up starts both
    // timers afresh.
    if (auto* vs = v ? v->getComponent<VehicleSounds>() : nullptr; vs && vs->hurdleHits > hurdleHits) {
        hurdleHits = vs->hurdleHits;
        bannerLeft_ = bannerSeconds;
        flashLeft_ = 0.5f;
    }
    bannerLeft_ = std::max(0.0f, bannerLeft_ - dt);
    flashLeft_ = std::max(0.0f, flashLeft_ - dt);
    if (Image* b = hitBanner.get()) b->object().setActive(bannerLeft_ > 0.0f);
    if (Image* f = hitFlash.get()) {
        f->object().setActive(flashLeft_ > 0.0f);
        // Fades in a straight line over the half second set above: with 0.25 seconds left and
        // flashAlpha 0.45, the alpha is 0.225.
        f->color.a = flashAlpha * flashLeft_ / 0.5f;
    }
    const bool shown = crashedImage && crashedImage->object().activeSelf();
    // Counts the moment the banner comes up, not the frames it stays. It has to be seen hidden
    // again before the next crash counts.
    if (shown && !crashShown_) {
        ++crashes;
        if (AudioSource* s = crashSound.get()) s->play();
    }
    crashShown_ = shown;
}

}  // namespace ll

LL_REFLECT(RunFeedback) {
    r.field("speedometer", &RunFeedback::speedometer);
    r.field("speedText", &RunFeedback::speedText);
    r.field("hitFlash", &RunFeedback::hitFlash);
    r.field("hitBanner", &RunFeedback::hitBanner);
    r.field("hurdleHits", &RunFeedback::hurdleHits);
    r.field("crashes", &RunFeedback::crashes);
    r.field("music", &RunFeedback::music);
}
