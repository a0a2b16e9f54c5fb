/*
 * Plays a re-driven run in a window and lets a person control the playback without touching the
 * run. watch loads the window module, starts a viewer and calls update once per shown frame.
 * update moves the queued input into the viewer's own Input, applies the controls, runs the
 * recorded frames that the chosen speed has made due, then refreshes overlay, orbit camera and
 * status line. The overlay objects belong to the run's scene, so they are held through handles and
 * made again when a handle comes back empty.
 */
#include "app/ReplayViewer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/GameSetup.hpp"
#include "app/ScriptRunner.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/services/Device.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/trial/Replay.hpp"
#include "game/trial/TimeTrialScript.hpp"
#ifdef LOOPLINE_HAS_WINDOW
#include "app/WindowModuleLoader.hpp"
#include "render/WindowModule.hpp"
#endif

namespace ll {

namespace {
const glm::vec4 kBar{0.05f, 0.06f, 0.1f, 0.75f};
const glm::vec4 kKey{0.16f, 0.45f, 0.85f, 1.0f};

// Below 1 two significant digits are kept, otherwise no decimals: 0.25 gives x0.25 and 4 gives x4,
// where "%.0f" alone would print 0.25 as x0.
std::string speedText(float s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, s < 1.0f ? "x%.2g" : "x%.0f", static_cast<double>(s));
    return buf;
}
}  // namespace

// Serves the restart as well: pause, speed and camera settings are kept and only the owed time is
// dropped. The overlay comes after begin, because begin loads the scene it is made in.
std::string ReplayViewer::start() {
    owed_ = 0;
    framesLastShown = 0;
    std::string why = driver_.begin(rt_, replay_);
    if (!why.empty()) return why;
    buildOverlay();
    showStatus();
    return {};
}

Camera* ReplayViewer::orbitCamera() const {
    Object* o = orbitObject_.get();
    return o ? o->getComponent<Camera>() : nullptr;
}

Text* ReplayViewer::status() const {
    return status_.get();
}

// Made in the run's scene, so they go with it; made again if the run's scene loads anew.
void ReplayViewer::buildOverlay() {
    if (!orbitObject_.get()) {
        Object& o = rt_.createObject("ReplayOrbitCamera");
        Camera& c = o.addComponent<Camera>();
        c.depth = 100;  // over the run's own cameras while it is on
        c.fieldOfView = rt_.device().fieldOfView;
        c.setEnabled(orbit);
        orbitObject_ = &o;
    }
    if (overlay_.get()) return;
    Object& ui = LayoutKit::canvas(rt_, "ReplayOverlay");
    overlay_ = &ui;
    const glm::vec2 bottom{0.5f, 0.0f};
    LayoutKit::panel(ui, "Bar", bottom, {0, 0}, {1180, 142}, kBar, false);
    status_ = &LayoutKit::text(ui, "Status", "", bottom, {0, 98}, {1100, 40}, 28, {1.0f, 0.85f, 0.3f, 1.0f});
    const char* hint =
        "Space pause   Up/Down speed   C camera   Left/Right or drag: orbit   W/S zoom   R restart   "
        "Esc leave";
    LayoutKit::text(ui, "Hint", hint, bottom, {0, 8}, {1160, 30}, 20, {0.8f, 0.85f, 0.9f, 1.0f});
    // The buttons call nothing: the viewer reads their clicks itself, away from the run.
    auto button = [&](const char* name, const char* label, float x, float w) -> Button* {
        return &LayoutKit::button(ui, name, label, bottom, {x, 44}, {w, 46}, nullptr, "", {}, kKey);
    };
    slowerButton_ = button("Slower", "SLOWER", -420, 150);
    pauseButton_ = button("Pause", "PAUSE", -230, 170);
    fasterButton_ = button("Faster", "FASTER", -40, 150);
    cameraButton_ = button("Camera", "ORBIT CAMERA", 180, 230);
    restartButton_ = button("Restart", "RESTART", 410, 170);
}

bool ReplayViewer::clicked(const Handle<Button>& b) const {
    const Button* button = b.get();
    if (!button || !in_.pointerPressed(0)) return false;
    const UiElement* hit = rt_.ui().hit(rt_, in_.pointerPosition());
    // The element hit may be nested inside the button, so the walk climbs the parents until it
    // meets the button's object or runs out.
    for (const Object* o = hit ? &hit->object() : nullptr; o; o = o->parent())
        if (o == &button->object()) return true;
    return false;
}

void ReplayViewer::controls(float dt) {
    if (in_.keyDown("Escape")) quit = true;
    if (in_.keyDown("Space") || clicked(pauseButton_)) paused = !paused;
    // speed is an index, held between 0 and the last entry of kSpeeds, so a further press at
    // either end changes nothing.
    if (in_.keyDown("Up") || clicked(fasterButton_)) speed = std::min(speed + 1, int(std::size(kSpeeds)) - 1);
    if (in_.keyDown("Down") || clicked(slowerButton_)) speed = std::max(speed - 1, 0);
    if (in_.keyDown("C") || clicked(cameraButton_)) {
        orbit = !orbit;
        // The orbit starts where the chase camera looks from: behind the vehicle.
        if (orbit)
            if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) {
                const glm::vec3 f = v->forward();
                // Gives 0 for a vehicle facing +z and 90 for one facing +x, the same convention
                // placeOrbit uses to put the camera behind it.
                yaw = glm::degrees(std::atan2(f.x, f.z));
            }
    }
    if (in_.keyDown("R") || clicked(restartButton_)) {
        if (std::string why = start(); !why.empty()) quit = true;
        return;
    }
    if (!orbit) return;
    const float turn = (in_.key("Right") ? 1.0f : 0.0f) - (in_.key("Left") ? 1.0f : 0.0f);
    // dt is shown time, not recorded time, so holding Right for half a second turns 45 degrees at
    // x0.25, at x4 and while paused.
    yaw += turn * 90.0f * dt;
    if (in_.pointerHeld(0)) {
        yaw += in_.pointerDelta().x * 0.3f;
        pitch -= in_.pointerDelta().y * 0.3f;
    }
    const float zoom = (in_.key("S") ? 1.0f : 0.0f) - (in_.key("W") ? 1.0f : 0.0f);
    // Zoom scales the distance instead of adding to it: from 12, holding S for 0.1 s gives 13.2,
    // while from 60 it gives 66.
    distance = std::clamp(distance * (1.0f + zoom * dt), 3.0f, 80.0f);
    // The upper limit stops short of straight overhead, where cos(p) reaches 0 and turning would
    // no longer move the camera.
    pitch = std::clamp(pitch, -10.0f, 85.0f);
}

void ReplayViewer::placeOrbit() {
    Object* o = orbitObject_.get();
    if (!o) return;
    if (Camera* c = o->getComponent<Camera>()) c->setEnabled(orbit);
    const Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!orbit || !v) return;
    const glm::vec3 target = v->position() + glm::vec3(0.0f, 1.0f, 0.0f);
    const float y = glm::radians(yaw), p = glm::radians(pitch);
    // Unit vector from the target to the camera. With yaw 0, pitch 20 and distance 12 the camera
    // sits about 4.1 above and 11.3 behind the target, on the -z side.
    const glm::vec3 back{-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
    o->setPosition(target + back * distance);
    // Facing the vehicle: heading and tilt of the way to it, as a scene camera is aimed.
    o->setEuler({pitch, yaw, 0.0f});
}

void ReplayViewer::showStatus() {
    Text* t = status_.get();
    if (!t) return;
    const TimeTrialScript* trial = driver_.trial();
    const std::string level = replay_.mode == "free"       ? "Free mode"
                              : replay_.mode == "megaramp" ? "Mega ramp " + std::to_string(replay_.level)
                                                           : "Ladder " + std::to_string(replay_.level);
    std::string s = "REPLAY  " + level + "  vehicle " + std::to_string(replay_.vehicle) + "  " +
                    TimeTrialScript::clockTextOf(trial ? trial->millis() : 0) + " / " +
                    TimeTrialScript::clockTextOf(static_cast<int>(replay_.millis)) + "  " +
                    speedText(kSpeeds[speed]);
    if (driver_.over()) {
        double seconds = 0;
        // Any difference at all reads as ENDED, be it a missing control or a finish at another
        // time; the reason itself is not shown.
        s += driver_.verdict(seconds).empty() ? "  FINISHED" : "  ENDED";
    } else if (paused) {
        s += "  PAUSED";
    }
    t->text = s;
    // The labels name what a click will do next, not the present state.
    if (Button* b = pauseButton_.get()) b->label = paused ? "PLAY" : "PAUSE";
    if (Button* b = cameraButton_.get()) b->label = orbit ? "CHASE CAMERA" : "ORBIT CAMERA";
}

void ReplayViewer::update(float realDt) {
    // Has to come before any recorded frame runs, or the runtime would still hold the live input
    // during that frame.
    rt_.input().moveQueueTo(in_);
    in_.snapshot();
    controls(realDt);
    framesLastShown = 0;
    if (paused || driver_.over()) {
        owed_ = 0;
    } else {
        // With shown and recorded frames both of 1/60 s, x4 makes four recorded frames due per
        // shown frame, and x0.25 makes one due every fourth.
        owed_ += static_cast<double>(realDt) * kSpeeds[speed];
        while (!driver_.over()) {
            const double dt = driver_.nextFrameDt();
            // The small margin absorbs rounding, so four quarters of a step count as a whole one.
            // owed_ may drop a hair below zero as a result.
            if (owed_ + 1e-6 < dt) break;
            // The backlog is cleared, not carried over. A shown frame of 1 s at x4 owes 240 steps
            // of 1/60 s; 16 are run and the rest forgotten, so the playback slows down instead of
            // falling ever further behind.
            if (framesLastShown == kMostFramesShown) {
                owed_ = 0;
                break;
            }
            owed_ -= dt;
            driver_.step();
            ++framesLastShown;
        }
    }
    buildOverlay();
    // Follows the recorded frames so that the camera is aimed at where the vehicle is now, not
    // where it was one shown frame ago.
    placeOrbit();
    showStatus();
}

int ReplayViewer::watch(Runtime& rt, const Replay& replay, const Options& opt, ScriptRunner& script) {
#ifdef LOOPLINE_HAS_WINDOW
    Window::Options w;
    w.realtime = opt.script.empty() || opt.realtime;
    w.fixedDt = opt.dt;
    w.offscreenAllowed = !opt.script.empty();
    w.title = "Loopline replay";
    std::string err;
    WindowModule* module = WindowModuleLoader::load(rt.log(), err);
    if (!module) {
        std::fprintf(stderr, "loopline: no window: %s\n", err.c_str());
        return 2;
    }
    // Comes before start, so what these commands set is in place when the run's scene is loaded.
    script.runInitial(rt);
    ReplayViewer viewer(rt, replay);
    if (std::string why = viewer.start(); !why.empty()) {
        std::fprintf(stderr, "loopline: %s: %s\n", opt.replay.c_str(), why.c_str());
        return 2;
    }
    GameSetup::useScriptWindow(rt, module);
    double shown = 0;
    const int status = module->drive(
        rt, w,
        [&](float dt) {
            if (!opt.script.empty()) {
                script.runDue(rt, shown);
                // A script that has run out ends the viewing, unless --seconds was given; then
                // that limit decides.
                if (script.finished() && !opt.seconds) return false;
            }
            if (opt.seconds && shown > *opt.seconds + 1e-9) return false;
            // One picture a shown frame, however many recorded frames it runs.
            auto draw = std::move(rt.drawHook);
            // Each recorded frame goes through rt.frame, so the hook is kept off during update and
            // put back afterwards. A moved-from hook is not certain to be empty, hence the
            // explicit null.
            rt.drawHook = nullptr;
            viewer.update(dt);
            rt.drawHook = std::move(draw);
            shown += dt;
            return !viewer.quit && !rt.device().quitRequested();
        },
        err);
    // Detached before the status is looked at, so this happens after a failed drive as well.
    GameSetup::useScriptWindow(rt, nullptr);
    if (status != 0) {
        std::fprintf(stderr, "loopline: %s\n", err.c_str());
        return status;
    }
    if (script.failures() > 0) {
        std::fprintf(stderr, "loopline: %d expectation(s) failed\n", script.failures());
        return 1;
    }
    return 0;
#else
    (void)rt, (void)replay, (void)opt, (void)script;
    std::fprintf(stderr, "loopline: this build has no window; use --headless to check the replay\n");
    return 2;
#endif
}

}  // namespace ll
