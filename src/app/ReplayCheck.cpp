#include "app/ReplayCheck.hpp"

#include <cstdio>

#include "app/App.hpp"
#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "game/gameplay/LevelLoader.hpp"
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

std::string ReplayCheck::drive(Runtime& rt, const Replay& r, double& seconds) {
    seconds = 0;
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
    Handle<TimeTrialScript> trialH = trial;

    std::string why;
    size_t before = 0, inside = 0;
    uint32_t frame = 0;
    rt.afterUiHook = [&] { press(rt, r, frame, true, inside, why); };
    const uint32_t frames = r.frames();
    for (frame = 1; frame <= frames; ++frame) {
        if (!press(rt, r, frame - 1, false, before, why)) break;
        rt.frame(r.dtOfFrame(frame));
        if (!why.empty()) break;
        TimeTrialScript* now = trialH.get();
        if (!now || rt.sceneChangePending()) {
            why = "the run's scene went away at frame " + std::to_string(frame);
            break;
        }
        if (now->finished) break;
    }
    rt.afterUiHook = nullptr;
    TimeTrialScript* now = trialH.get();
    if (!why.empty()) return why;
    char buf[200];
    if (!now || !now->finished) {
        std::snprintf(buf, sizeof buf, "the run did not reach the finish in %u frames (recorded: %.2f s)",
                      frames, r.millis / 1000.0);
        return buf;
    }
    seconds = now->millis() / 1000.0;
    if (static_cast<uint32_t>(now->millis()) != r.millis || frame != frames) {
        std::snprintf(buf, sizeof buf, "the run finished at %.2f s in frame %u; recorded: %.2f s in frame %u",
                      seconds, frame, r.millis / 1000.0, frames);
        return buf;
    }
    return {};
}

int ReplayCheck::main(const Options& opt) {
    Replay r;
    std::string why;
    std::filesystem::path file = opt.replay;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !opt.dataDir.empty() &&
        std::filesystem::exists(std::filesystem::path(opt.dataDir) / "replays" / file, ec))
        file = std::filesystem::path(opt.dataDir) / "replays" / file;
    if (Replay::load(file, r, why) != Replay::Read::Ok) {
        std::fprintf(stderr, "loopline: %s: %s\n", file.c_str(), why.c_str());
        return 2;
    }
    const std::filesystem::path content = opt.contentDir.empty() ? std::filesystem::path(LOOPLINE_CONTENT_DIR)
                                                                 : std::filesystem::path(opt.contentDir);
    LevelData level;
    const std::string shown = ReplayControls::levelFile(r.mode, r.level);
    if (!LevelLoader::read(content / shown, shown, level, why)) {
        std::fprintf(stderr, "loopline: %s: the level of this replay cannot be read: %s\n", file.c_str(),
                     why.c_str());
        return 2;
    }
    if (ReplayControls::contentChecksum(content, level.trackChecksum) != r.contentChecksum) {
        std::fprintf(stderr,
                     "loopline: %s: recorded on other content (the track of %s or the vehicles changed)\n",
                     file.c_str(), shown.c_str());
        return 2;
    }
    if (opt.headless || !GameSetup::hasWindow()) {
        Runtime rt;
        // Nothing is saved: the store and the records stay in memory, so checking a run pays no
        // reward and sets no record.
        Options quiet = opt;
        quiet.autoplayMode = "replay";
        std::string err;
        if (!quiet.logLevel.empty()) {
            LogLevel l;
            if (Log::parseLevel(quiet.logLevel, l)) rt.log().setEchoLevel(l);
        }
        if (!quiet.contentDir.empty()) rt.contentDir = quiet.contentDir;
        if (!rt.settings().load(rt.contentDir / "settings.json", err)) {
            std::fprintf(stderr, "loopline: %s\n", err.c_str());
            return 2;
        }
        rt.device().applicationId = rt.settings().text("/app/applicationId");
        if (std::string e = GameSetup::install(rt, quiet); !e.empty()) {
            std::fprintf(stderr, "loopline: %s\n", e.c_str());
            return 2;
        }
        double seconds = 0;
        const std::string differs = drive(rt, r, seconds);
        if (!differs.empty()) {
            std::printf("differs: %s\n", differs.c_str());
            return 1;
        }
        std::printf("verified %.2f\n", seconds);
        return 0;
    }
    std::fprintf(stderr,
                 "loopline: watching a replay in the window is not built yet; use --headless to verify it\n");
    return 2;
}

}  // namespace ll
