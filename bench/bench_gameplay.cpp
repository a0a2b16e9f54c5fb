// Cost of a run of "Level1": one frame with the vehicle driving (physics, triggers, HUD and
// every component included), and a whole load of the scene with the level build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/PhysicsSystem.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/Physics.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ll;

// A runtime with the game installed, on a store of its own.
struct Game {
    Runtime rt;
    fs::path dir;
    explicit Game(const char* name) {
        dir = fs::temp_directory_path() /
              (std::string("bench-gameplay-") + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        rt.prefs().open(dir, rt.log());
        Options opt;
        GameSetup::install(rt, opt);
        if (!rt.physics()) Physics::install(rt);
        rt.log().setEchoLevel(LogLevel::Off);
        rt.prefs().setInt("Mode", 1);
        rt.prefs().setInt("C_Level", 1);
    }
    ~Game() {
        rt.prefs().close();
        fs::remove_all(dir);
    }
    void load(const char* scene) {
        rt.loadScene(scene);
        rt.flushSceneLoad();
    }
};

void holdPedal(Runtime& rt, bool down) {
    rt.input().keyEvent("Up", down);
    rt.input().keyEvent("W", down);
}

void BM_Level1FrameDriving(benchmark::State& state) {
    Game g("frame");
    g.load("Level1");
    // Past the countdown, pedal held so the car is moving when the timing starts.
    for (int i = 0; i < 200; ++i) g.rt.frame(1.0f / 60);
    holdPedal(g.rt, true);
    for (int i = 0; i < 60; ++i) g.rt.frame(1.0f / 60);
    int frames = 0;
    for (auto _ : state) {
        g.rt.frame(1.0f / 60);
        // Keep it on the road: back to the start now and then, as a restart would.
        if (++frames % 600 == 0) {
            state.PauseTiming();
            holdPedal(g.rt, false);
            g.rt.frame(1.0f / 60);
            g.load("Level1");
            for (int i = 0; i < 200; ++i) g.rt.frame(1.0f / 60);
            holdPedal(g.rt, true);
            state.ResumeTiming();
        }
    }
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) state.counters["z"] = v->position().z;
}
BENCHMARK(BM_Level1FrameDriving)->Unit(benchmark::kMillisecond);

void BM_Level1Load(benchmark::State& state) {
    Game g("load");
    g.load("MainMenu");
    for (auto _ : state) {
        g.load("Level1");
        g.rt.frame(1.0f / 60);  // the level is built when the scene starts
        state.PauseTiming();
        g.load("MainMenu");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Level1Load)->Unit(benchmark::kMillisecond);

// The same whole load for every level of both ladders: the scene, the HUD, the vehicles and the
// level with its scenery, up to its first frame. Argument: mode (1 ladder, 2 mega ramp), level.
void BM_LevelSceneLoad(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
    const char* scene = mode == 1 ? "Level1" : "MegaRampMode";
    Game g("levels");
    g.rt.prefs().setInt("Mode", mode);
    g.rt.prefs().setInt(mode == 1 ? "C_Level" : "C_LevelMega", level);
    g.load("MainMenu");
    for (auto _ : state) {
        g.load(scene);
        g.rt.frame(1.0f / 60);
        state.PauseTiming();
        g.load("MainMenu");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelSceneLoad)
    ->ArgsProduct({{1}, benchmark::CreateDenseRange(1, 20, 1)})
    ->ArgsProduct({{2}, benchmark::CreateDenseRange(1, 10, 1)})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
