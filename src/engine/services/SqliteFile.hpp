#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ll {

class Log;

// One SQLite file of the data folder kept the way saved progress must be: WAL and synchronous
// FULL, so a committed write survives a power cut; a checked copy NAME.bak written at clean exit;
// a damaged file moved aside as NAME.corrupt-YYYYMMDDTHHMMSSZ and replaced by the copy when that
// is sound, else started afresh.
class SqliteFile {
  public:
    struct Layout {
        std::string fileName;  // e.g. "prefs.db"
        std::string who;       // prefix of the log lines, e.g. "PreferenceStore"
        std::string schema;    // run on every attach (CREATE TABLE IF NOT EXISTS ...)
        std::string table;     // whose rows the backup check counts
        std::string noun;      // what a row is, in messages ("keys")
    };
    // Reads every row of a freshly attached, checked file into the caller's memory. Empty on
    // success, else why the file cannot be used. Called again (after a reset) on a restore.
    using Loader = std::function<std::string(sqlite3*)>;
    enum class Opened { Existing, Restored, Fresh, Failed };

    struct StmtFinalizer {
        void operator()(sqlite3_stmt* s) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

    SqliteFile();
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // What the store above does with the rows: load them (Loader), forget what a failed load
    // left behind, and say how many it holds, for the log.
    struct Rows {
        Loader load;
        std::function<void()> reset;
        std::function<size_t()> count;
    };
    // The folder must exist and be held by the caller.
    Opened open(const std::filesystem::path& dir, const Layout& layout, Log& log, const Rows& rows);
    bool writeBackup();
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* db() const { return db_.get(); }
    const std::filesystem::path& path() const { return path_; }
    Log* log() const { return log_; }
    const Layout& layout() const { return layout_; }

    // Helpers for the stores built on this file.
    Statement prepare(const char* sql, std::string& err, bool persistent = false) const;
    std::string errorText(int rc) const;
    static std::string exec(sqlite3* db, const char* sql);

  private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    std::string attach(const Rows& rows);
    bool moveAside(std::filesystem::path& aside);
    std::string restoreBackup(const Rows& rows);

    Layout layout_;
    Log* log_ = nullptr;  // not owned; the caller's log outlives the open file
    std::filesystem::path dir_, path_;
    std::unique_ptr<sqlite3, DbCloser> db_;
};

}  // namespace ll
