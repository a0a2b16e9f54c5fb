// Simulated seconds per wall second of an autopilot run of a whole level, and the peak memory of
// the process that ran it. The runtime is set up as the program does it; the run itself (scene
// load included) is what is timed, on a data folder in memory where there is one (/dev/shm), so
// the disk's flush times of the run's committed writes stay out of the game's figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/App.hpp"
#include "app/Autopilot.hpp"
#include "engine/core/Runtime.hpp"

namespace {

void runLevel(benchmark::State& state, const char* mode, int level) {
    namespace fs = std::filesystem;
    double sim = 0, wall = 0;
    bool finished = true;
    for (auto _ : state) {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("loopline-bench-autoplay-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        ll::Options opt;
        opt.headless = true;
        opt.dataDir = dir.string();
        opt.autoplayMode = mode;
        ll::Runtime rt;
        if (ll::App::setUp(rt, opt) != 0) {
            state.SkipWithError("set-up failed");
            return;
        }
        rt.loadScene(0);
        rt.flushSceneLoad();
        ll::Autopilot::Run run;
        run.mode = mode;
        run.level = level;
        run.print = false;
        const auto t0 = std::chrono::steady_clock::now();
        ll::Autopilot::Result r = ll::Autopilot::play(rt, run);
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(w);
        wall += w;
        sim += r.simSeconds;
        finished = finished && r.finished;
        ll::App::shutDown(rt);
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["sim_s"] = sim / static_cast<double>(state.iterations());
    state.counters["sim_s_per_wall_s"] = wall > 0 ? sim / wall : 0;
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    state.counters["finished"] = finished ? 1 : 0;
}

void BM_AutoplayLadder(benchmark::State& s) {
    runLevel(s, "ladder", static_cast<int>(s.range(0)));
}
void BM_AutoplayMegaRamp(benchmark::State& s) {
    runLevel(s, "megaramp", static_cast<int>(s.range(0)));
}
BENCHMARK(BM_AutoplayLadder)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_AutoplayMegaRamp)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
