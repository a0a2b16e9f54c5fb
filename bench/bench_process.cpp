// The program as a player starts it: whole processes of `loopline`, timed from the spawn to the
// exit. Start-up to the main menu (the libraries, the settings, the store, the first two scenes,
// one frame and the clean exit), and autopilot runs of whole levels with the simulated time they
// report. Also the start-up's in-process part alone, to tell it from the loading of the program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Exit {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // the child's user and system time, which a busy machine does not stretch
    std::string out;
};

// Runs the program with these arguments; stdout is kept, stderr dropped.
Exit runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string bin = LOOPLINE_BINARY;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    Exit e;
    if (pipe(fds) != 0) return e;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) e.out.append(buf, static_cast<size_t>(n));
        int st = 0;
        rusage ru{};
        wait4(pid, &st, 0, &ru);
        e.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        e.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    close(fds[0]);
    return e;
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("loopline-bench-process-" + name + "-" + std::to_string(::getpid()));
}

// A data folder on the disk (argument `arg` is 0) or in memory (1: /dev/shm, where there is one).
fs::path dataFolder(benchmark::State& state, int arg, const std::string& name) {
    const bool inMemory = state.range(arg) == 1 && fs::is_directory("/dev/shm");
    state.SetLabel(inMemory ? "data in memory" : "data on disk");
    return inMemory ? fs::path("/dev/shm") / scratch(name).filename() : scratch(name);
}

// A start on a data folder that already exists, as every start after the first one. The main
// menu commits one write and the exit two checked backups, so the figure on a disk holds the disk's
// flush times; argument 1 keeps the folder in memory (/dev/shm), which leaves the program's own work.
void BM_ProcessStartToMainMenu(benchmark::State& state) {
    const fs::path dir = dataFolder(state, 0, "start");
    fs::remove_all(dir);
    const std::vector<std::string> args{"--headless", "--data-dir", dir.string(), "--start-scene",
                                        "MainMenu",   "--seconds",  "0"};
    if (runProgram(args).status != 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        Exit e = runProgram(args);
        if (e.status != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(e.seconds);
        cpu += e.cpuSeconds;
    }
    fs::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    state.counters["child_cpu_ms"] = n > 0 ? cpu * 1000.0 / n : 0;
}
BENCHMARK(BM_ProcessStartToMainMenu)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

// The same start inside this process, to the main menu's first frame (the exit untimed), on a data
// folder in memory: the game's own set-up without the loading of the program.
void BM_StartToMainMenuInProcess(benchmark::State& state) {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / scratch("start-in").filename();
    fs::remove_all(dir);
    ll::Options opt;
    opt.headless = true;
    opt.dataDir = dir.string();
    opt.logLevel = "off";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ll::Runtime rt;
        if (ll::App::setUp(rt, opt) != 0) {
            state.SkipWithError("set-up failed");
            break;
        }
        rt.loadScene(0);
        rt.flushSceneLoad();
        rt.loadScene("MainMenu");
        rt.flushSceneLoad();
        rt.frame(1.0f / 60);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ll::App::shutDown(rt);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StartToMainMenuInProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

// `loopline --headless --autoplay MODE LEVEL` on a fresh data folder, as the level tests run it.
// The run commits its writes (the menus' keys, the payout, the record and its replay) one by one.
void autoplay(benchmark::State& state, const char* mode) {
    const std::string level = std::to_string(state.range(0));
    const fs::path dir = dataFolder(state, 1, std::string("autoplay-") + mode + level);
    double sim = 0, wall = 0, cpu = 0;
    bool finished = true;
    for (auto _ : state) {
        fs::remove_all(dir);
        Exit e = runProgram({"--headless", "--data-dir", dir.string(), "--autoplay", mode, level});
        const size_t at = e.out.find("simulated: ");
        if (at == std::string::npos) {
            state.SkipWithError("the run printed no simulated time");
            break;
        }
        sim += std::strtod(e.out.c_str() + at + 11, nullptr);
        wall += e.seconds;
        cpu += e.cpuSeconds;
        finished = finished && e.status == 0;
        state.SetIterationTime(e.seconds);
    }
    fs::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    state.counters["sim_s"] = n > 0 ? sim / n : 0;
    state.counters["sim_s_per_wall_s"] = wall > 0 ? sim / wall : 0;
    state.counters["sim_s_per_child_cpu_s"] = cpu > 0 ? sim / cpu : 0;
    state.counters["finished"] = finished ? 1 : 0;
}
void BM_ProcessAutoplayLadder(benchmark::State& s) {
    autoplay(s, "ladder");
}
void BM_ProcessAutoplayMegaRamp(benchmark::State& s) {
    autoplay(s, "megaramp");
}
BENCHMARK(BM_ProcessAutoplayLadder)
    ->ArgsProduct({{1, 10, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ProcessAutoplayMegaRamp)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
