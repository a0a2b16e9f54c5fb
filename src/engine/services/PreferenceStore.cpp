#include "engine/services/PreferenceStore.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include "engine/services/Log.hpp"
#include "engine/services/SqliteFile.hpp"

namespace ll {

namespace fs = std::filesystem;

namespace {

using Fault = SqliteFile::Fault;

// Equal as stored: the same type and the same bits, so NaN matches itself and -0 is not 0.
template <class Entry>
bool sameBits(const Entry& a, const Entry& b) {
    if (a.index() != b.index()) return false;
    if (auto* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    return std::bit_cast<uint32_t>(std::get<float>(a)) == std::bit_cast<uint32_t>(std::get<float>(b));
}

const SqliteFile::Layout& layout() {
    static const SqliteFile::Layout l{"prefs.db", "PreferenceStore",
                                      "CREATE TABLE IF NOT EXISTS prefs ("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),"
                                      " value) WITHOUT ROWID",
                                      "prefs", "keys"};
    return l;
}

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

}  // namespace

struct PreferenceStore::Impl {
    using Values = decltype(PreferenceStore::values_);

    Log* log = nullptr;  // not owned; the caller's log outlives the open store
    LockFile lock;
    SqliteFile file;
    SqliteFile::Statement upsert;  // finalized before the file closes
    // Keys whose last save the disk refused; written again with the next save that succeeds.
    std::set<std::string, std::less<>> unsaved;
    bool refusing = false;

    // Loads every row of a freshly attached file into values, and prepares the write.
    Fault load(sqlite3* conn, Values& values) {
        values.clear();
        upsert.reset();
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(conn, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
        SqliteFile::Statement s(raw);
        if (rc != SQLITE_OK) return SqliteFile::fault(conn, rc);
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
        if (rc != SQLITE_DONE) return SqliteFile::fault(conn, rc);
        if (skipped && log)
            log->warning("PreferenceStore: ignored " + std::to_string(skipped) + " unreadable row(s) in " +
                         file.path().string());
        raw = nullptr;
        rc = sqlite3_prepare_v3(conn, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                                -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        upsert.reset(raw);
        if (rc != SQLITE_OK) return SqliteFile::fault(conn, rc);
        return {};
    }

    void detach() {
        upsert.reset();
        file.close();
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
        if (rc != SQLITE_DONE) err = SqliteFile::fault(file.db(), rc);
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
                           file.path().string() + ": " + err.text +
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
    return impl_ && impl_->file.isOpen();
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

    Impl& im = *impl;
    SqliteFile::Rows rows{[this, &im](sqlite3* conn) { return im.load(conn, values_); },
                          [this, &im] {
                              im.upsert.reset();
                              values_.clear();
                          },
                          [this] { return values_.size(); }};
    if (im.file.open(dataDir, layout(), log, rows) == SqliteFile::Opened::Failed) {
        im.detach();
        failure_ = im.file.failure();
        values_.clear();
        return OpenResult::Failed;
    }
    impl_ = std::move(impl);
    return OpenResult::Ok;
}

bool PreferenceStore::writeBackup() {
    return !isOpen() || impl_->file.writeBackup();
}

void PreferenceStore::close() {
    if (!impl_) return;
    // A last try for the values the disk refused during the session.
    if (impl_->file.isOpen() && !impl_->unsaved.empty()) impl_->retryUnsaved(values_);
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
    if (it != values_.end()) {
        // The same value again is already on the disk, unless the disk refused it: no commit.
        if (sameBits(it->second, value) && isOpen() && !impl_->unsaved.count(key)) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    if (isOpen()) impl_->save(key, value, values_);
}

}  // namespace ll
