/*
 * Feeds recorded presses and time steps to a live runtime. begin restores the preferences, clock
 * values and scene of the recording; each step then fires the presses due before a frame and runs
 * that frame with its recorded time step, while the hook set by begin fires the presses that fall
 * inside the UI pass. Both paths compare against frame_ and leave their first failure in why_,
 * which verdict reports ahead of any time comparison. Runtime and replay are held by plain
 * pointer, so both must outlive the driver's use of them.
 */
#include "app/ReplayDriver.hpp"

#include <cstdio>

#include "engine/core/Component.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/UiBinding.hpp"
#include "game/trial/Replay.hpp"
#include "game/trial/ReplayControls.hpp"
#include "game/trial/TimeTrialScript.hpp"

namespace ll {

namespace {

std::string controlName(const Replay::Control& c) {
    return c.path + " " + c.className + "." + c.op;
}

// Fires the presses of one moment of the recording; false (with why) when a control is missing.
bool press(Runtime& rt, const Replay& r, uint32_t frame, bool inFrame, size_t& next, std::string& why) {
    while (next < r.presses.size() && r.presses[next].frame < frame) ++next;
    // next rests on the first press of this frame, not past it, because the list mixes both kinds
    // of press and this call handles one kind; each kind has its own cursor. The presses must be
    // in frame order, or an entry out of place would end the scan early.
    for (size_t i = next; i < r.presses.size() && r.presses[i].frame == frame; ++i) {
        const Replay::Press& p = r.presses[i];
        if (p.inFrame != inFrame) continue;
        const Replay::Control& c = r.controls[p.control];
        Component* target = ReplayControls::find(rt, c);
        if (!target) {
            if (why.empty())
                why = "the control " + controlName(c) + " is not there at frame " + std::to_string(frame);
            return false;
        }
        fire({UiBinding{target, c.op, p.arg}});
    }
    return true;
}

}  // namespace

ReplayDriver::~ReplayDriver() {
    stop();
}

// The hook captures this, so it has to be cleared before the driver goes away. begin also calls
// this before it changes rt_, which unhooks the runtime of an earlier run.
void ReplayDriver::stop() {
    over_ = true;
    if (rt_) rt_->afterUiHook = nullptr;
}

std::string ReplayDriver::begin(Runtime& rt, const Replay& r) {
    stop();
    rt_ = &rt;
    replay_ = &r;
    frame_ = 0;
    before_ = inside_ = 0;
    why_.clear();
    auto& prefs = rt.prefs();
    rt.loadScene(0);
    rt.flushSceneLoad();
    std::string scene = "FreeMode";
    prefs.setInt("Mode", r.mode == "ladder" ? 1 : r.mode == "megaramp" ? 2 : 0);
    if (r.mode == "ladder") {
        prefs.setInt("C_Level", r.level);
        scene = "Level1";
    } else if (r.mode == "megaramp") {
        prefs.setInt("C_LevelMega", r.level);
        scene = "MegaRampMode";
    }
    prefs.setInt("SelectedCar", r.vehicle);
    // The run was recorded in the scene that stays, after the follow camera's one reload.
    prefs.setInt("Loaded", 3);
    // Set after scene 0 and before the run's scene is loaded, so whatever starts up in that scene
    // already sees the recorded clock.
    GameTime& t = rt.time();
    t.time = r.gameTime;
    t.unscaledTime = r.unscaledTime;
    t.frameCount = r.frameCount;
    t.physicsSteps = r.physicsSteps;
    rt.setTimeScale(r.timeScale);
    rt.setPhysicsBacklog(r.physicsBacklog);
    rt.loadScene(scene);
    rt.flushSceneLoad();
    TimeTrialScript* trial = TimeTrialScript::instance.get();
    if (!trial) return "the level has no run clock in scene " + rt.sceneName();
    trial->recording = false;
    trial_ = trial;
    over_ = false;
    // Runs inside rt_->frame, after step has counted frame_ up: a press inside the first frame is
    // matched against 1, one ahead of it against 0.
    rt.afterUiHook = [this] {
        if (rt_ && replay_) press(*rt_, *replay_, frame_, true, inside_, why_);
    };
    return {};
}

float ReplayDriver::nextFrameDt() const {
    return replay_ ? replay_->dtOfFrame(frame_ + 1) : 0.0f;
}

TimeTrialScript* ReplayDriver::trial() const {
    return trial_.get();
}

bool ReplayDriver::step() {
    if (over_ || !rt_ || !replay_) return false;
    if (frame_ >= replay_->frames()) {
        stop();
        return false;
    }
    if (!press(*rt_, *replay_, frame_, false, before_, why_)) {
        stop();
        return false;
    }
    ++frame_;
    rt_->frame(replay_->dtOfFrame(frame_));
    // The hook drops the result of press, so a control missing during the UI pass is noticed here
    // through why_.
    if (!why_.empty()) {
        stop();
        return false;
    }
    TimeTrialScript* now = trial_.get();
    // Tested before finished, so a scene change pending in the finishing frame still counts as a
    // run gone astray.
    if (!now || rt_->sceneChangePending()) {
        why_ = "the run's scene went away at frame " + std::to_string(frame_);
        stop();
        return false;
    }
    if (now->finished) {
        stop();
        return false;
    }
    return true;
}

// Time and frame must both match exactly. A run recorded as 61500 ms over 3700 frames that
// finishes at 61500 ms in frame 3699 is reported as different. seconds is filled in for such a
// mismatch too, but stays 0 when the finish was not reached.
std::string ReplayDriver::verdict(double& seconds) const {
    seconds = 0;
    if (!replay_) return "no replay was driven";
    if (!why_.empty()) return why_;
    const Replay& r = *replay_;
    const TimeTrialScript* now = trial_.get();
    char buf[200];
    const uint32_t frames = r.frames();
    if (!now || !now->finished) {
        std::snprintf(buf, sizeof buf, "the run did not reach the finish in %u frames (recorded: %.2f s)",
                      frames, r.millis / 1000.0);
        return buf;
    }
    seconds = now->millis() / 1000.0;
    if (static_cast<uint32_t>(now->millis()) != r.millis || frame_ != frames) {
        std::snprintf(buf, sizeof buf, "the run finished at %.2f s in frame %u; recorded: %.2f s in frame %u",
                      seconds, frame_, r.millis / 1000.0, frames);
        return buf;
    }
    return {};
}

}  // namespace ll
