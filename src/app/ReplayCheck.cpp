/*
 * Turns a saved replay file into a process exit status. The file is loaded first, then its level
 * must be readable and its content checksum must match before a runtime is configured. From there
 * the run is either driven to its end with a one-line result, or handed with the same runtime to
 * the viewer. On the headless path 0 means the run matched, 1 that it differed and 2 that setup
 * failed before the drive.
 */
#include "app/ReplayCheck.hpp"

#include <cstdio>

#include "app/App.hpp"
#include "app/GameSetup.hpp"
#include "app/ReplayDriver.hpp"
#include "app/ReplayViewer.hpp"
#include "app/ScriptRunner.hpp"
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

// The loop body is empty because step() does the work and tells whether another frame may follow.
// A reason from begin comes back just like a failed verdict, with seconds left at 0.
std::string ReplayCheck::drive(Runtime& rt, const Replay& r, double& seconds) {
    seconds = 0;
    ReplayDriver driver;
    if (std::string why = driver.begin(rt, r); !why.empty()) return why;
    while (driver.step()) {
    }
    return driver.verdict(seconds);
}

int ReplayCheck::main(const Options& opt) {
    Replay r;
    std::string why;
    std::filesystem::path file = opt.replay;
    std::error_code ec;
    // The path as given wins. Only when nothing is there is it looked up under the data directory,
    // so "run1" with the data directory "d" becomes d/replays/run1. With the error_code overload a
    // file system error counts as not found instead of throwing.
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
    // Nothing is saved: the store and the records stay in memory, so checking or watching a run
    // pays no reward and sets no record.
    Options quiet = opt;
    quiet.autoplayMode = "replay";
    Runtime rt;
    std::string err;
    if (!quiet.logLevel.empty()) {
        LogLevel l;
        if (Log::parseLevel(quiet.logLevel, l)) rt.log().setEchoLevel(l);
    }
    if (!quiet.contentDir.empty()) rt.contentDir = quiet.contentDir;
    // The content directory has to be set by now, as the settings are read from inside it, and the
    // application id below comes out of them.
    if (!rt.settings().load(rt.contentDir / "settings.json", err)) {
        std::fprintf(stderr, "loopline: %s\n", err.c_str());
        return 2;
    }
    rt.device().applicationId = rt.settings().text("/app/applicationId");
    if (std::string e = GameSetup::install(rt, quiet); !e.empty()) {
        std::fprintf(stderr, "loopline: %s\n", e.c_str());
        return 2;
    }
    // With no window to show it in, the run is checked instead of watched, even when --headless
    // was not given.
    if (opt.headless || !GameSetup::hasWindow()) {
        double seconds = 0;
        const std::string differs = drive(rt, r, seconds);
        if (!differs.empty()) {
            std::printf("differs: %s\n", differs.c_str());
            return 1;
        }
        std::printf("verified %.2f\n", seconds);
        return 0;
    }
    ScriptRunner script;
    if (!opt.script.empty())
        if (int status = App::loadScript(opt, script)) return status;
    return ReplayViewer::watch(rt, r, opt, script);
}

}  // namespace ll
