// The difficulty table of every shipped level: the autopilot's driving time, tries spent and
// crashes with vehicle 0, and whether holding the pedal alone finishes it; with the simulated
// seconds per wall second of the whole table. What a level breaks is printed under its line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Difficulty.hpp"
#include "app/GameSetup.hpp"

namespace {

void BM_DifficultyTable(benchmark::State& state) {
    ll::GameSetup::registerClasses();
    std::vector<std::pair<std::string, int>> levels{{"free", 1}};
    for (int n = 1; n <= 20; ++n) levels.push_back({"ladder", n});
    for (int n = 1; n <= 10; ++n) levels.push_back({"megaramp", n});
    const std::string dir = (std::filesystem::temp_directory_path() / "loopline-bench-difficulty").string();
    int broken = 0;
    double sim = 0, wall = 0;
    for (auto _ : state) {
        std::printf("%s\n", ll::Difficulty::header().c_str());
        for (const auto& [mode, level] : levels) {
            ll::Options opt;
            const auto t0 = std::chrono::steady_clock::now();
            const ll::Difficulty::Row row = ll::Difficulty::measure(opt, mode, level, dir);
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            sim += row.pilot.simSeconds + row.naive.simSeconds;
            std::printf("%s\n", ll::Difficulty::line(row).c_str());
            for (const std::string& why : ll::Difficulty::broken(row)) {
                std::printf("    broken: %s\n", why.c_str());
                ++broken;
            }
        }
        std::fflush(stdout);
    }
    state.counters["levels_broken"] = broken;
    state.counters["sim_s_per_wall_s"] = wall > 0 ? sim / wall : 0;
}
BENCHMARK(BM_DifficultyTable)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
