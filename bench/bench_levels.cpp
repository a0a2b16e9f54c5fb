// Cost of a level file by its size: read and check, build the template, copy it into the world
// with its bodies, and take it down again. Road pieces and mirror pieces, up to the limits of a
// level; the fitted complexity should come out linear.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "physics/Physics.hpp"

namespace {

using namespace ll;

std::string levelText(int roads, int mirrorGrid, int mirrors) {
    std::string t = R"({"reward": 1, "timeLimit": 0, "start": {"position": [0,0,0]},
        "spawn": {"position": [0,1.2,0]}, "pieces": [{"type": "finish", "position": [0,0,50]})";
    for (int i = 0; i < roads; ++i)
        t += R"(, {"type": "road", "size": [1.5,1,1.5], "position": [)" + std::to_string(i % 50 * 2) + ",0," +
             std::to_string(i / 50 * 2) + "]}";
    for (int i = 0; i < mirrors; ++i)
        t += R"(, {"type": "mirror", "columns": )" + std::to_string(mirrorGrid) + R"(, "rows": )" +
             std::to_string(mirrorGrid) + R"(, "width": 40, "height": 40, "position": [)" +
             std::to_string(i * 50) + ",0,200]}";
    return t + "]}";
}

void loadOnce(benchmark::State& state, const std::string& text) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Physics::install(rt);
    for (auto _ : state) {
        LevelData d;
        std::string error;
        if (!LevelLoader::parse(text, "bench.json", d, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Object* t = LevelLoader::build(rt, d, error);
        Object& level = rt.instantiate(*t);
        rt.frame(1.0f / 60);
        rt.destroy(level);
        rt.destroy(*t);
        rt.frame(1.0f / 60);
    }
}

void BM_LevelOfRoads(benchmark::State& state) {
    loadOnce(state, levelText(static_cast<int>(state.range(0)), 1, 0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LevelOfRoads)
    ->RangeMultiplier(2)
    ->Range(250, static_cast<int64_t>(LevelLoader::kMaxPieces) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Mirrors of the largest grid, up to the level's limit of mirror pieces.
void BM_LevelOfMirrorPieces(benchmark::State& state) {
    const int g = LevelLoader::kMaxMirrorGrid, mirrors = static_cast<int>(state.range(0));
    loadOnce(state, levelText(0, g, mirrors));
    state.SetComplexityN(static_cast<int64_t>(mirrors) * g * g);
}
BENCHMARK(BM_LevelOfMirrorPieces)
    ->DenseRange(1,
                 LevelLoader::kMaxMirrorPanes / (LevelLoader::kMaxMirrorGrid * LevelLoader::kMaxMirrorGrid))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
