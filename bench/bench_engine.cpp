// Runtime costs: a frame hook call, and a scene load.
#include <benchmark/benchmark.h>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SceneRegistry.hpp"

namespace ll {
namespace {

// Times two runtime costs with a component whose hook only adds the frame's delta to a float, so
// little of the measured time is the hook's own work. One benchmark steps frames over many such
// objects; the other registers a scene builder once and loads that scene again in each iteration.
class Spinner : public ComponentOf<Spinner> {
  public:
    LL_CLASS(Spinner)
    float angle = 0;
    void onFrame() override { angle += runtime().time().deltaTime; }
};

void BM_FrameHooks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Runtime rt;
    for (int i = 0; i < n; ++i) rt.createObject("o").addComponent<Spinner>();
    // One frame runs untimed first, so work tied to the first frame stays out of the figure.
    rt.frame(1.0f / 60.0f);
    for (auto _ : state) rt.frame(1.0f / 60.0f);
    // Per hook: the whole frame's cost divided by the hooks it ran.
    state.counters["ns_per_hook"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameHooks)->Arg(1000);

void BM_SceneLoad500(benchmark::State& state) {
    Runtime rt;
    rt.scenes().add("Big", [](Runtime& r) {
        // 50 groups with 9 children each make 50 + 450 = 500 objects.
        for (int i = 0; i < 50; ++i) {
            Object& group = r.createObject("group");
            for (int j = 0; j < 9; ++j) {
                Object& o = group.addChild("piece");
                o.setLocalPosition({float(i), 0, float(j)});
                o.addComponent<Spinner>();
                o.addComponent<MeshRenderer>();
            }
        }
    });
    for (auto _ : state) {
        rt.loadScene("Big");
        rt.flushSceneLoad();
    }
}
BENCHMARK(BM_SceneLoad500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ll

LL_REFLECT(Spinner) {}

BENCHMARK_MAIN();
