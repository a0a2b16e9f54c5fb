// Simulated seconds per wall second of an autopilot run of a whole level, and the peak memory of
// the process that ran it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>

#include "app/App.hpp"
#include "app/Autopilot.hpp"
#include "engine/core/Runtime.hpp"

namespace {

void runLevel(benchmark::State& state, const char* mode, int level) {
    namespace fs = std::filesystem;
    double sim = 0, wall = 0;
    bool finished = true;
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() / "loopline-bench-autoplay";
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
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sim += r.simSeconds;
        finished = finished && r.finished;
        ll::App::shutDown(rt);
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["sim_s_per_wall_s"] = wall > 0 ? sim / wall : 0;
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    state.counters["finished"] = finished ? 1 : 0;
}

void BM_AutoplayLadder1(benchmark::State& s) {
    runLevel(s, "ladder", 1);
}
void BM_AutoplayLadder5(benchmark::State& s) {
    runLevel(s, "ladder", 5);
}
void BM_AutoplayMegaRamp1(benchmark::State& s) {
    runLevel(s, "megaramp", 1);
}
BENCHMARK(BM_AutoplayLadder1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AutoplayLadder5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AutoplayMegaRamp1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
