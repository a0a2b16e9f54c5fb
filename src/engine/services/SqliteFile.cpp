#include "engine/services/SqliteFile.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <system_error>

#include "engine/services/Log.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

std::string dbError(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (msg.empty()) msg = sqlite3_errstr(rc);
    return msg;
}

SqliteFile::Statement prepareOn(sqlite3* db, const char* sql, std::string& err, unsigned flags = 0) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr);
    if (rc != SQLITE_OK) err = dbError(db, rc);
    return SqliteFile::Statement(s);
}

// Runs a statement expected to give one text row and returns that text in out.
std::string queryText(sqlite3* db, const char* sql, std::string& out) {
    std::string err;
    auto s = prepareOn(db, sql, err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? std::string("no result") : dbError(db, rc);
    auto* t = sqlite3_column_text(s.get(), 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    return {};
}

// Empty when the file passes PRAGMA quick_check, else the first problem found.
std::string quickCheck(sqlite3* db) {
    std::string err;
    auto s = prepareOn(db, "PRAGMA quick_check", err);
    if (!s) return err;
    std::string problem;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto* t = sqlite3_column_text(s.get(), 0);
        std::string row = t ? reinterpret_cast<const char*>(t) : "";
        if (row != "ok" && problem.empty()) problem = row;
    }
    if (rc != SQLITE_DONE) return dbError(db, rc);
    return problem;
}

std::string countRows(sqlite3* db, const std::string& table, int64_t& n) {
    std::string err;
    const std::string sql = "SELECT count(*) FROM " + table;
    auto s = prepareOn(db, sql.c_str(), err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return dbError(db, rc);
    n = sqlite3_column_int64(s.get(), 0);
    return {};
}

// Renames and removals must reach the disk before we rely on them.
void syncPath(const fs::path& p, bool directory) {
    int fd = ::open(p.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

void removeWithSidecars(const fs::path& db) {
    std::error_code ec;
    fs::remove(db, ec);
    fs::remove(withSuffix(db, "-wal"), ec);
    fs::remove(withSuffix(db, "-shm"), ec);
}

}  // namespace

void SqliteFile::StmtFinalizer::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}
void SqliteFile::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

SqliteFile::SqliteFile() = default;
SqliteFile::~SqliteFile() {
    close();
}

SqliteFile::Statement SqliteFile::prepare(const char* sql, std::string& err, bool persistent) const {
    return prepareOn(db_.get(), sql, err, persistent ? SQLITE_PREPARE_PERSISTENT : 0);
}

std::string SqliteFile::errorText(int rc) const {
    return dbError(db_.get(), rc);
}

std::string SqliteFile::exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    std::string err;
    if (rc != SQLITE_OK) err = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return err;
}

std::string SqliteFile::attach(const Rows& rows) {
    if (rows.reset) rows.reset();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, DbCloser> conn(raw);
    if (rc != SQLITE_OK) return dbError(raw, rc);
    // Closing after a failed check must not checkpoint a journal into the damaged file: both are
    // moved aside as they were found.
    sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(conn.get(), "main") == 1) return "the file is read-only";
    // Opening succeeds on damaged files; the damage only shows once pages are read.
    if (auto err = quickCheck(conn.get()); !err.empty()) return err;
    std::string mode;
    if (auto err = queryText(conn.get(), "PRAGMA journal_mode=WAL", mode); !err.empty()) return err;
    if (mode != "wal") return "cannot switch to WAL (journal mode " + mode + ")";
    if (auto err = exec(conn.get(), "PRAGMA synchronous=FULL"); !err.empty()) return err;
    if (auto err = exec(conn.get(), layout_.schema.c_str()); !err.empty()) return err;
    if (auto err = rows.load(conn.get()); !err.empty()) return err;
    sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    db_ = std::move(conn);
    return {};
}

// Moves the damaged database, and the journal that belongs to it, out of the way. A stale -wal
// left next to a new file would be replayed into it.
bool SqliteFile::moveAside(fs::path& aside) {
    std::string base = layout_.fileName + ".corrupt-" + utcStamp();
    aside = dir_ / base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
        aside = dir_ / (base + "-" + std::to_string(n));
    if (fs::exists(path_, ec)) {
        fs::rename(path_, aside, ec);
        if (ec) {
            log_->error(layout_.who + ": cannot move " + path_.string() + " aside: " + ec.message());
            return false;
        }
    }
    fs::path wal = withSuffix(path_, "-wal");
    if (fs::exists(wal, ec)) {
        fs::rename(wal, withSuffix(aside, "-wal"), ec);
        if (ec) fs::remove(wal, ec);
        if (ec) {
            log_->error(layout_.who + ": cannot remove " + wal.string() + ": " + ec.message());
            return false;
        }
    }
    fs::remove(withSuffix(path_, "-shm"), ec);
    syncPath(dir_, true);
    return true;
}

// Puts a copy of NAME.bak in place of the file and attaches it.
std::string SqliteFile::restoreBackup(const Rows& rows) {
    fs::path bak = dir_ / (layout_.fileName + ".bak");
    std::error_code ec;
    if (!fs::exists(bak, ec)) return "there is no " + bak.string();
    fs::path tmp = dir_ / (layout_.fileName + ".restore");
    removeWithSidecars(tmp);
    fs::copy_file(bak, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + bak.string() + ": " + ec.message();
    syncPath(tmp, false);
    fs::rename(tmp, path_, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return "cannot copy " + bak.string() + ": " + ec.message();
    }
    syncPath(dir_, true);
    std::string err = attach(rows);
    if (!err.empty()) {
        db_.reset();
        removeWithSidecars(path_);
        syncPath(dir_, true);
        return bak.string() + " is damaged too (" + err + ")";
    }
    return {};
}

SqliteFile::Opened SqliteFile::open(const fs::path& dir, const Layout& layout, Log& log, const Rows& rows) {
    close();
    layout_ = layout;
    log_ = &log;
    dir_ = dir;
    path_ = dir / layout.fileName;
    auto count = [&] { return std::to_string(rows.count ? rows.count() : 0) + " " + layout_.noun; };

    std::error_code ec;
    const bool hasDb = fs::exists(path_, ec);
    const bool exists = hasDb || fs::exists(withSuffix(path_, "-wal"), ec);
    // A journal without its database cannot be replayed into anything sound.
    std::string err = !exists ? std::string()
                      : hasDb ? attach(rows)
                              : std::string("the file is missing but its -wal journal is there");
    if (exists && err.empty()) {
        log.info(layout_.who + ": opened " + path_.string() + " (" + count() + ")");
        return Opened::Existing;
    }
    if (exists) {
        db_.reset();
        if (rows.reset) rows.reset();
        fs::path aside;
        if (!moveAside(aside)) return Opened::Failed;
        log.error(layout_.who + ": " + path_.string() + " is unreadable (" + err + "); moved aside as " +
                  aside.string());
        std::string why = restoreBackup(rows);
        if (why.empty()) {
            log.info(layout_.who + ": restored " + count() + " from " +
                     (dir_ / (layout_.fileName + ".bak")).string());
            return Opened::Restored;
        }
        if (rows.reset) rows.reset();
        log.error(layout_.who + ": " + why + "; starting from defaults");
    }
    err = attach(rows);
    if (!err.empty()) {
        db_.reset();
        if (rows.reset) rows.reset();
        log.error(layout_.who + ": cannot create " + path_.string() + ": " + err);
        return Opened::Failed;
    }
    return Opened::Fresh;
}

bool SqliteFile::writeBackup() {
    if (!isOpen()) return true;
    fs::path bak = dir_ / (layout_.fileName + ".bak");
    fs::path tmp = dir_ / (layout_.fileName + ".bak.tmp");
    removeWithSidecars(tmp);

    auto fail = [&](const std::string& why) {
        log_->error(layout_.who + ": cannot write " + bak.string() + ": " + why);
        removeWithSidecars(tmp);
        return false;
    };

    std::string err;
    auto vacuum = prepare("VACUUM INTO ?1", err);
    if (!vacuum) return fail(err);
    std::string tmpName = tmp.string();
    sqlite3_bind_text(vacuum.get(), 1, tmpName.c_str(), int(tmpName.size()), SQLITE_STATIC);
    int rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) return fail(errorText(rc));
    vacuum.reset();

    int64_t expected = 0;
    if (err = countRows(db_.get(), layout_.table, expected); !err.empty()) return fail(err);
    {
        sqlite3* raw = nullptr;
        rc = sqlite3_open_v2(tmpName.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<sqlite3, DbCloser> copy(raw);
        if (rc != SQLITE_OK) return fail(dbError(raw, rc));
        // A plain rollback-journal file: the backup is one self-contained file.
        std::string mode;
        if (err = queryText(copy.get(), "PRAGMA journal_mode=DELETE", mode); !err.empty()) return fail(err);
        if (err = quickCheck(copy.get()); !err.empty()) return fail("the copy fails its check: " + err);
        int64_t n = -1;
        if (err = countRows(copy.get(), layout_.table, n); !err.empty()) return fail(err);
        if (n != expected)
            return fail("the copy holds " + std::to_string(n) + " " + layout_.noun + ", not " +
                        std::to_string(expected));
    }
    syncPath(tmp, false);
    std::error_code ec;
    fs::rename(tmp, bak, ec);
    if (ec) return fail(ec.message());
    syncPath(dir_, true);
    log_->info(layout_.who + ": wrote " + bak.string() + " (" + std::to_string(expected) + " " +
               layout_.noun + ")");
    return true;
}

void SqliteFile::close() {
    db_.reset();
}

}  // namespace ll
