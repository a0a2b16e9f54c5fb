// Cost of the saved-progress store: reads come from memory, each write is a committed, synced
// transaction on a real file. Files go to bench-store-data next to this program, or to
// $LOOPLINE_BENCH_DIR, so they land on the disk the game would use rather than a RAM disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace {

namespace fs = std::filesystem;

fs::path benchDir(const char* name) {
    fs::path base;
    if (const char* env = std::getenv("LOOPLINE_BENCH_DIR"))
        base = env;
    else
        base = fs::read_symlink("/proc/self/exe").parent_path() / "bench-store-data";
    fs::path dir = base / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// A store shaped like a played game: progress keys, the per-vehicle keys, the settings.
void fillLikeAGame(ll::PreferenceStore& s) {
    for (int n = 0; n < 16; ++n) {
        s.setInt("Bus" + std::to_string(n) + "Status", n % 3 == 0);
        s.setInt("Video" + std::to_string(n), 0);
    }
    s.setInt("Mode", 1);
    s.setInt("C_Level", 7);
    s.setInt("T_Levels", 8);
    s.setFloat("Cash", 2500.0f);
    s.setFloat("Music", 0.6f);
    s.setFloat("Quality", 0.8f);
    s.setInt("Firrrrr", 1);
    s.setInt("RateCont", 12);
}

void BM_StoreReadInt(benchmark::State& state) {
    ll::Log log;
    fs::path dir = benchDir("read");
    ll::PreferenceStore s;
    if (s.open(dir, log) != ll::PreferenceStore::OpenResult::Ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    fillLikeAGame(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.getInt("C_Level", 0));
    s.close();
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreReadInt);

void BM_StoreReadFloatAbsent(benchmark::State& state) {
    ll::PreferenceStore s;
    fillLikeAGame(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.getFloat("Bus12Statuz", 0.0f));
}
BENCHMARK(BM_StoreReadFloatAbsent);

// Each iteration is one setInt/setFloat: one committed WAL transaction with fsync. The time of
// each write is kept so the median and the tail can be reported, not only the mean.
void BM_StoreCommittedWrite(benchmark::State& state) {
    ll::Log log;
    fs::path dir = benchDir("write");
    ll::PreferenceStore s;
    if (s.open(dir, log) != ll::PreferenceStore::OpenResult::Ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    fillLikeAGame(s);
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (i % 2)
            s.setFloat("Cash", float(i));
        else
            s.setInt("AdsCall", i);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++i;
    }
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        state.counters["max_us"] = us.back();
    }
    if (log.contains("could not save")) state.SkipWithError("a write failed");
    s.close();
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreCommittedWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The checked copy written at every clean exit.
void BM_StoreBackup(benchmark::State& state) {
    ll::Log log;
    fs::path dir = benchDir("backup");
    ll::PreferenceStore s;
    if (s.open(dir, log) != ll::PreferenceStore::OpenResult::Ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    fillLikeAGame(s);
    for (auto _ : state) {
        if (!s.writeBackup()) {
            state.SkipWithError("backup failed");
            break;
        }
    }
    s.close();
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreBackup)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
