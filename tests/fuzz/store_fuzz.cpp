// The store's open path on whatever bytes prefs.db and prefs.db.bak hold: open, read every key,
// save, back up, close. The first byte says which files the rest of the input becomes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace fs = std::filesystem;

namespace {

// A folder in memory where there is one: every open syncs files to disk.
fs::path scratch() {
    static const fs::path dir = [] {
        const char* env = std::getenv("LOOPLINE_FUZZ_TMP");
        fs::path base = env && *env              ? fs::path(env)
                        : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                 : fs::temp_directory_path();
        return base / ("loopline-store-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}

void put(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = scratch();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const uint8_t mode = size ? data[0] : 0;
    const uint8_t* body = size ? data + 1 : data;
    const size_t n = size ? size - 1 : 0;
    switch (mode % 4) {
        case 0:
            put(dir / "prefs.db", body, n);
            break;
        case 1:
            put(dir / "prefs.db.bak", body, n);
            break;
        case 2:  // an empty prefs.db next to the input as its backup
            put(dir / "prefs.db", body, 0);
            put(dir / "prefs.db.bak", body, n);
            break;
        default:  // the input split into the database and its journal
            put(dir / "prefs.db", body, n / 2);
            put(dir / "prefs.db-wal", body + n / 2, n - n / 2);
            break;
    }
    ll::Log log;
    log.setEchoLevel(ll::LogLevel::Off);
    {
        ll::PreferenceStore store;
        if (store.open(dir, log) == ll::PreferenceStore::OpenResult::Ok) {
            (void)store.getInt("C_Level", 0);
            (void)store.getFloat("Cash", 0.0f);
            store.setInt("RateCont", store.getInt("RateCont", 0) / 2 + 1);
            store.writeBackup();
        }
    }
    fs::remove_all(dir, ec);
    return 0;
}
