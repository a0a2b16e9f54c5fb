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
#include "engine/services/SqliteFile.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDbName = "prefs.db";
constexpr const char* kLockName = "prefs.lock";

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

const SqliteFile::Layout& layout() {
    static const SqliteFile::Layout l{kDbName, "PreferenceStore",
                                      "CREATE TABLE IF NOT EXISTS prefs ("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),"
                                      " value) WITHOUT ROWID",
                                      "prefs", "keys"};
    return l;
}

}  // namespace

struct PreferenceStore::Impl {
    using Values = decltype(PreferenceStore::values_);

    LockFile lock;
    SqliteFile file;
    SqliteFile::Statement upsert;  // after file: finalized first

    std::string load(sqlite3* conn, Values& values) {
        std::string err;
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(conn, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
        SqliteFile::Statement s(raw);
        if (rc != SQLITE_OK) return sqlite3_errmsg(conn);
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
        if (rc != SQLITE_DONE) return sqlite3_errmsg(conn);
        if (skipped && file.log())
            file.log()->warning("PreferenceStore: ignored " + std::to_string(skipped) + " unreadable row(s) in " +
                                file.path().string());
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
        file.log()->error("PreferenceStore: could not save \"" + std::string(key) + "\" to " +
                          file.path().string() + ": " + file.errorText(rc));
        return false;
    }
};

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() {
    close();
}

bool PreferenceStore::isOpen() const {
    return impl_ && impl_->file.isOpen();
}

PreferenceStore::OpenResult PreferenceStore::open(const std::filesystem::path& dataDir, Log& log) {
    close();
    values_.clear();
    auto impl = std::make_unique<Impl>();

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

    Impl& im = *impl;
    SqliteFile::Rows rows{[&](sqlite3* conn) { return im.load(conn, values_); }, [&] { values_.clear(); },
                          [&] { return values_.size(); }};
    if (im.file.open(dataDir, layout(), log, rows) == SqliteFile::Opened::Failed) {
        values_.clear();
        return OpenResult::Failed;
    }
    std::string err;
    im.upsert = im.file.prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", err, true);
    if (!im.upsert) {
        values_.clear();
        log.error("PreferenceStore: cannot use " + im.file.path().string() + ": " + err);
        return OpenResult::Failed;
    }
    impl_ = std::move(impl);
    return OpenResult::Ok;
}

bool PreferenceStore::writeBackup() {
    if (!isOpen()) return true;
    return impl_->file.writeBackup();
}

void PreferenceStore::close() {
    if (!impl_) return;
    impl_->upsert.reset();
    impl_->file.close();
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
