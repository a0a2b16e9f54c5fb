// The game's frame against the bare Bullet step inside it, on the real levels: the autopilot
// drives each level for a while, then every iteration times one game frame holding one physics
// step (hooks, syncs, triggers, HUD) and, within it, Bullet's own step of the world. The ratio is
// what the game adds around Bullet; a bare step taken between the frames would run the game's
// world at twice its speed. Also a headless frame with 16 vehicles driving.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/App.hpp"
#include "app/Autopilot.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Session {
    ll::Runtime rt;
    fs::path dir;
    bool ok = false;
    explicit Session(const std::string& name) {
        dir = fs::temp_directory_path() / ("loopline-bench-frame-" + name);
        fs::remove_all(dir);
        ll::Options opt;
        opt.headless = true;
        opt.dataDir = dir.string();
        ok = ll::App::setUp(rt, opt) == 0;
        if (!ok) return;
        rt.log().setEchoLevel(ll::LogLevel::Off);
        rt.loadScene(0);
        rt.flushSceneLoad();
    }
    ~Session() {
        if (ok) ll::App::shutDown(rt);
        fs::remove_all(dir);
    }
    // The autopilot plays the level from its start for a few seconds; the run goes on from there.
    bool drive(const char* mode, int level, float seconds) {
        ll::Autopilot::Run run;
        run.mode = mode;
        run.level = level;
        run.print = false;
        run.seconds = static_cast<float>(rt.time().unscaledTime) + seconds;
        ll::Autopilot::play(rt, run);
        rt.input().keyEvent("Up", true);
        rt.input().keyEvent("W", true);
        return ll::Physics::of(rt) != nullptr && ll::VehicleManagerScript::SelectedVehhicle.get() != nullptr;
    }
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void ratio(benchmark::State& state, const char* mode) {
    const int level = static_cast<int>(state.range(0));
    Session s(std::string(mode) + std::to_string(level));
    if (!s.ok || !s.drive(mode, level, 8.0f)) {
        state.SkipWithError("level could not be set up");
        return;
    }
    constexpr float kStep = 0.02f;  // one physics step per game frame
    double game = 0, bare = 0;
    int n = 0;
    // Frames with the vehicle held still (stopped after a crash, the dialog up) apart: there
    // Bullet has little to do while the scene goes on, so they pull the ratio up.
    double heldGame = 0, heldBare = 0;
    int held = 0;
    for (auto _ : state) {
        ll::BulletPhysics& world = *ll::Physics::of(s.rt);
        world.timeBulletSteps(true);
        const double bullet0 = world.bulletSeconds();
        const auto t0 = Clock::now();
        s.rt.frame(kStep);
        const double g = since(t0);
        state.SetIterationTime(g);
        const double b = world.bulletSeconds() - bullet0;
        game += g;
        bare += b;
        const ll::Object* v = ll::VehicleManagerScript::SelectedVehhicle.get();
        const auto* rb = v ? v->getComponent<ll::Rigidbody>() : nullptr;
        if (rb && rb->isKinematic()) {
            heldGame += g;
            heldBare += b;
            ++held;
        }
        // Back to the start now and then, before the run ends or the vehicle leaves the level.
        if (++n % 400 == 0 && !s.drive(mode, level, 8.0f)) {
            state.SkipWithError("level could not be set up again");
            return;
        }
    }
    state.counters["game_us"] = game / n * 1e6;
    state.counters["bullet_us"] = bare / n * 1e6;
    state.counters["ratio"] = bare > 0 ? game / bare : 0;
    state.counters["held_frames"] = held;
    state.counters["driven_ratio"] = bare > heldBare ? (game - heldGame) / (bare - heldBare) : 0;
    state.counters["pieces"] = static_cast<double>(ll::Physics::of(s.rt)->pieceCount());
}

void BM_RatioLadder(benchmark::State& state) {
    ratio(state, "ladder");
}
void BM_RatioMegaRamp(benchmark::State& state) {
    ratio(state, "megaramp");
}
BENCHMARK(BM_RatioLadder)
    ->DenseRange(1, 20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);
BENCHMARK(BM_RatioMegaRamp)
    ->DenseRange(1, 10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);

// Ladder 1 with 15 more cars driving behind the player's: a whole headless frame at
// 60 frames a second (most frames hold one physics step, some none).
void BM_Frame16Vehicles(benchmark::State& state) {
    Session s("vehicles16");
    if (!s.ok || !s.drive("ladder", 1, 8.0f)) {
        state.SkipWithError("level could not be set up");
        return;
    }
    ll::Object* player = ll::VehicleManagerScript::SelectedVehhicle.get();
    ll::VehicleSpec spec;
    spec.name = "Bench";
    ll::Object& tpl = ll::VehicleBuilder::build(s.rt, spec);
    std::vector<ll::CarPhysics*> cars;
    for (int i = 1; i < 16; ++i) {
        ll::Object& v = s.rt.instantiate(tpl);
        v.setPosition(player->position() + glm::vec3(static_cast<float>(i % 4) * 3.0f - 4.5f, 0.5f,
                                                     -6.0f * static_cast<float>(i / 4 + 1)));
        if (auto* c = v.getComponent<ll::CarPhysics>()) cars.push_back(c);
    }
    for (int i = 0; i < 30; ++i) s.rt.frame(1.0f / 60);
    for (auto _ : state) {
        for (auto* c : cars) c->throttleInput = 1.0f;
        s.rt.frame(1.0f / 60);
    }
    state.counters["cars"] = static_cast<double>(cars.size() + 1);
    state.counters["pieces"] = static_cast<double>(ll::Physics::of(s.rt)->pieceCount());
}
BENCHMARK(BM_Frame16Vehicles)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
