// Frames per second of the window at 1280x720: ~300 lit, shadowed boxes on a ground with a HUD,
// at quality levels 0, 3 and 5; the game itself, ladder levels 1 and 20 and mega-ramp level 10
// driven with the pedal held at every quality level, split into game, physics and drawing, with
// the scene load; and the peak memory of the game's own process at every quality level.
// scripts/run-bench runs it under xvfb-run as a player's X display would (SDL's offscreen driver
// when there is no display at all), with the rasteriser's four threads (LP_NUM_THREADS=4).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/BulletPhysics.hpp"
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
    ground.setLocalPosition({0, -0.5f, 60});
    auto& g = ground.addComponent<MeshRenderer>();
    g.mesh = boxMesh({240, 1, 240});
    g.color = {0.35f, 0.6f, 0.3f, 1};
    for (int i = 0; i < 300; ++i) {
        Object& o = rt.createObject("Box");
        // Two rows along a track with some scatter, as obstacles and props line a level.
        float z = static_cast<float>(i / 6) * 4.0f;
        float x = static_cast<float>(i % 6 - 3) * 5.0f + 2.5f + std::sin(static_cast<float>(i)) * 1.5f;
        o.setLocalPosition({x, 1.0f + static_cast<float>(i % 3), z});
        o.setLocalEuler({0, static_cast<float>(i * 17 % 90), 0});
        auto& mr = o.addComponent<MeshRenderer>();
        mr.mesh = box;
        mr.color = {0.3f + 0.002f * static_cast<float>(i), 0.4f, 0.9f - 0.002f * static_cast<float>(i), 1};
        if (i % 10 == 0) mr.texture = "stripes";
    }
    Object& cam = rt.createObject("Camera");
    cam.setLocalPosition({0, 6, -12});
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
        b.offset = {
            i % 2 ? -20.0f - 180.0f * static_cast<float>(i / 2) : 20.0f + 180.0f * static_cast<float>(i / 2),
            20};
        b.size = {160, 120};
        b.label = i == 3 ? "NOS" : "";
        b.color = {1, 1, 1, 0.6f};
    }
}

// A window on whatever display there is (the offscreen driver included), frames at a fixed step.
std::unique_ptr<Window> openWindow(Runtime& rt, benchmark::State& state) {
    Window::Options o;
    o.offscreenAllowed = true;
    o.realtime = false;
    std::string error;
    auto win = Window::open(rt, o, error);
    if (!win) state.SkipWithError(("no OpenGL window: " + error).c_str());
    return win;
}

void BM_WindowFrame(benchmark::State& state) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    auto win = openWindow(rt, state);
    if (!win) return;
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
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_draw_ms"] = drawMs / static_cast<double>(state.iterations());
    state.counters["meshes"] = win->stats().meshesDrawn;
    state.SetLabel(win->glRenderer());
}
BENCHMARK(BM_WindowFrame)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of every thread of this process so far (the rasteriser's threads included), in ms:
// on a busy machine frames slow down, but the work each one takes stays about the same.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The calling thread's own CPU time: on a busy machine the frame's wall time swings with the
// neighbours, while the main thread's work (where the software driver sets up every draw and
// triangle) stays put.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The Bullet world with its steps timed; still a BulletPhysics, so the physics layer finds it.
class TimedPhysics : public BulletPhysics {
  public:
    using BulletPhysics::BulletPhysics;
    void step(float dt) override {
        auto t0 = Clock::now();
        BulletPhysics::step(dt);
        ms += msSince(t0);
    }
    double ms = 0;
};

// A level in the window, the car driving with the pedal held: range(0) the quality, range(1) the
// mode (1 ladder, 2 mega ramp), range(2) the level. Per frame: the game's own work (every frame
// hook, routines, UI), physics steps, and drawing (the picture's commands, the swap and the wait
// for the rasteriser). load_ms is the scene load with its world, level pieces and vehicle.
void BM_LevelInWindow(benchmark::State& state) {
    namespace fs = std::filesystem;
    Runtime rt;
    const fs::path dir = fs::temp_directory_path() / ("bench-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    rt.prefs().open(dir, rt.log());
    GameSetup::install(rt, Options{});
    auto timed = std::make_unique<TimedPhysics>(rt);
    TimedPhysics& physics = *timed;
    rt.setPhysics(std::move(timed));
    rt.log().setEchoLevel(LogLevel::Off);
    rt.device().fixReachability(Reachability::NotReachable);
    rt.prefs().setInt("Privacy", 1);
    const bool mega = state.range(1) == 2;
    const int level = static_cast<int>(state.range(2));
    const char* scene = mega ? "MegaRampMode" : "Level1";
    rt.prefs().setInt("Mode", mega ? 2 : 1);
    rt.prefs().setInt(mega ? "C_LevelMega" : "C_Level", level);

    auto win = openWindow(rt, state);
    if (!win) return;
    // Around the window's drawing step: when it ran and for how long; off while warming up.
    bool drawing = false;
    double hookMs = 0;
    Clock::time_point hookStart, hookEnd;
    std::function<void()> windowDraw = rt.drawHook;
    rt.drawHook = [&] {
        hookStart = Clock::now();
        if (drawing && windowDraw) windowDraw();
        hookEnd = Clock::now();
        hookMs = std::chrono::duration<double, std::milli>(hookEnd - hookStart).count();
    };

    auto pedal = [&](bool down) {
        if (Component* in = rt.findComponent("VehicleStandardInput")) {
            in->call("MyRace", down ? 1.0f : 0.0f);
        } else {
            rt.input().keyEvent("Up", down);
        }
    };
    double loadMs = 0;
    int loads = 0;
    auto startRun = [&] {
        drawing = false;
        pedal(false);
        const auto l0 = Clock::now();
        rt.loadScene(scene);
        rt.flushSceneLoad();
        loadMs += msSince(l0);
        ++loads;
        // A mega ramp's objective freezes the run when it starts (the first frame) until it is
        // read; confirming it before that start would leave the car standing.
        rt.frame(1.0f / 60.0f);
        if (Component* objective = rt.findComponent("ObjectiveScript")) objective->call("OKClicked");
        // The countdown, then the car gets going before timing starts.
        for (int i = 0; i < 240; ++i) rt.frame(1.0f / 60.0f);
        pedal(true);
        for (int i = 0; i < 30; ++i) rt.frame(1.0f / 60.0f);
        drawing = true;
        for (int i = 0; i < 5; ++i) win->frame(1.0f / 60.0f);
        win->finish();
    };
    rt.loadScene(0);
    rt.flushSceneLoad();
    rt.device().setQualityLevel(static_cast<int>(state.range(0)));
    // Ground covered from the start of each run: turns and the mega ramp's drop included.
    auto carAt = [] {
        Object* v = VehicleManagerScript::SelectedVehhicle.get();
        return v ? glm::vec2(v->position().x, v->position().z) : glm::vec2(0.0f);
    };
    startRun();
    glm::vec2 start = carAt();
    double travelled = 0;

    double gameMs = 0, physicsMs = 0, drawMs = 0, drawCpuMs = 0, totalMs = 0, cpuMs = 0, mainCpuMs = 0,
           scaleSum = 0;
    int frames = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        physics.ms = 0;
        const uint64_t steps0 = rt.time().physicsSteps;
        const double cpu0 = processCpuMs(), main0 = threadCpuMs();
        const auto t0 = Clock::now();
        win->frame(1.0f / 60.0f);
        win->finish();
        const auto t1 = Clock::now();
        cpuMs += processCpuMs() - cpu0;
        mainCpuMs += threadCpuMs() - main0;
        const double total = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Before the drawing step: physics and the game's hooks; after it: the end-of-frame work
        // (small), the sound sync, the swap and the finish, counted as drawing.
        const double beforeDraw = std::chrono::duration<double, std::milli>(hookStart - t0).count();
        const double afterDraw = std::chrono::duration<double, std::milli>(t1 - hookEnd).count();
        physicsMs += physics.ms;
        gameMs += beforeDraw - physics.ms;
        drawMs += hookMs + afterDraw;
        drawCpuMs += win->stats().drawMs;
        scaleSum += win->stats().sceneScale;
        totalMs += total;
        steps += rt.time().physicsSteps - steps0;
        // Runs end on the finish or off the track: start again now and then, untimed.
        if (++frames % 360 == 0) {
            state.PauseTiming();
            travelled += glm::distance(carAt(), start);
            startRun();
            start = carAt();
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(frames);
    state.counters["fps"] = 1000.0 * n / totalMs;
    state.counters["cpu_ms"] = cpuMs / n;           // all threads' work per frame
    state.counters["main_cpu_ms"] = mainCpuMs / n;  // of which the main thread's
    state.counters["game_ms"] = gameMs / n;
    state.counters["physics_ms"] = physicsMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["draw_cpu_ms"] = drawCpuMs / n;  // of which issuing the picture's commands
    state.counters["scale"] = scaleSum / n;         // the 3D view's mean resolution scale
    state.counters["steps_per_frame"] = static_cast<double>(steps) / n;
    travelled += glm::distance(carAt(), start);
    state.counters["metres_per_s"] = travelled / (n / 60.0);  // the car really drives
    state.counters["meshes"] = win->stats().meshesDrawn;
    state.counters["batches"] = win->stats().batches;
    state.counters["tris"] = static_cast<double>(win->stats().triangles);
    state.counters["shadow_tris"] = static_cast<double>(win->stats().shadowTriangles);
    state.counters["lines"] = static_cast<double>(win->stats().lines);
    state.counters["load_ms"] = loadMs / loads;
    state.SetLabel(std::string(mega ? "mega " : "ladder ") + std::to_string(level) + " " + win->glRenderer() +
                   " / " + win->videoDriver());
    rt.drawHook = windowDraw;
    win.reset();
    rt.prefs().close();
    fs::remove_all(dir);
}
BENCHMARK(BM_LevelInWindow)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1}, {1, 20}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2}, {10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// A running process's memory in KiB, 0 once it has ended: its peak resident set so far
// (VmHWM), and its anonymous and shared resident memory now (RssAnon + RssShmem). The peak counts
// every file page it has touched, some 50 MB of them the GL driver's shader compiler (clean
// pages the kernel can take back at any time); the anonymous part is what the game and its
// libraries allocated.
struct Memory {
    double peakKb = 0, ownKb = 0;
};
Memory memoryOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    Memory m;
    while (std::getline(f, line)) {
        if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::atof(line.c_str() + 6);
        if (line.rfind("RssAnon:", 0) == 0 || line.rfind("RssShmem:", 0) == 0)
            m.ownKb += std::atof(line.c_str() + line.find(':') + 1);
    }
    return m;
}

// The game as a player runs it, in a process of its own: the start-up screen, the menus with the
// quality level stored in the settings, then ladder level 20 driven on the pedal. rss_peak_mb is
// that process's peak resident memory, window, GL driver and all; anon_peak_mb the highest of its
// anonymous and shared memory seen (sampled every 10 ms).
void BM_GamePeakMemory(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int quality = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() /
                         ("bench-memory-" + std::to_string(::getpid()) + "-" + std::to_string(quality));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "run.llscript";
    {
        std::ofstream f(script);
        f << "at 0 net none\n"
             "at 0 set Firrrrr int 1\n"
             "at 0 set Privacy int 1\n"
             "at 0 set T_Levels int 20\n"
             "at 0 set Quality float "
          << static_cast<float>(quality) / 5.0f
          << "\n"
             "at 2.3 call MainMenuScript.PlayClicked\n"
             "at 3.6 call GarageFlow.ShowModeSelection\n"
             "at 3.7 call LevelSelectionScript.CareerClicked\n"
             "at 3.9 call LevelSelectionScript.SelectLevel 19\n"
             "at 8.3 key down Up\n"
             "at 20 expect scene Level1\n";
    }
    const std::string exe = LOOPLINE_BINARY, scriptArg = script.string(), dataArg = (dir / "data").string();
    std::vector<char*> argv = {const_cast<char*>(exe.c_str()),       const_cast<char*>("--script"),
                               const_cast<char*>(scriptArg.c_str()), const_cast<char*>("--data-dir"),
                               const_cast<char*>(dataArg.c_str()),   nullptr};
    double peakMb = 0, ownMb = 0, wallMs = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
        const auto t0 = Clock::now();
        pid_t pid = 0;
        const int err = posix_spawn(&pid, exe.c_str(), &io, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&io);
        if (err != 0) {
            state.SkipWithError(("cannot start " + exe).c_str());
            break;
        }
        // The child's ru_maxrss would be no use: exec takes over the spawning process's peak (this
        // benchmark's, window and all), so the game's own high-water mark is read while it runs.
        int status = 0;
        double hwmKb = 0, ownKb = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0) {
            const Memory m = memoryOf(pid);
            hwmKb = std::max(hwmKb, m.peakKb);
            ownKb = std::max(ownKb, m.ownKb);
            ::usleep(10000);
        }
        if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game's run did not end in ladder level 20 (is there a display?)");
            break;
        }
        wallMs = msSince(t0);
        peakMb = std::max(peakMb, hwmKb / 1024.0);
        ownMb = std::max(ownMb, ownKb / 1024.0);
    }
    state.counters["rss_peak_mb"] = peakMb;
    state.counters["anon_peak_mb"] = ownMb;
    state.counters["run_ms"] = wallMs;
    fs::remove_all(dir);
}
BENCHMARK(BM_GamePeakMemory)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ll

int main(int argc, char** argv) {
    // The mixer runs as in a player's game, into a silent device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
