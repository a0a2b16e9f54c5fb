#include "engine/services/PreferenceStore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/services/Log.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDbName = "prefs.db";
constexpr const char* kBackupName = "prefs.db.bak";
constexpr const char* kLockName = "prefs.lock";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Holds the folder lock: the flock goes away with the descriptor, also when the process dies.
class LockFile {
public:
    LockFile() = default;
    explicit LockFile(int fd) : fd_(fd) {}
    LockFile(LockFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    LockFile& operator=(LockFile&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    ~LockFile() { reset(); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

fs::path withSuffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

std::string dbError(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (msg.empty()) msg = sqlite3_errstr(rc);
    return msg;
}

std::string exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    std::string err;
    if (rc != SQLITE_OK) err = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return err;
}

StmtPtr prepare(sqlite3* db, const char* sql, std::string& err, unsigned flags = 0) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr);
    if (rc != SQLITE_OK) err = dbError(db, rc);
    return StmtPtr(s);
}

// Runs a statement expected to give one text row and returns that text in out.
std::string queryText(sqlite3* db, const char* sql, std::string& out) {
    std::string err;
    StmtPtr s = prepare(db, sql, err);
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
    StmtPtr s = prepare(db, "PRAGMA quick_check", err);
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

std::string countRows(sqlite3* db, int64_t& n) {
    std::string err;
    StmtPtr s = prepare(db, "SELECT count(*) FROM prefs", err);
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

struct PreferenceStore::Impl {
    using Values = decltype(PreferenceStore::values_);

    Log* log = nullptr;  // not owned; the caller's log outlives the open store
    fs::path dir;
    fs::path dbPath;
    LockFile lock;
    DbPtr db;
    StmtPtr upsert;  // after db: finalized first

    // Opens file as the live database and loads every row into values. Empty on success, else
    // why the file cannot be used.
    std::string attach(const fs::path& file, Values& values) {
        values.clear();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        DbPtr conn(raw);
        if (rc != SQLITE_OK) return dbError(raw, rc);
        // Closing after a failed check must not checkpoint a journal into the damaged file: both
        // are moved aside as they were found.
        sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_db_readonly(conn.get(), "main") == 1) return "the file is read-only";
        // Opening succeeds on damaged files; the damage only shows once pages are read.
        if (auto err = quickCheck(conn.get()); !err.empty()) return err;
        std::string mode;
        if (auto err = queryText(conn.get(), "PRAGMA journal_mode=WAL", mode); !err.empty()) return err;
        if (mode != "wal") return "cannot switch to WAL (journal mode " + mode + ")";
        if (auto err = exec(conn.get(), "PRAGMA synchronous=FULL"); !err.empty()) return err;
        if (auto err = exec(conn.get(),
                            "CREATE TABLE IF NOT EXISTS prefs ("
                            " key TEXT PRIMARY KEY NOT NULL,"
                            " kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),"
                            " value) WITHOUT ROWID");
            !err.empty())
            return err;
        if (auto err = load(conn.get(), values); !err.empty()) return err;

        std::string err;
        StmtPtr up =
            prepare(conn.get(), "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", err,
                    SQLITE_PREPARE_PERSISTENT);
        if (!up) return err;
        sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        db = std::move(conn);
        upsert = std::move(up);
        return {};
    }

    std::string load(sqlite3* conn, Values& values) {
        std::string err;
        StmtPtr s = prepare(conn, "SELECT key, kind, value FROM prefs", err);
        if (!s) return err;
        int rc;
        int skipped = 0;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            sqlite3_stmt* st = s.get();
            if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
                ++skipped;
                continue;
            }
            auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            std::string key(k, size_t(sqlite3_column_bytes(st, 0)));
            auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            std::string_view kind = kindText ? kindText : "";
            int type = sqlite3_column_type(st, 2);
            if (kind == "int" && type == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(st, 2);
                if (v < INT_MIN || v > INT_MAX) {
                    ++skipped;
                    continue;
                }
                values.insert_or_assign(std::move(key), Entry(int(v)));
            } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
                values.insert_or_assign(std::move(key), Entry(float(sqlite3_column_double(st, 2))));
            } else if (kind == "float" && type == SQLITE_NULL) {
                // SQLite keeps NaN as NULL.
                values.insert_or_assign(std::move(key), Entry(std::nanf("")));
            } else {
                ++skipped;
            }
        }
        if (rc != SQLITE_DONE) return dbError(conn, rc);
        if (skipped && log)
            log->warning("PreferenceStore: ignored " + std::to_string(skipped) + " unreadable row(s) in " +
                         dbPath.string());
        return {};
    }

    void detach() {
        upsert.reset();
        db.reset();
    }

    // Moves the damaged database, and the journal that belongs to it, out of the way. A stale
    // -wal left next to a new prefs.db would be replayed into it.
    bool moveAside(fs::path& aside) {
        std::string base = std::string(kDbName) + ".corrupt-" + utcStamp();
        aside = dir / base;
        std::error_code ec;
        for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
            aside = dir / (base + "-" + std::to_string(n));
        if (fs::exists(dbPath, ec)) {
            fs::rename(dbPath, aside, ec);
            if (ec) {
                log->error("PreferenceStore: cannot move " + dbPath.string() + " aside: " + ec.message());
                return false;
            }
        }
        fs::path wal = withSuffix(dbPath, "-wal");
        if (fs::exists(wal, ec)) {
            fs::rename(wal, withSuffix(aside, "-wal"), ec);
            if (ec) fs::remove(wal, ec);
            if (ec) {
                log->error("PreferenceStore: cannot remove " + wal.string() + ": " + ec.message());
                return false;
            }
        }
        fs::remove(withSuffix(dbPath, "-shm"), ec);
        syncPath(dir, true);
        return true;
    }

    // Puts a copy of prefs.db.bak in place of prefs.db and attaches it.
    std::string restoreBackup(Values& values) {
        fs::path bak = dir / kBackupName;
        std::error_code ec;
        if (!fs::exists(bak, ec)) return "there is no " + bak.string();
        fs::path tmp = dir / (std::string(kDbName) + ".restore");
        removeWithSidecars(tmp);
        fs::copy_file(bak, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) return "cannot copy " + bak.string() + ": " + ec.message();
        syncPath(tmp, false);
        fs::rename(tmp, dbPath, ec);
        if (ec) {
            fs::remove(tmp, ec);
            return "cannot copy " + bak.string() + ": " + ec.message();
        }
        syncPath(dir, true);
        std::string err = attach(dbPath, values);
        if (!err.empty()) {
            detach();
            removeWithSidecars(dbPath);
            syncPath(dir, true);
            return bak.string() + " is damaged too (" + err + ")";
        }
        return {};
    }

    bool persist(std::string_view key, const Entry& value) {
        sqlite3_stmt* s = upsert.get();
        // A null pointer would bind SQL NULL; the empty key is a key like any other.
        sqlite3_bind_text(s, 1, key.data() ? key.data() : "", int(key.size()), SQLITE_STATIC);
        if (auto* i = std::get_if<int>(&value)) {
            sqlite3_bind_text(s, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int(s, 3, *i);
        } else {
            float f = std::get<float>(value);
            sqlite3_bind_text(s, 2, "float", 5, SQLITE_STATIC);
            if (std::isnan(f))
                sqlite3_bind_null(s, 3);
            else
                sqlite3_bind_double(s, 3, double(f));
        }
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE) return true;
        log->error("PreferenceStore: could not save \"" + std::string(key) + "\" to " + dbPath.string() +
                   ": " + dbError(db.get(), rc));
        return false;
    }
};

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() {
    close();
}

bool PreferenceStore::isOpen() const {
    return impl_ && impl_->db;
}

PreferenceStore::OpenResult PreferenceStore::open(const std::filesystem::path& dataDir, Log& log) {
    close();
    values_.clear();
    auto impl = std::make_unique<Impl>();
    impl->log = &log;
    impl->dir = dataDir;
    impl->dbPath = dataDir / kDbName;

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir, ec)) {
        log.error("PreferenceStore: cannot create the data folder " + dataDir.string() + ": " +
                  (ec ? ec.message() : std::string("not a folder")));
        return OpenResult::Failed;
    }

    fs::path lockPath = dataDir / kLockName;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        log.error("PreferenceStore: cannot write to the data folder " + dataDir.string() + ": " +
                  std::strerror(errno));
        return OpenResult::Failed;
    }
    LockFile lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            log.error("PreferenceStore: the data folder " + dataDir.string() +
                      " is in use by another running game; close it first");
            return OpenResult::Locked;
        }
        log.error("PreferenceStore: cannot lock " + lockPath.string() + ": " + std::strerror(errno));
        return OpenResult::Failed;
    }
    impl->lock = std::move(lock);

    const fs::path& db = impl->dbPath;
    bool hasDb = fs::exists(db, ec);
    bool exists = hasDb || fs::exists(withSuffix(db, "-wal"), ec);
    // A journal without its database cannot be replayed into anything sound.
    std::string err = !exists ? std::string()
                      : hasDb ? impl->attach(db, values_)
                              : std::string("the file is missing but its -wal journal is there");
    if (exists && err.empty()) {
        log.info("PreferenceStore: opened " + db.string() + " (" + std::to_string(values_.size()) + " keys)");
        impl_ = std::move(impl);
        return OpenResult::Ok;
    }
    if (exists) {
        impl->detach();
        values_.clear();
        fs::path aside;
        if (!impl->moveAside(aside)) return OpenResult::Failed;
        log.error("PreferenceStore: " + db.string() + " is unreadable (" + err + "); moved aside as " +
                  aside.string());
        std::string why = impl->restoreBackup(values_);
        if (why.empty()) {
            log.info("PreferenceStore: restored " + std::to_string(values_.size()) + " keys from " +
                     (dataDir / kBackupName).string());
            impl_ = std::move(impl);
            return OpenResult::Ok;
        }
        values_.clear();
        log.error("PreferenceStore: " + why + "; starting from defaults");
    }
    err = impl->attach(db, values_);
    if (!err.empty()) {
        values_.clear();
        log.error("PreferenceStore: cannot create " + db.string() + ": " + err);
        return OpenResult::Failed;
    }
    impl_ = std::move(impl);
    return OpenResult::Ok;
}

bool PreferenceStore::writeBackup() {
    if (!isOpen()) return true;
    Impl& im = *impl_;
    fs::path bak = im.dir / kBackupName;
    fs::path tmp = im.dir / (std::string(kBackupName) + ".tmp");
    removeWithSidecars(tmp);

    auto fail = [&](const std::string& why) {
        im.log->error("PreferenceStore: cannot write " + bak.string() + ": " + why);
        removeWithSidecars(tmp);
        return false;
    };

    std::string err;
    StmtPtr vacuum = prepare(im.db.get(), "VACUUM INTO ?1", err);
    if (!vacuum) return fail(err);
    std::string tmpName = tmp.string();
    sqlite3_bind_text(vacuum.get(), 1, tmpName.c_str(), int(tmpName.size()), SQLITE_STATIC);
    int rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) return fail(dbError(im.db.get(), rc));
    vacuum.reset();

    int64_t expected = 0;
    if (err = countRows(im.db.get(), expected); !err.empty()) return fail(err);
    {
        sqlite3* raw = nullptr;
        rc = sqlite3_open_v2(tmpName.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        DbPtr copy(raw);
        if (rc != SQLITE_OK) return fail(dbError(raw, rc));
        // A plain rollback-journal file: the backup is one self-contained file.
        std::string mode;
        if (err = queryText(copy.get(), "PRAGMA journal_mode=DELETE", mode); !err.empty()) return fail(err);
        if (err = quickCheck(copy.get()); !err.empty()) return fail("the copy fails its check: " + err);
        int64_t n = -1;
        if (err = countRows(copy.get(), n); !err.empty()) return fail(err);
        if (n != expected)
            return fail("the copy holds " + std::to_string(n) + " keys, not " + std::to_string(expected));
    }
    syncPath(tmp, false);
    std::error_code ec;
    fs::rename(tmp, bak, ec);
    if (ec) return fail(ec.message());
    syncPath(im.dir, true);
    im.log->info("PreferenceStore: wrote " + bak.string() + " (" + std::to_string(expected) + " keys)");
    return true;
}

void PreferenceStore::close() {
    if (!impl_) return;
    impl_->detach();
    impl_.reset();  // drops the folder lock last
}

int PreferenceStore::getInt(std::string_view key, int def) const {
    ++reads_;
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PreferenceStore::getFloat(std::string_view key, float def) const {
    ++reads_;
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

void PreferenceStore::setInt(std::string_view key, int value) {
    write(key, value);
}
void PreferenceStore::setFloat(std::string_view key, float value) {
    write(key, value);
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

bool PreferenceStore::isInt(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<int>(it->second);
}

// The session keeps the value even when the disk refuses it; the failure is logged.
void PreferenceStore::write(std::string_view key, Entry value) {
    ++writes_;
    auto it = values_.find(key);
    if (it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), value);
    if (isOpen()) impl_->persist(key, value);
}

}  // namespace ll
