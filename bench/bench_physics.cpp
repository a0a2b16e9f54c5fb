// Cost of one physics step in a level-sized world: 300 static colliders (road, ramps, hurdles,
// trigger volumes) and 1 or 16 vehicles driving.
#include <benchmark/benchmark.h>

#include "app/GameSetup.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/services/Log.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/MeshCollider.hpp"
#include "physics/Physics.hpp"

namespace {

using namespace ll;

// Lays out a course of static colliders, places copies of one vehicle template at its start and
// times frames of 0.02 s with the throttle held. Positions come from loop indices alone, so each
// run starts from the same layout and only the vehicle count differs.
void buildLevel(Runtime& rt) {
    Object& ground = rt.createObject("Ground");
    ground.setLocalPosition({0, -0.5f, 1000});
    ground.addComponent<BoxCollider>().size = {200, 1, 2400};
    auto ramp = MeshBuilder::ramp(10, 20, 3);
    // The ground counts as the first of the 300, so the loop adds 299 pieces.
    int made = 1;
    for (int i = 0; made < 300; ++i) {
        float z = 20.0f + 8.0f * static_cast<float>(i);
        // Even i go to positive x and odd i to negative, 20 to 56 from the middle, which leaves
        // the driving lane free of boxes: i = 3 gives -(20 + 18) = -38.
        float x = (i % 2 ? -1.0f : 1.0f) * (20.0f + static_cast<float>(i % 7) * 6.0f);
        Object& o = rt.createObject("Piece");
        o.setLocalPosition({x, 1, z});
        if (i % 10 == 0) {
            o.setLocalPosition({x, 0, z});
            o.addComponent<MeshCollider>().mesh = ramp;
        } else if (i % 10 == 5) {
            auto& t = o.addComponent<BoxCollider>();
            t.size = {40, 6, 2};
            t.isTrigger = true;
            // Triggers go back to x = 0 and span the lane, 20 to each side.
            o.setLocalPosition({0, 1, z});
        } else {
            o.addComponent<BoxCollider>().size = {2, 2, 2};
        }
        ++made;
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    Runtime rt;
    GameSetup::registerClasses();
    rt.log().setEchoLevel(LogLevel::Off);
    Physics::install(rt);
    buildLevel(rt);
    VehicleSpec spec;
    spec.name = "Bench";
    Object& tpl = VehicleBuilder::build(rt, spec);
    std::vector<CarPhysics*> cars;
    for (int i = 0; i < state.range(0); ++i) {
        Object& v = rt.instantiate(tpl);
        // Rows of four centred on x = 0: i = 5 lands at x = -2.5, z = 8.
        v.setLocalPosition({static_cast<float>(i % 4) * 5.0f - 7.5f, 0.8f, static_cast<float>(i / 4) * 8.0f});
        cars.push_back(v.getComponent<CarPhysics>());
    }
    // One simulated second untimed (50 steps of 0.02 s), so the vehicles are past their spawn when
    // timing starts.
    for (int i = 0; i < 50; ++i) {
        for (auto* c : cars) c->throttleInput = 1.0f;
        rt.frame(0.02f);
    }
    for (auto _ : state) {
        for (auto* c : cars) c->throttleInput = 1.0f;
        rt.frame(0.02f);  // one physics step with its hooks
    }
    state.counters["pieces"] = static_cast<double>(Physics::of(rt)->pieceCount());
}
// The fixed count makes both cases cover the same 30 simulated seconds of driving.
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
