// Frames per second of the window at 1280x720: ~300 lit, shadowed boxes on a ground with a HUD,
// at quality levels 0, 3 and 5. Runs on SDL's offscreen driver when there is no display.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Engine.hpp"
#include "render/Window.hpp"

namespace ll {
namespace {

std::shared_ptr<Mesh> boxMesh(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& f : n) {
        glm::vec3 u = std::abs(f.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0), v = glm::cross(f, u);
        auto base = static_cast<uint32_t>(m->positions.size());
        const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : c) {
            m->positions.push_back((f + u * k[0] + v * k[1]) * size * 0.5f);
            m->normals.push_back(f);
            m->uvs.push_back({k[0] * 0.5f + 0.5f, k[1] * 0.5f + 0.5f});
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

void buildScene(Runtime& rt) {
    std::shared_ptr<const Mesh> box = boxMesh({2, 2, 2});
    Object& ground = rt.createObject("Ground");
    ground.localPosition = {0, -0.5f, 60};
    auto& g = ground.addComponent<MeshRenderer>();
    g.mesh = boxMesh({240, 1, 240});
    g.color = {0.35f, 0.6f, 0.3f, 1};
    for (int i = 0; i < 300; ++i) {
        Object& o = rt.createObject("Box");
        // Two rows along a track with some scatter, as obstacles and props line a level.
        float z = static_cast<float>(i / 6) * 4.0f;
        float x = static_cast<float>(i % 6 - 3) * 5.0f + 2.5f + std::sin(static_cast<float>(i)) * 1.5f;
        o.localPosition = {x, 1.0f + static_cast<float>(i % 3), z};
        o.setLocalEuler({0, static_cast<float>(i * 17 % 90), 0});
        auto& mr = o.addComponent<MeshRenderer>();
        mr.mesh = box;
        mr.color = {0.3f + 0.002f * static_cast<float>(i), 0.4f, 0.9f - 0.002f * static_cast<float>(i), 1};
        if (i % 10 == 0) mr.texture = "stripes";
    }
    Object& cam = rt.createObject("Camera");
    cam.localPosition = {0, 6, -12};
    cam.setLocalEuler({12, 0, 0});
    cam.addComponent<Camera>();
    auto& bar = rt.createObject("TimeBar").addComponent<Image>();
    bar.anchor = bar.pivot = {0.5f, 1};
    bar.offset = {0, -20};
    bar.size = {600, 30};
    bar.fillAmount = 0.6f;
    auto& label = rt.createObject("Label").addComponent<Text>();
    label.text = "Level 7";
    label.anchor = label.pivot = {0, 1};
    label.size = {300, 60};
    for (int i = 0; i < 4; ++i) {
        auto& b = rt.createObject("Control").addComponent<Button>();
        b.anchor = b.pivot = {static_cast<float>(i % 2), 0};
        b.offset = {i % 2 ? -20.0f - 180.0f * static_cast<float>(i / 2) : 20.0f + 180.0f * static_cast<float>(i / 2), 20};
        b.size = {160, 120};
        b.label = i == 3 ? "NOS" : "";
        b.color = {1, 1, 1, 0.6f};
    }
}

void BM_WindowFrame(benchmark::State& state) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Window::Options o;
    o.offscreenAllowed = true;
    o.realtime = false;
    std::string error;
    auto win = Window::open(rt, o, error);
    if (!win) {
        state.SkipWithError(("no OpenGL window: " + error).c_str());
        return;
    }
    buildScene(rt);
    rt.device().setQualityLevel(static_cast<int>(state.range(0)));
    for (int i = 0; i < 5; ++i) win->frame(1.0f / 60.0f);
    win->finish();
    double drawMs = 0;
    for (auto _ : state) {
        win->frame(1.0f / 60.0f);
        win->finish();
        drawMs += win->stats().drawMs;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_draw_ms"] = drawMs / static_cast<double>(state.iterations());
    state.counters["meshes"] = win->stats().meshesDrawn;
    state.SetLabel(win->glRenderer());
}
BENCHMARK(BM_WindowFrame)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ll

BENCHMARK_MAIN();
