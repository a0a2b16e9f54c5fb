#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace ll {

class Log;

// The persistent key-value store: case-sensitive keys, 32-bit int or float values, a default at
// every read. Reads come from memory; each write is committed to SQLite before it returns.
class PreferenceStore {
  public:
    enum class OpenResult { Ok, Locked, Failed };

    // An in-memory store that persists nothing (tests, benchmarks).
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens dataDir/prefs.db. A damaged file is moved aside and the store goes on from
    // prefs.db.bak when that is sound, else from defaults; a missing or empty prefs.db is
    // restored from a backup that holds keys. A disk that cannot be read or written is not
    // damage: Failed, with every file left as it was. Locked: another game holds the folder.
    // The store keeps log for its error lines until close(). Ignores SIGXFSZ, so that a
    // file-size limit refuses a save instead of killing the game.
    OpenResult open(const std::filesystem::path& dataDir, Log& log);
    // Why the last open() failed, for the player; empty after a successful open.
    const std::string& failure() const { return failure_; }
    // Writes the checked copy prefs.db.bak; called at every clean exit. True when the copy was
    // written (or there is no file to copy: a store that was never opened). A backup holding
    // more keys than the store is kept, not replaced.
    bool writeBackup();
    // Releases the file and the folder lock; the values stay readable in memory.
    void close();
    // True while backed by prefs.db.
    bool isOpen() const;

    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key, float def) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    // True from a refused save until a later one succeeds; refused keys are saved again with
    // the next write that the disk takes.
    bool savesRefused() const;
    // For tests and scripts only; the game never asks whether a key exists.
    bool hasKey(std::string_view key) const;
    bool isInt(std::string_view key) const;
    size_t size() const { return values_.size(); }
    // Counts reads and writes so scripts can check that nothing was touched.
    uint64_t readCount() const { return reads_; }
    uint64_t writeCount() const { return writes_; }

  private:
    struct Impl;
    using Entry = std::variant<int, float>;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void write(std::string_view key, Entry value);

    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> values_;
    std::unique_ptr<Impl> impl_;
    std::string failure_;
    mutable uint64_t reads_ = 0;
    uint64_t writes_ = 0;
};

}  // namespace ll
