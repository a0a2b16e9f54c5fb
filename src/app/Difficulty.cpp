/*
 * Plays one level twice, each time in a new headless runtime, and judges the two results against
 * fixed rules. main() passes the command line's mode and level to measure(), which fills a Row
 * through playOnce(); line() formats that row and broken() turns it into complaints. Each play has
 * its own data folder, so the second does not start from the progress of the first.
 */
#include "app/Difficulty.hpp"

#include <cstdio>
#include <filesystem>

#include "app/App.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {

// Time limits are the autopilot's time by 1.5, rounded up to 5 s; what a run may vary by beside
// that is the band around it.
constexpr float kLimitLow = 1.35f, kLimitHigh = 1.8f;

// Deletes `data` and everything below it before playing, so a caller must pass a folder that holds
// nothing worth keeping. A failed set-up comes back as an outcome text with `finished` still
// false, which broken() then reports like a lost run.
Autopilot::Result playOnce(const Options& base, const std::string& mode, int level, bool naive,
                           const std::filesystem::path& data) {
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    Options opt = base;
    opt.headless = true;
    opt.dataDir = data.string();
    opt.autoplayMode = mode;
    Runtime rt;
    Autopilot::Result r;
    if (App::setUp(rt, opt) != 0) {
        r.outcome = "could not set up";
        return r;
    }
    rt.loadScene(0);
    rt.flushSceneLoad();
    Autopilot::Run run;
    run.mode = mode;
    run.level = level;
    run.vehicle = 0;
    run.dt = base.dt;
    run.print = false;
    run.naive = naive;
    r = Autopilot::play(rt, run);
    App::shutDown(rt);
    return r;
}

}  // namespace

Difficulty::Row Difficulty::measure(const Options& base, const std::string& mode, int level,
                                    const std::string& dataDir) {
    Row row;
    row.mode = mode;
    row.level = level;
    const std::filesystem::path dir(dataDir);
    // playOnce() wipes only these two subfolders; anything else in `dataDir` stays.
    row.pilot = playOnce(base, mode, level, false, dir / "autopilot");
    row.naive = playOnce(base, mode, level, true, dir / "naive");
    row.timeLimit = row.pilot.timeLimit;
    return row;
}

std::vector<std::string> Difficulty::broken(const Row& row) {
    std::vector<std::string> out;
    char buf[200];
    const Autopilot::Result& p = row.pilot;
    if (!p.finished) {
        out.push_back("the autopilot did not finish (" + p.outcome + ")");
    } else {
        // A limit of 0 means the level has none, so both time rules are skipped for it.
        if (row.timeLimit > 0 && p.raceSeconds > row.timeLimit) {
            std::snprintf(buf, sizeof buf, "the autopilot took %.2f s of a %g s time limit", p.raceSeconds,
                          row.timeLimit);
            out.push_back(buf);
        }
        if (p.triesSpent >= 3) out.push_back("the autopilot spent every try");
        if (!p.gateMissed.empty()) out.push_back("the autopilot missed the gate " + p.gateMissed);
        // With a race of 40 s the limit may lie from 54 s to 72 s; 40 by 1.5 gives 60 s, well
        // inside.
        if (row.timeLimit > 0 &&
            (row.timeLimit < kLimitLow * p.raceSeconds || row.timeLimit > kLimitHigh * p.raceSeconds)) {
            std::snprintf(buf, sizeof buf,
                          "the time limit %g s is %.2f times the autopilot's %.2f s (%.2f to %.2f)",
                          row.timeLimit, row.timeLimit / p.raceSeconds, p.raceSeconds, kLimitLow, kLimitHigh);
            out.push_back(buf);
        }
    }
    // Tested even when the autopilot failed. Ladder levels 1 to 3 are exempt; ladder 4 or megaramp
    // 1 is reported if the pedal alone finishes it.
    if (row.naive.finished && !(row.mode == "ladder" && row.level <= 3))
        out.push_back("holding the pedal alone finishes it");
    return out;
}

std::string Difficulty::header() {
    return "level         limit   autopilot  tries  crashes   naive driver";
}

std::string Difficulty::line(const Row& row) {
    char name[32], limit[16], naive[64];
    std::snprintf(name, sizeof name, "%s %d", row.mode.c_str(), row.level);
    if (row.timeLimit > 0)
        std::snprintf(limit, sizeof limit, "%5.0f s", row.timeLimit);
    else
        std::snprintf(limit, sizeof limit, "   none");
    if (row.naive.finished)
        std::snprintf(naive, sizeof naive, "finishes in %.2f s", row.naive.raceSeconds);
    else
        std::snprintf(naive, sizeof naive, "does not finish (%s)", row.naive.outcome.c_str());
    char buf[256];
    if (row.pilot.finished)
        std::snprintf(buf, sizeof buf, "%-12s %s  %8.2f s  %5d  %7d   %s", name, limit, row.pilot.raceSeconds,
                      row.pilot.triesSpent, row.pilot.crashes, naive);
    else
        std::snprintf(buf, sizeof buf, "%-12s %s  %10s  %5d  %7d   %s", name, limit, "no finish",
                      row.pilot.triesSpent, row.pilot.crashes, naive);
    return buf;
}

int Difficulty::main(const Options& opt) {
    const std::string data = opt.dataDir.empty()
                                 ? (std::filesystem::temp_directory_path() / "loopline-difficulty").string()
                                 : opt.dataDir;
    // Options::parse() accepts --difficulty only together with --autoplay, so mode and level are
    // set by now.
    const Row row = measure(opt, opt.autoplayMode, opt.autoplayLevel, data);
    std::printf("%s\n%s\n", header().c_str(), line(row).c_str());
    const std::vector<std::string> why = broken(row);
    for (const std::string& w : why) std::printf("broken: %s\n", w.c_str());
    // The exit status follows the complaints alone, so a script can test a level without reading
    // the table.
    return why.empty() ? 0 : 1;
}

}  // namespace ll
