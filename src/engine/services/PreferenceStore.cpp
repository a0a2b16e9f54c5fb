#include "engine/services/PreferenceStore.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/services/Log.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDbName = "prefs.db";
constexpr const char* kBackupName = "prefs.db.bak";
constexpr const char* kWhatToDo = "Free some disk space or fix the folder's permissions, then start again";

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

// Why a file cannot be used, and whether the file's own bytes are to blame.
struct Fault {
    int rc = SQLITE_OK;
    std::string text;
    explicit operator bool() const { return rc != SQLITE_OK; }
    // Damage is in the file; a full disk, an I/O error or a missing permission is around it and
    // is no reason to move anything.
    bool damaged() const {
        switch (rc & 0xff) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
            case SQLITE_FORMAT:
            case SQLITE_ERROR:  // SQL that our own schema accepts fails: not a store of ours
            case SQLITE_MISMATCH:
            case SQLITE_CONSTRAINT:
                return true;
            default:
                return false;
        }
    }
};

Fault damage(std::string text) {
    return {SQLITE_CORRUPT, std::move(text)};
}

Fault dbFault(sqlite3* db, int rc) {
    Fault f{rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    if (f.text.empty()) f.text = sqlite3_errstr(rc);
    int primary = rc & 0xff;
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
        f.text += std::string(" (") + std::strerror(sys) + ")";
    return f;
}

// A failed file-system call: out of space or over a size limit reads as a full disk.
Fault fsFault(const std::string& what, const std::error_code& ec) {
    int rc = ec.value() == ENOSPC || ec.value() == EFBIG || ec.value() == EDQUOT ? SQLITE_FULL : SQLITE_IOERR;
    return {rc, what + ": " + ec.message()};
}

Fault exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Fault{} : dbFault(db, rc);
}

StmtPtr prepare(sqlite3* db, const char* sql, Fault& err, unsigned flags = 0) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr);
    if (rc != SQLITE_OK) err = dbFault(db, rc);
    return StmtPtr(s);
}

// Runs a statement expected to give one text row and returns that text in out.
Fault queryText(sqlite3* db, const char* sql, std::string& out) {
    Fault err;
    StmtPtr s = prepare(db, sql, err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return {SQLITE_ERROR, "no result"};
    if (rc != SQLITE_ROW) return dbFault(db, rc);
    auto* t = sqlite3_column_text(s.get(), 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    return {};
}

// Passes when the file passes PRAGMA quick_check, else names the first problem found.
Fault quickCheck(sqlite3* db) {
    Fault err;
    StmtPtr s = prepare(db, "PRAGMA quick_check", err);
    if (!s) return err;
    std::string problem;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto* t = sqlite3_column_text(s.get(), 0);
        std::string row = t ? reinterpret_cast<const char*>(t) : "";
        if (row != "ok" && problem.empty()) problem = row;
    }
    if (rc != SQLITE_DONE) return dbFault(db, rc);
    return problem.empty() ? Fault{} : damage(problem);
}

Fault countRows(sqlite3* db, int64_t& n) {
    Fault err;
    StmtPtr s = prepare(db, "SELECT count(*) FROM prefs", err);
    if (!s) return err;
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return dbFault(db, rc);
    n = sqlite3_column_int64(s.get(), 0);
    return {};
}

// Keys in a self-contained copy such as prefs.db.bak, read without writing anything. An empty
// file, or one without the table, holds 0 keys.
Fault countKeysIn(const fs::path& file, int64_t& n) {
    n = 0;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) return dbFault(raw, rc);
    Fault err;
    StmtPtr s =
        prepare(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", err);
    if (!s) return err;
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return dbFault(db.get(), rc);
    if (sqlite3_column_int64(s.get(), 0) == 0) return {};
    return countRows(db.get(), n);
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
    fs::path bakPath;
    LockFile lock;
    DbPtr db;
    StmtPtr upsert;  // after db: finalized first
    // Keys whose last save the disk refused; written again with the next save that succeeds.
    std::set<std::string, std::less<>> unsaved;
    bool refusing = false;

    // Opens file as the live database and loads every row into values.
    Fault attach(const fs::path& file, Values& values) {
        values.clear();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        DbPtr conn(raw);
        if (rc != SQLITE_OK) return dbFault(raw, rc);
        // Closing after a failed check must not checkpoint a journal into the damaged file: both
        // are moved aside as they were found.
        sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_db_readonly(conn.get(), "main") == 1) return {SQLITE_READONLY, "the file is read-only"};
        // Opening succeeds on damaged files; the damage only shows once pages are read.
        if (auto err = quickCheck(conn.get())) return err;
        std::string mode;
        if (auto err = queryText(conn.get(), "PRAGMA journal_mode=WAL", mode)) return err;
        if (mode != "wal") return {SQLITE_CANTOPEN, "cannot switch to WAL (journal mode " + mode + ")"};
        if (auto err = exec(conn.get(), "PRAGMA synchronous=FULL")) return err;
        if (auto err = exec(conn.get(),
                            "CREATE TABLE IF NOT EXISTS prefs ("
                            " key TEXT PRIMARY KEY NOT NULL,"
                            " kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),"
                            " value) WITHOUT ROWID"))
            return err;
        if (auto err = load(conn.get(), values)) return err;

        Fault err;
        StmtPtr up =
            prepare(conn.get(), "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", err,
                    SQLITE_PREPARE_PERSISTENT);
        if (!up) return err;
        sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        db = std::move(conn);
        upsert = std::move(up);
        return {};
    }

    Fault load(sqlite3* conn, Values& values) {
        Fault err;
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
        if (rc != SQLITE_DONE) return dbFault(conn, rc);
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

    // Puts a copy of prefs.db.bak in place of prefs.db and attaches it. A damaged fault means the
    // backup is no use; any other leaves the backup as it is and prefs.db absent or a sound copy.
    Fault restoreBackup(Values& values) {
        fs::path tmp = dir / (std::string(kDbName) + ".restore");
        removeWithSidecars(tmp);
        std::error_code ec;
        fs::copy_file(bakPath, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            removeWithSidecars(tmp);
            return fsFault("cannot copy " + bakPath.string(), ec);
        }
        syncPath(tmp, false);
        // What is left of the file being replaced must not be replayed into the copy.
        fs::remove(withSuffix(dbPath, "-wal"), ec);
        fs::remove(withSuffix(dbPath, "-shm"), ec);
        fs::rename(tmp, dbPath, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            return fsFault("cannot copy " + bakPath.string(), ec);
        }
        syncPath(dir, true);
        Fault err = attach(dbPath, values);
        if (!err && values.empty()) err = damage("it holds no keys");
        if (err) {
            detach();
            values.clear();
            if (!err.damaged()) return err;
            removeWithSidecars(dbPath);
            syncPath(dir, true);
            return damage(bakPath.string() + " is damaged too (" + err.text + ")");
        }
        return {};
    }

    bool persist(std::string_view key, const Entry& value, Fault& err) {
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
        if (rc != SQLITE_DONE) err = dbFault(db.get(), rc);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

    // Saves one write, and once the disk takes writes again the ones it refused before.
    void save(std::string_view key, const Entry& value, const Values& values) {
        Fault err;
        if (!persist(key, value, err)) {
            unsaved.emplace(key);
            // Once per run of refusals: a full disk would otherwise fill the log as well.
            if (!refusing)
                log->error("PreferenceStore: could not save \"" + std::string(key) + "\" to " +
                           dbPath.string() + ": " + err.text +
                           "; the game keeps the value and tries again with the next save");
            refusing = true;
            return;
        }
        if (auto it = unsaved.find(key); it != unsaved.end()) unsaved.erase(it);
        retryUnsaved(values);
    }

    void retryUnsaved(const Values& values) {
        size_t saved = 0;
        for (auto it = unsaved.begin(); it != unsaved.end();) {
            auto v = values.find(*it);
            Fault err;
            if (v != values.end() && !persist(*it, v->second, err)) return;
            it = unsaved.erase(it);
            ++saved;
        }
        if (refusing)
            log->info("PreferenceStore: saving works again; wrote " + std::to_string(saved) +
                      " value(s) that were refused before");
        refusing = false;
    }
};

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() {
    close();
}

bool PreferenceStore::isOpen() const {
    return impl_ && impl_->db;
}

bool PreferenceStore::savesRefused() const {
    return impl_ && impl_->refusing;
}

PreferenceStore::OpenResult PreferenceStore::open(const std::filesystem::path& dataDir, Log& log) {
    close();
    values_.clear();
    failure_.clear();
    // Over a file-size limit the kernel would end the game at the write; refused, it is a save
    // the store can report and try again.
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);

    auto impl = std::make_unique<Impl>();
    impl->log = &log;
    impl->dir = dataDir;
    impl->dbPath = dataDir / kDbName;
    impl->bakPath = dataDir / kBackupName;
    auto fail = [&](const std::string& why) {
        log.error("PreferenceStore: " + why);
        failure_ = why;
        values_.clear();
        return OpenResult::Failed;
    };

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir, ec))
        return fail("cannot create the data folder " + dataDir.string() + ": " +
                    (ec ? ec.message() : std::string("not a folder")));

    // The lock sits on the folder itself: no file whose removal would let a second game in.
    int fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open the data folder " + dataDir.string() + ": " + std::strerror(errno));
    LockFile lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            failure_ =
                "the data folder " + dataDir.string() + " is in use by another running game; close it first";
            log.error("PreferenceStore: " + failure_);
            return OpenResult::Locked;
        }
        return fail("cannot lock the data folder " + dataDir.string() + ": " + std::strerror(errno));
    }
    impl->lock = std::move(lock);

    const fs::path& db = impl->dbPath;
    const fs::path& bak = impl->bakPath;
    const fs::path wal = withSuffix(db, "-wal");
    const fs::path shm = withSuffix(db, "-shm");
    bool hasDb = fs::exists(db, ec);
    // An empty journal holds no writes.
    bool hasWal = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
    bool hadWal = fs::exists(wal, ec);
    bool hadShm = fs::exists(shm, ec);
    // A journal without its database cannot be replayed into anything sound.
    Fault err = hasDb    ? impl->attach(db, values_)
                : hasWal ? damage("the file is missing but its -wal journal is there")
                         : Fault{};
    if (hasDb && !err && !values_.empty()) {
        log.info("PreferenceStore: opened " + db.string() + " (" + std::to_string(values_.size()) + " keys)");
        impl_ = std::move(impl);
        return OpenResult::Ok;
    }
    if (err && !err.damaged()) {
        impl->detach();
        // What the failed open itself created goes again: nothing is left that was not there.
        if (!hadWal && fs::file_size(wal, ec) == 0 && !ec) fs::remove(wal, ec);
        if (!hadShm) fs::remove(shm, ec);
        return fail(db.string() + " cannot be read or written (" + err.text +
                    "); every file was left as it is. " + kWhatToDo);
    }
    if (err) {
        impl->detach();
        values_.clear();
        fs::path aside;
        if (!impl->moveAside(aside)) return fail("cannot move the unreadable " + db.string() + " aside");
        log.error("PreferenceStore: " + db.string() + " is unreadable (" + err.text + "); moved aside as " +
                  aside.string());
    }

    // prefs.db is now absent or holds no keys: whatever the backup holds is all there is.
    int64_t backupKeys = 0;
    Fault bakErr;
    bool hasBak = fs::exists(bak, ec);
    if (hasBak) bakErr = countKeysIn(bak, backupKeys);
    if (bakErr && !bakErr.damaged()) {
        impl->detach();
        return fail(bak.string() + " cannot be read (" + bakErr.text + "); every file was left as it is. " +
                    kWhatToDo);
    }
    if (hasBak && !bakErr && backupKeys > 0) {
        const std::string keys = std::to_string(backupKeys) + " keys";
        if (!err)
            log.warning("PreferenceStore: " + db.string() + (hasDb ? " holds no keys" : " is missing") +
                        " while " + bak.string() + " holds " + keys + "; restoring the backup");
        impl->detach();
        Fault why = impl->restoreBackup(values_);
        if (!why) {
            log.info("PreferenceStore: restored " + std::to_string(values_.size()) + " keys from " +
                     bak.string());
            impl_ = std::move(impl);
            return OpenResult::Ok;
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
            log.error("PreferenceStore: " + noBackup + "; starting from defaults");
        else if (bakErr)
            log.warning("PreferenceStore: " + noBackup);
        else
            log.info("PreferenceStore: " + noBackup);
    }
    if (impl->db) {
        impl_ = std::move(impl);
        return OpenResult::Ok;
    }
    if (Fault e = impl->attach(db, values_)) {
        impl->detach();
        return fail("cannot create " + db.string() + " (" + e.text + "). " + kWhatToDo);
    }
    impl_ = std::move(impl);
    return OpenResult::Ok;
}

bool PreferenceStore::writeBackup() {
    if (!isOpen()) return true;
    Impl& im = *impl_;
    const fs::path& bak = im.bakPath;
    fs::path tmp = im.dir / (std::string(kBackupName) + ".tmp");
    removeWithSidecars(tmp);

    auto fail = [&](const std::string& why) {
        im.log->error("PreferenceStore: cannot write " + bak.string() + ": " + why);
        removeWithSidecars(tmp);
        return false;
    };

    Fault err;
    StmtPtr vacuum = prepare(im.db.get(), "VACUUM INTO ?1", err);
    if (!vacuum) return fail(err.text);
    std::string tmpName = tmp.string();
    sqlite3_bind_text(vacuum.get(), 1, tmpName.c_str(), int(tmpName.size()), SQLITE_STATIC);
    int rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) return fail(dbFault(im.db.get(), rc).text);
    vacuum.reset();

    int64_t expected = 0;
    if (err = countRows(im.db.get(), expected); err) return fail(err.text);
    {
        sqlite3* raw = nullptr;
        rc = sqlite3_open_v2(tmpName.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        DbPtr copy(raw);
        if (rc != SQLITE_OK) return fail(dbFault(raw, rc).text);
        // A plain rollback-journal file: the backup is one self-contained file.
        std::string mode;
        if (err = queryText(copy.get(), "PRAGMA journal_mode=DELETE", mode); err) return fail(err.text);
        if (err = quickCheck(copy.get()); err) return fail("the copy fails its check: " + err.text);
        int64_t n = -1;
        if (err = countRows(copy.get(), n); err) return fail(err.text);
        if (n != expected)
            return fail("the copy holds " + std::to_string(n) + " keys, not " + std::to_string(expected));
    }
    // The game never deletes a key: a backup with more of them holds progress this store lost.
    std::error_code ec;
    if (fs::exists(bak, ec)) {
        int64_t old = 0;
        if (Fault oldErr = countKeysIn(bak, old)) {
            im.log->warning("PreferenceStore: replacing " + bak.string() + ", which cannot be read (" +
                            oldErr.text + ")");
        } else if (old > expected) {
            im.log->error("PreferenceStore: kept " + bak.string() + " (" + std::to_string(old) +
                          " keys) rather than replace it with a copy of " + std::to_string(expected) +
                          " keys");
            removeWithSidecars(tmp);
            return false;
        }
    }
    syncPath(tmp, false);
    fs::rename(tmp, bak, ec);
    if (ec) return fail(ec.message());
    syncPath(im.dir, true);
    im.log->info("PreferenceStore: wrote " + bak.string() + " (" + std::to_string(expected) + " keys)");
    return true;
}

void PreferenceStore::close() {
    if (!impl_) return;
    // A last try for the values the disk refused during the session.
    if (impl_->db && !impl_->unsaved.empty()) impl_->retryUnsaved(values_);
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

// The session keeps the value even when the disk refuses it; it is saved again later.
void PreferenceStore::write(std::string_view key, Entry value) {
    ++writes_;
    auto it = values_.find(key);
    if (it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), value);
    if (isOpen()) impl_->save(key, value, values_);
}

}  // namespace ll
