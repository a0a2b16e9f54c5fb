#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ll {

class Log;

// One SQLite file of the data folder kept the way saved data must be: WAL and synchronous FULL,
// so a committed write survives a power cut; a checked copy NAME.bak written at clean exit; a
// damaged file moved aside as NAME.corrupt-YYYYMMDDTHHMMSSZ and replaced by the copy when that is
// sound, else started afresh. A disk that cannot be read or written is not damage: the open
// fails and every file is left as it was.
class SqliteFile {
  public:
    struct Layout {
        std::string fileName;  // e.g. "prefs.db"
        std::string who;       // prefix of the log lines, e.g. "PreferenceStore"
        std::string schema;    // run on every attach (CREATE TABLE IF NOT EXISTS ...)
        std::string table;     // whose rows the backup check counts
        std::string noun;      // what a row is, in messages ("keys")
    };

    // Why a file cannot be used, and whether the file's own bytes are to blame.
    struct Fault {
        int rc = 0;  // an SQLite result code; 0 (SQLITE_OK) for none
        std::string text;
        Fault() = default;
        Fault(int code, std::string why) : rc(code), text(std::move(why)) {}
        // A loader's complaint about rows the store would not have written: damage. Empty: none.
        Fault(std::string why);
        explicit operator bool() const { return rc != 0; }
        // Damage is in the file; a full disk, an I/O error or a missing permission is around it
        // and is no reason to move anything.
        bool damaged() const;
    };

    // Reads every row of a freshly attached, checked file into the caller's memory. Called again
    // (after a reset) on a restore.
    using Loader = std::function<Fault(sqlite3*)>;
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
    // left behind, and say how many it holds.
    struct Rows {
        Loader load;
        std::function<void()> reset;
        std::function<size_t()> count;
    };
    // The folder must exist and be held by the caller. A file that is missing or holds no rows
    // while NAME.bak holds some is restored from the copy.
    Opened open(const std::filesystem::path& dir, const Layout& layout, Log& log, const Rows& rows);
    // Why the last open() failed, for the player; empty after a successful open.
    const std::string& failure() const { return failure_; }
    // Writes the checked copy NAME.bak. True when written, or when no file is open. Rows are never
    // deleted, so a backup holding more of them than the file is kept, not replaced.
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
    // The fault of a failed call on db, with the system's reason for I/O errors.
    static Fault fault(sqlite3* db, int rc);

  private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    Fault attach(const Rows& rows);
    bool moveAside(std::filesystem::path& aside);
    Fault restoreBackup(const Rows& rows);
    Opened fail(const std::string& why);

    Layout layout_;
    Log* log_ = nullptr;  // not owned; the caller's log outlives the open file
    std::filesystem::path dir_, path_, bakPath_;
    std::unique_ptr<sqlite3, DbCloser> db_;
    std::string failure_;
};

}  // namespace ll
