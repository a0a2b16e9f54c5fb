/*
 * Turns the command line into one run of the game and an exit status: 2 for bad options or a
 * failed start-up, 1 for failed script expectations, 0 for success. Modes that need no runtime of
 * this function's own (help, records, replay check, difficulty) return early. Otherwise setUp
 * fills a Runtime, scene 0 is loaded, then the start scene if one is named, and control goes to
 * autoplay, a headless loop or the window loop. The two loops share one per-frame callback, which
 * runs due script commands and decides when to stop. Those paths end in shutDown, which backs up
 * and closes both stores.
 */
#include "app/App.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/ContentLocator.hpp"
#include "app/Difficulty.hpp"
#include "app/GameSetup.hpp"
#include "app/ReplayCheck.hpp"
#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "game/trial/RecordStore.hpp"

namespace ll {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset, so the choice falls through XDG_DATA_HOME,
// then HOME, then the current folder.
std::filesystem::path App::defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "loopline";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local/share/loopline";
    return std::filesystem::current_path() / "loopline-data";
}

int App::loadScript(const Options& opt, ScriptRunner& script) {
    // A command timed after --seconds would never run, and the script would pass unchecked.
    const double end = opt.seconds ? *opt.seconds : ScriptParser::kLastTime;
    std::string err;
    if (script.load(opt.script, err, end)) return 0;
    std::fprintf(stderr, "loopline: %s\n", err.c_str());
    return 2;
}

int App::printRecords(const Options& opt) {
    Log log;
    const std::filesystem::path data =
        opt.dataDir.empty() ? defaultDataDir() : std::filesystem::path(opt.dataDir);
    RecordStore records;
    std::error_code ec;
    // Only an existing folder is read; asking for the records creates nothing.
    if (std::filesystem::is_directory(data, ec) && !records.open(data, log)) {
        std::fprintf(stderr, "loopline: the records in %s cannot be read\n", data.c_str());
        return 2;
    }
    for (const TrialRecord& r : records.all())
        std::printf("%s %d %d %.2f %s\n", r.mode.c_str(), r.level, r.vehicle, r.seconds(), r.medal.c_str());
    records.close();
    return 0;
}

// The order matters: the log level comes first so later messages obey it, settings.json needs the
// content folder, and the application id needs the settings.
int App::setUp(Runtime& rt, const Options& opt) {
    if (!opt.logLevel.empty()) {
        LogLevel l;
        if (!Log::parseLevel(opt.logLevel, l)) {
            std::fprintf(stderr, "loopline: unknown log level %s\n", opt.logLevel.c_str());
            return 2;
        }
        rt.log().setEchoLevel(l);
    }
    if (!opt.contentDir.empty()) {
        // A folder given in the options wins without a search; when the search finds nothing,
        // rt.contentDir keeps the value it already had.
        rt.contentDir = opt.contentDir;
    } else if (fs::path found = ContentLocator::find(ContentLocator::executable(), rt.contentDir);
               !found.empty()) {
        rt.contentDir = found;
    }
    rt.log().info("content from " + rt.contentDir.string());
    std::string err;
    if (!rt.settings().load(rt.contentDir / "settings.json", err)) {
        std::fprintf(stderr, "loopline: %s\n", err.c_str());
        return 2;
    }
    rt.device().applicationId = rt.settings().text("/app/applicationId");
    const std::filesystem::path data =
        opt.dataDir.empty() ? defaultDataDir() : std::filesystem::path(opt.dataDir);
    switch (rt.prefs().open(data, rt.log())) {
        case PreferenceStore::OpenResult::Ok:
            break;
        case PreferenceStore::OpenResult::Locked:
            std::fprintf(stderr, "loopline: another game is already running on the data folder %s\n",
                         data.c_str());
            return 2;
        case PreferenceStore::OpenResult::Failed:
            std::fprintf(stderr, "loopline: the saved progress in %s cannot be used: %s\n", data.c_str(),
                         rt.prefs().failure().c_str());
            return 2;
    }
    // The bests live beside the saved progress; a damaged file is moved aside and play goes on.
    if (!rt.service<RecordStore>().open(data, rt.log()))
        std::fprintf(stderr, "loopline: the records in %s cannot be kept this session\n", data.c_str());
    if (std::string why = GameSetup::install(rt, opt); !why.empty()) {
        std::fprintf(stderr, "loopline: %s\n", why.c_str());
        return 2;
    }
    return 0;
}

// Each backup is written while its store is still open. The results are ignored, so a failed
// backup does not change the exit status.
void App::shutDown(Runtime& rt) {
    rt.service<RecordStore>().writeBackup();
    rt.service<RecordStore>().close();
    rt.prefs().writeBackup();
    rt.prefs().close();
}

int App::main(int argc, char** argv) {
    Options opt;
    std::string err;
    if (!opt.parse({argv + 1, argv + argc}, err)) {
        std::fprintf(stderr, "loopline: %s\n%s", err.c_str(), Options::usage());
        return 2;
    }
    if (opt.help) {
        std::fputs(Options::usage(), stdout);
        return 0;
    }
    if (opt.records) return printRecords(opt);
    // A script or a replay names classes and operations, so the registry is filled before either is read.
    GameSetup::registerClasses();
    if (!opt.replay.empty()) return ReplayCheck::main(opt);
    if (opt.difficulty) return Difficulty::main(opt);
    ScriptRunner script;
    if (!opt.script.empty()) {
        // Read before the Runtime exists, so a bad script stops the program before the saved
        // progress is opened.
        if (int status = loadScript(opt, script)) return status;
        // An empty script has no expectation to fail, so it would otherwise end with status 0
        // having checked nothing.
        if (script.size() == 0) {
            std::fprintf(stderr, "loopline: %s: the script has no commands\n", opt.script.c_str());
            return 2;
        }
    }

    Runtime rt;
    if (int status = setUp(rt, opt)) return status;
    if (!opt.startScene.empty() && rt.scenes().indexOf(opt.startScene) < 0) {
        std::fprintf(stderr, "loopline: no scene named %s\n", opt.startScene.c_str());
        return 2;
    }
    script.runInitial(rt);
    // loadScene only requests the change; the flush carries it out now, so scene 0 is in place
    // before a start scene replaces it.
    rt.loadScene(0);
    rt.flushSceneLoad();
    if (!opt.startScene.empty()) {
        rt.loadScene(opt.startScene);
        rt.flushSceneLoad();
    }

    if (!opt.autoplayMode.empty() || opt.demo) {
        int status = GameSetup::runAutoplay(rt, opt);
        shutDown(rt);
        return status;
    }

    const bool headless = opt.headless || !GameSetup::hasWindow();
    // --seconds overrides the script's last command time; with neither, 1e300 means no practical
    // limit.
    const double limit = opt.seconds ? *opt.seconds : (opt.script.empty() ? 1e300 : script.lastTime());
    auto perFrame = [&]() -> bool {
        const double t = rt.time().unscaledTime;
        // Due commands run before the stop tests, so a quit they request ends the loop without
        // another frame, and commands due exactly at the limit still run.
        script.runDue(rt, t);
        if (rt.device().quitRequested()) return false;
        // With --seconds given, a finished script does not end the run; it goes on to the limit.
        if (!opt.script.empty() && script.finished() && !opt.seconds) return false;
        // The margin absorbs rounding in summed frame times. The test includes the limit itself:
        // with a limit of 1 and times 0, 0.5, 1, a frame still starts at 1.
        return t <= limit + 1e-9;
    };
    if (headless) {
        auto start = std::chrono::steady_clock::now();
        while (perFrame()) {
            rt.frame(opt.dt);
            if (opt.realtime) {
                // The due time is measured from the loop's start, not from the previous frame, so
                // delays do not add up: after a slow frame the sleep returns at once until the
                // game has caught up.
                auto due = start + std::chrono::duration<double>(rt.time().unscaledTime);
                std::this_thread::sleep_until(due);
            }
        }
    } else {
        int status = GameSetup::runWindow(rt, opt, perFrame);
        if (status != 0) {
            shutDown(rt);
            return status;
        }
    }
    // Saving comes before the expectation check, so a failed script still leaves its progress
    // stored.
    shutDown(rt);
    if (script.failures() > 0) {
        std::fprintf(stderr, "loopline: %d expectation(s) failed\n", script.failures());
        return 1;
    }
    return 0;
}

}  // namespace ll
