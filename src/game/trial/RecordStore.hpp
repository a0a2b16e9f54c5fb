#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/SqliteFile.hpp"

namespace ll {

class Log;

// A personal best: one per mode, level and vehicle. Times are whole milliseconds of the run's
// clock (physics steps since the countdown ended), so a replay and the record agree exactly.
struct TrialRecord {
    std::string mode;  // "ladder", "megaramp" or "free"
    int level = 1;
    int vehicle = 0;
    int millis = 0;
    std::vector<int> splits;  // at each checkpoint passed, in order
    std::string date;         // UTC, YYYY-MM-DD
    std::string medal = "none";
    double seconds() const { return millis / 1000.0; }
};

// The personal bests, in records.db beside the saved progress and kept as safely: each new best
// is committed before the run goes on, a checked copy is made at clean exit, and a damaged file
// is moved aside (the game goes on from the copy, or with no records).
class RecordStore {
  public:
    // Without open() the store keeps its records in memory only (tests, replays).
    bool open(const std::filesystem::path& dataDir, Log& log);
    bool writeBackup() { return file_.writeBackup(); }
    void close();
    bool isOpen() const { return file_.isOpen(); }
    // Where the saved runs go: the replays folder beside records.db; empty when not open.
    std::filesystem::path replayFolder() const;

    const TrialRecord* best(const std::string& mode, int level, int vehicle) const;
    // The best of a level over every vehicle.
    const TrialRecord* bestOfLevel(const std::string& mode, int level) const;
    // Keeps the run when there is no record yet or it is faster; true when it was kept.
    bool submit(const TrialRecord& run);
    // Every record, ordered by mode (ladder, megaramp, free), level and vehicle.
    std::vector<TrialRecord> all() const;

    static std::string joinSplits(const std::vector<int>& splits);
    static bool parseSplits(const std::string& text, std::vector<int>& out);

  private:
    std::string load(sqlite3* db);
    bool persist(const TrialRecord& r);

    std::vector<TrialRecord> records_;
    SqliteFile file_;
    SqliteFile::Statement upsert_;
};

}  // namespace ll
