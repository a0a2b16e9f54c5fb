/*
 * Keeps the fastest run per mode, level and vehicle in memory and mirrors each new best to SQLite.
 * open() hands SqliteFile three callbacks that fill, clear and count records_, then prepares the
 * insert statement; lookups read only memory. submit() changes records_ first and then calls
 * persist(), which does nothing without a prepared statement, so the same path serves a store that
 * was not opened.
 */
#include "game/trial/RecordStore.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

#include "engine/services/Log.hpp"

namespace ll {

namespace {

// The primary key is the triple that submit() matches on, so the INSERT OR REPLACE prepared in
// open() overwrites the old row instead of adding a second.
const SqliteFile::Layout& layout() {
    static const SqliteFile::Layout l{
        "records.db", "RecordStore",
        "CREATE TABLE IF NOT EXISTS records ("
        " mode TEXT NOT NULL, level INTEGER NOT NULL, vehicle INTEGER NOT NULL,"
        " millis INTEGER NOT NULL, splits TEXT NOT NULL, date TEXT NOT NULL,"
        " medal TEXT NOT NULL, PRIMARY KEY (mode, level, vehicle)) WITHOUT ROWID",
        "records", "records"};
    return l;
}

// Gives the sort order for all(); load() also uses the 3 of an unknown mode to reject the row.
int modeOrder(const std::string& m) {
    return m == "ladder" ? 0 : m == "megaramp" ? 1 : m == "free" ? 2 : 3;
}

std::string column(sqlite3_stmt* s, int i) {
    // The text call comes before the byte count, because it may convert the value and change its
    // length; NULL gives an empty string.
    auto* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i)))
             : std::string();
}

}  // namespace

std::string RecordStore::joinSplits(const std::vector<int>& splits) {
    std::string out;
    for (size_t i = 0; i < splits.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(splits[i]);
    }
    return out;
}

// Accepts numbers from 0 up with single commas between them: "1200,3400" gives {1200, 3400}, and
// empty text gives an empty list. A number too large for int fails, and out may then hold the
// values before it.
bool RecordStore::parseSplits(const std::string& text, std::vector<int>& out) {
    out.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int v = 0;
        auto [q, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || v < 0) return false;
        out.push_back(v);
        p = q;
        // Steps over the comma and fails if nothing follows, so "1200," is refused.
        if (p < end && (*p++ != ',' || p == end)) return false;
    }
    return true;
}

// Returns an empty string on success, else SQLite's message.
std::string RecordStore::load(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT mode, level, vehicle, millis, splits, date, medal FROM records",
                                -1, &raw, nullptr);
    SqliteFile::Statement s(raw);
    if (rc != SQLITE_OK) return sqlite3_errmsg(db);
    int skipped = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        TrialRecord r;
        r.mode = column(s.get(), 0);
        r.level = sqlite3_column_int(s.get(), 1);
        r.vehicle = sqlite3_column_int(s.get(), 2);
        // Read as 64 bits so that the range check (24 hours are 86400000) sees the stored number
        // before it is narrowed to int.
        const sqlite3_int64 ms = sqlite3_column_int64(s.get(), 3);
        r.date = column(s.get(), 5);
        r.medal = column(s.get(), 6);
        // A row no run could have written is left out rather than shown.
        if (modeOrder(r.mode) > 2 || ms <= 0 || ms > 86400000 || !parseSplits(column(s.get(), 4), r.splits)) {
            ++skipped;
            continue;
        }
        r.millis = int(ms);
        records_.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    if (skipped && file_.log())
        file_.log()->warning("RecordStore: ignored " + std::to_string(skipped) + " unreadable record(s)");
    return {};
}

bool RecordStore::open(const std::filesystem::path& dataDir, Log& log) {
    close();
    SqliteFile::Rows rows{[this](sqlite3* db) { return load(db); }, [this] { records_.clear(); },
                          [this] { return records_.size(); }};
    if (file_.open(dataDir, layout(), log, rows) == SqliteFile::Opened::Failed) return false;
    std::string err;
    upsert_ = file_.prepare(
        "INSERT OR REPLACE INTO records (mode, level, vehicle, millis, splits, date, medal)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        err, true);
    if (!upsert_) {
        log.error("RecordStore: cannot use " + file_.path().string() + ": " + err);
        file_.close();
        return false;
    }
    return true;
}

std::filesystem::path RecordStore::replayFolder() const {
    return isOpen() ? file_.path().parent_path() / "replays" : std::filesystem::path();
}

void RecordStore::close() {
    // The statement goes first, since SQLite does not fully close a connection that still has one.
    upsert_.reset();
    file_.close();
}

// The pointer goes into records_, so a submit() that adds a record may invalidate it.
const TrialRecord* RecordStore::best(const std::string& mode, int level, int vehicle) const {
    for (const auto& r : records_)
        if (r.mode == mode && r.level == level && r.vehicle == vehicle) return &r;
    return nullptr;
}

const TrialRecord* RecordStore::bestOfLevel(const std::string& mode, int level) const {
    const TrialRecord* b = nullptr;
    for (const auto& r : records_)
        if (r.mode == mode && r.level == level && (!b || r.millis < b->millis)) b = &r;
    return b;
}

bool RecordStore::submit(const TrialRecord& run) {
    if (run.millis <= 0) return false;
    for (auto& r : records_) {
        if (r.mode != run.mode || r.level != run.level || r.vehicle != run.vehicle) continue;
        // An equal time is not a new best.
        if (run.millis >= r.millis) return false;
        r = run;
        persist(run);
        return true;
    }
    records_.push_back(run);
    persist(run);
    return true;
}

// The session keeps the best even when the disk refuses it; the failure is logged.
bool RecordStore::persist(const TrialRecord& r) {
    if (!upsert_) return false;
    sqlite3_stmt* s = upsert_.get();
    const std::string splits = joinSplits(r.splits);
    // SQLITE_STATIC makes SQLite use these strings without copying them, so r and splits must
    // outlive the step; the bindings are cleared before splits goes out of scope.
    sqlite3_bind_text(s, 1, r.mode.c_str(), int(r.mode.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, r.level);
    sqlite3_bind_int(s, 3, r.vehicle);
    sqlite3_bind_int(s, 4, r.millis);
    sqlite3_bind_text(s, 5, splits.c_str(), int(splits.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, r.date.c_str(), int(r.date.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 7, r.medal.c_str(), int(r.medal.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    // Makes the statement ready for the next record, also after a failed step.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE) return true;
    file_.log()->error("RecordStore: could not save the record of " + r.mode + " " + std::to_string(r.level) +
                       " to " + file_.path().string() + ": " + file_.errorText(rc));
    return false;
}

std::vector<TrialRecord> RecordStore::all() const {
    // Sorts a copy, so pointers from best() keep naming the same records.
    std::vector<TrialRecord> out = records_;
    std::sort(out.begin(), out.end(), [](const TrialRecord& a, const TrialRecord& b) {
        if (modeOrder(a.mode) != modeOrder(b.mode)) return modeOrder(a.mode) < modeOrder(b.mode);
        if (a.level != b.level) return a.level < b.level;
        return a.vehicle < b.vehicle;
    });
    return out;
}

}  // namespace ll
