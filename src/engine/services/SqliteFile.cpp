#include "engine/services/SqliteFile.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/services/Log.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

using Fault = SqliteFile::Fault;

constexpr const char* kWhatToDo = "Free some disk space or fix the folder's permissions, then start again";

fs::path withSuffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

std::string dbError(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (msg.empty()) msg = sqlite3_errstr(rc);
    return msg;
}

Fault damage(std::string text) {
    return {SQLITE_CORRUPT, std::move(text)};
}

// A failed file-system call: out of space or over a size limit reads as a full disk.
Fault fsFault(const std::string& what, const std::error_code& ec) {
    int rc = ec.value() == ENOSPC || ec.value() == EFBIG || ec.value() == EDQUOT ? SQLITE_FULL : SQLITE_IOERR;
    return {rc, what + ": " + ec.message()};
}

Fault execFault(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Fault{} : SqliteFile::fault(db, rc);
}

SqliteFile::Statement prepareOn(sqlite3* db, const char* sql, Fault& err, unsigned flags = 0) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr);
    if (rc != SQLITE_OK) err = SqliteFile::fault(db, rc);
    return SqliteFile::Statement(s);
}

// Runs a statement expected to give one text row and returns that text in out.
Fault queryText(sqlite3* db, const char* sql, std::string& out) {
    Fault err;
    auto s = prepareOn(db, sql, err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return {SQLITE_ERROR, "no result"};
    if (rc != SQLITE_ROW) return SqliteFile::fault(db, rc);
    auto* t = sqlite3_column_text(s.get(), 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    return {};
}

// Passes when the file passes PRAGMA quick_check, else names the first problem found.
Fault quickCheck(sqlite3* db) {
    Fault err;
    auto s = prepareOn(db, "PRAGMA quick_check", err);
    if (!s) return err;
    std::string problem;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto* t = sqlite3_column_text(s.get(), 0);
        std::string row = t ? reinterpret_cast<const char*>(t) : "";
        if (row != "ok" && problem.empty()) problem = row;
    }
    if (rc != SQLITE_DONE) return SqliteFile::fault(db, rc);
    return problem.empty() ? Fault{} : damage(problem);
}

Fault countRows(sqlite3* db, const std::string& table, int64_t& n) {
    Fault err;
    const std::string sql = "SELECT count(*) FROM " + table;
    auto s = prepareOn(db, sql.c_str(), err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return SqliteFile::fault(db, rc);
    n = sqlite3_column_int64(s.get(), 0);
    return {};
}

uint64_t mix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A digest of every row of table, whatever their order, so a backup can tell it already holds
// exactly these rows. Never 0, which stands for a copy without one.
Fault digestRows(sqlite3* db, const std::string& table, uint64_t& digest, int64_t& rows) {
    Fault err;
    const std::string sql = "SELECT * FROM " + table;
    auto s = prepareOn(db, sql.c_str(), err);
    if (!s) return err;
    sqlite3_stmt* st = s.get();
    const int cols = sqlite3_column_count(st);
    uint64_t sum = 0;
    rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        uint64_t h = 0xcbf29ce484222325ull;
        auto bytes = [&h](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3ull;
        };
        for (int c = 0; c < cols; ++c) {
            const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(st, c));
            bytes(&type, 1);
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(st, c);
                bytes(&v, sizeof v);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(st, c);
                bytes(&v, sizeof v);
            } else if (type != SQLITE_NULL) {
                const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(st, c) : sqlite3_column_text(st, c);
                const int64_t n = sqlite3_column_bytes(st, c);
                bytes(&n, sizeof n);
                if (p) bytes(p, size_t(n));
            }
        }
        sum += mix64(h);
        ++rows;
    }
    if (rc != SQLITE_DONE) return SqliteFile::fault(db, rc);
    digest = mix64(sum ^ mix64(uint64_t(rows)));
    if (digest == 0) digest = 1;
    return {};
}

// The digest a backup was stamped with (its header's user_version and application_id), read
// without opening it as a database; 0 when the file is no stamped SQLite file.
uint64_t stampOf(const fs::path& file) {
    unsigned char h[100];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = ::pread(fd, h, sizeof h, 0);
    ::close(fd);
    if (n != ssize_t(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return 0;
    auto be32 = [&h](int at) {
        return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 |
               uint32_t(h[at + 3]);
    };
    return uint64_t(be32(60)) << 32 | be32(68);
}

// The digest of a table without rows.
uint64_t emptyDigest() {
    const uint64_t d = mix64(mix64(0));
    return d ? d : 1;
}

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// Rows in a self-contained copy such as NAME.bak, read without writing anything. An empty file,
// or one without the table, holds 0 rows.
Fault countRowsIn(const fs::path& file, const std::string& table, int64_t& n) {
    n = 0;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) return SqliteFile::fault(raw, rc);
    Fault err;
    auto s =
        prepareOn(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", err);
    if (!s) return err;
    sqlite3_bind_text(s.get(), 1, table.c_str(), int(table.size()), SQLITE_STATIC);
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return SqliteFile::fault(db.get(), rc);
    if (sqlite3_column_int64(s.get(), 0) == 0) return {};
    return countRows(db.get(), table, n);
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

SqliteFile::Fault::Fault(std::string why)
    : rc(why.empty() ? SQLITE_OK : SQLITE_CORRUPT), text(std::move(why)) {}

bool SqliteFile::Fault::damaged() const {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // SQL that our own schema accepts fails: not a file of ours
        case SQLITE_MISMATCH:
        case SQLITE_CONSTRAINT:
            return true;
        default:
            return false;
    }
}

SqliteFile::Fault SqliteFile::fault(sqlite3* db, int rc) {
    Fault f{rc, dbError(db, rc)};
    int primary = rc & 0xff;
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
        f.text += std::string(" (") + std::strerror(sys) + ")";
    return f;
}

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
    Fault f;
    auto s = prepareOn(db_.get(), sql, f, persistent ? SQLITE_PREPARE_PERSISTENT : 0);
    if (f) err = f.text;
    return s;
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

SqliteFile::Fault SqliteFile::attach(const Rows& rows) {
    if (rows.reset) rows.reset();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, DbCloser> conn(raw);
    if (rc != SQLITE_OK) return fault(raw, rc);
    // Closing after a failed check must not checkpoint a journal into the damaged file: both are
    // moved aside as they were found.
    sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(conn.get(), "main") == 1) return {SQLITE_READONLY, "the file is read-only"};
    // Opening succeeds on damaged files; the damage only shows once pages are read.
    if (auto err = quickCheck(conn.get())) return err;
    std::string mode;
    if (auto err = queryText(conn.get(), "PRAGMA journal_mode=WAL", mode)) return err;
    if (mode != "wal") return {SQLITE_CANTOPEN, "cannot switch to WAL (journal mode " + mode + ")"};
    if (auto err = execFault(conn.get(), "PRAGMA synchronous=FULL")) return err;
    if (auto err = execFault(conn.get(), layout_.schema.c_str())) return err;
    if (auto err = rows.load(conn.get())) return err;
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

// Puts a copy of NAME.bak in place of the file and attaches it. A damaged fault means the backup
// is no use; any other leaves the backup as it is and the file absent or a sound copy.
SqliteFile::Fault SqliteFile::restoreBackup(const Rows& rows) {
    fs::path tmp = dir_ / (layout_.fileName + ".restore");
    removeWithSidecars(tmp);
    std::error_code ec;
    fs::copy_file(bakPath_, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        removeWithSidecars(tmp);
        return fsFault("cannot copy " + bakPath_.string(), ec);
    }
    syncPath(tmp, false);
    // What is left of the file being replaced must not be replayed into the copy.
    fs::remove(withSuffix(path_, "-wal"), ec);
    fs::remove(withSuffix(path_, "-shm"), ec);
    fs::rename(tmp, path_, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return fsFault("cannot copy " + bakPath_.string(), ec);
    }
    syncPath(dir_, true);
    Fault err = attach(rows);
    if (!err && rows.count && rows.count() == 0) err = damage("it holds no " + layout_.noun);
    if (err) {
        db_.reset();
        if (rows.reset) rows.reset();
        if (!err.damaged()) return err;
        removeWithSidecars(path_);
        syncPath(dir_, true);
        return damage(bakPath_.string() + " is damaged too (" + err.text + ")");
    }
    return {};
}

SqliteFile::Opened SqliteFile::fail(const std::string& why) {
    log_->error(layout_.who + ": " + why);
    failure_ = why;
    return Opened::Failed;
}

SqliteFile::Opened SqliteFile::open(const fs::path& dir, const Layout& layout, Log& log, const Rows& rows) {
    close();
    failure_.clear();
    layout_ = layout;
    log_ = &log;
    dir_ = dir;
    path_ = dir / layout.fileName;
    bakPath_ = dir / (layout.fileName + ".bak");
    auto held = [&] { return rows.count ? int64_t(rows.count()) : 0; };
    auto forget = [&] {
        db_.reset();
        if (rows.reset) rows.reset();
    };
    const fs::path& db = path_;
    const fs::path& bak = bakPath_;
    const fs::path wal = withSuffix(db, "-wal");
    const fs::path shm = withSuffix(db, "-shm");

    std::error_code ec;
    const bool hasDb = fs::exists(db, ec);
    // An empty journal holds no writes.
    const bool hasWal = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
    const bool hadWal = fs::exists(wal, ec);
    const bool hadShm = fs::exists(shm, ec);
    // A journal without its database cannot be replayed into anything sound.
    Fault err = hasDb    ? attach(rows)
                : hasWal ? damage("the file is missing but its -wal journal is there")
                         : Fault{};
    if (hasDb && !err && held() > 0) {
        log.info(layout_.who + ": opened " + db.string() + " (" + std::to_string(held()) + " " +
                 layout_.noun + ")");
        return Opened::Existing;
    }
    if (err && !err.damaged()) {
        forget();
        // What the failed open itself created goes again: nothing is left that was not there.
        if (!hadWal && fs::file_size(wal, ec) == 0 && !ec) fs::remove(wal, ec);
        if (!hadShm) fs::remove(shm, ec);
        return fail(db.string() + " cannot be read or written (" + err.text +
                    "); every file was left as it is. " + kWhatToDo);
    }
    if (err) {
        forget();
        fs::path aside;
        if (!moveAside(aside)) return fail("cannot move the unreadable " + db.string() + " aside");
        log.error(layout_.who + ": " + db.string() + " is unreadable (" + err.text + "); moved aside as " +
                  aside.string());
    }

    // The file is now absent or holds no rows: whatever the backup holds is all there is.
    int64_t backupRows = 0;
    Fault bakErr;
    const bool hasBak = fs::exists(bak, ec);
    // A copy stamped as holding no rows is not opened to be counted.
    if (hasBak && stampOf(bak) != emptyDigest()) bakErr = countRowsIn(bak, layout_.table, backupRows);
    if (bakErr && !bakErr.damaged()) {
        forget();
        return fail(bak.string() + " cannot be read (" + bakErr.text + "); every file was left as it is. " +
                    kWhatToDo);
    }
    if (hasBak && !bakErr && backupRows > 0) {
        const std::string what = std::to_string(backupRows) + " " + layout_.noun;
        if (!err)
            log.warning(layout_.who + ": " + db.string() +
                        (hasDb ? " holds no " + layout_.noun : " is missing") + " while " + bak.string() +
                        " holds " + what + "; restoring the backup");
        forget();
        Fault why = restoreBackup(rows);
        if (!why) {
            log.info(layout_.who + ": restored " + std::to_string(held()) + " " + layout_.noun + " from " +
                     bak.string());
            return Opened::Restored;
        }
        if (!why.damaged())
            return fail("cannot restore " + bak.string() + " (" + why.text +
                        "); the backup was left as it is. " + kWhatToDo);
        bakErr = why;
    }
    if (err || hasBak) {
        std::string noBackup = !hasBak  ? "there is no " + bak.string()
                               : bakErr ? (bakErr.text.find(bak.string()) == std::string::npos
                                               ? bak.string() + " is damaged (" + bakErr.text + ")"
                                               : bakErr.text)
                                        : bak.string() + " is empty, which is no backup";
        if (err)
            log.error(layout_.who + ": " + noBackup + "; starting from defaults");
        else if (bakErr)
            log.warning(layout_.who + ": " + noBackup);
        else
            log.info(layout_.who + ": " + noBackup);
    }
    if (db_) return Opened::Existing;
    if (Fault e = attach(rows)) {
        forget();
        return fail("cannot create " + db.string() + " (" + e.text + "). " + kWhatToDo);
    }
    return Opened::Fresh;
}

bool SqliteFile::writeBackup() {
    if (!isOpen()) return true;
    const fs::path& bak = bakPath_;
    fs::path tmp = dir_ / (layout_.fileName + ".bak.tmp");
    removeWithSidecars(tmp);

    auto fail = [&](const std::string& why) {
        log_->error(layout_.who + ": cannot write " + bak.string() + ": " + why);
        removeWithSidecars(tmp);
        return false;
    };

    uint64_t digest = 0;
    int64_t expected = 0;
    Fault err = digestRows(db_.get(), layout_.table, digest, expected);
    if (err) return fail(err.text);
    // The copy written last already holds exactly these rows: it is the checked copy.
    if (stampOf(bak) == digest) {
        log_->info(layout_.who + ": " + bak.string() + " already holds these " + std::to_string(expected) +
                   " " + layout_.noun);
        return true;
    }

    // The copy is written as the main file syncs: a scratch file needs no syncs of its own while
    // it is written, only the one before it is renamed into place.
    std::string syncMode;
    if (err = queryText(db_.get(), "PRAGMA synchronous", syncMode); err) return fail(err.text);
    if (err = execFault(db_.get(), "PRAGMA synchronous=OFF"); err) return fail(err.text);
    auto vacuum = prepareOn(db_.get(), "VACUUM INTO ?1", err);
    std::string tmpName = tmp.string();
    int rc = SQLITE_ERROR;
    if (vacuum) {
        sqlite3_bind_text(vacuum.get(), 1, tmpName.c_str(), int(tmpName.size()), SQLITE_STATIC);
        rc = sqlite3_step(vacuum.get());
    }
    const Fault vacuumErr = vacuum ? (rc == SQLITE_DONE ? Fault{} : fault(db_.get(), rc)) : err;
    vacuum.reset();
    const std::string restore = "PRAGMA synchronous=" + syncMode;
    if (Fault back = execFault(db_.get(), restore.c_str()); back) return fail(back.text);
    if (vacuumErr) return fail(vacuumErr.text);

    {
        sqlite3* raw = nullptr;
        rc = sqlite3_open_v2(tmpName.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<sqlite3, DbCloser> copy(raw);
        if (rc != SQLITE_OK) return fail(fault(raw, rc).text);
        // A plain rollback-journal file: the backup is one self-contained file.
        // Until it is renamed into place the copy is a scratch file, synced once it is whole.
        if (err = execFault(copy.get(), "PRAGMA synchronous=OFF"); err) return fail(err.text);
        std::string mode;
        if (err = queryText(copy.get(), "PRAGMA journal_mode=DELETE", mode); err) return fail(err.text);
        const std::string stamp = "PRAGMA user_version=" + std::to_string(int32_t(uint32_t(digest >> 32))) +
                                  "; PRAGMA application_id=" + std::to_string(int32_t(uint32_t(digest)));
        if (err = execFault(copy.get(), stamp.c_str()); err) return fail(err.text);
        if (err = quickCheck(copy.get()); err) return fail("the copy fails its check: " + err.text);
        int64_t n = -1;
        if (err = countRows(copy.get(), layout_.table, n); err) return fail(err.text);
        if (n != expected)
            return fail("the copy holds " + std::to_string(n) + " " + layout_.noun + ", not " +
                        std::to_string(expected));
    }
    // Rows are never deleted: a backup with more of them holds what this file lost.
    std::error_code ec;
    if (fs::exists(bak, ec)) {
        int64_t old = 0;
        if (Fault oldErr = countRowsIn(bak, layout_.table, old)) {
            log_->warning(layout_.who + ": replacing " + bak.string() + ", which cannot be read (" +
                          oldErr.text + ")");
        } else if (old > expected) {
            log_->error(layout_.who + ": kept " + bak.string() + " (" + std::to_string(old) + " " +
                        layout_.noun + ") rather than replace it with a copy of " + std::to_string(expected) +
                        " " + layout_.noun);
            removeWithSidecars(tmp);
            return false;
        }
    }
    syncPath(tmp, false);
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
