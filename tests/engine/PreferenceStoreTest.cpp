/*
 * Runs PreferenceStore against real folders on disk and checks what a later open finds there:
 * values and their types, the backup, damaged files moved aside, and log lines. The usual path is
 * a first session in an inner scope whose destructor ends it, then a change made to the files
 * behind the store's back, then another open of the same folder. Tests that need a killed session
 * or a rival game fork a child and learn its fate from waitpid. FileSizeLimit plays the full disk
 * for the whole process, so it lives in a narrow scope around the calls that must be refused.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <regex>

#include "engine/FileSizeLimit.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;
using OpenResult = PreferenceStore::OpenResult;

// The build can choose the scratch folder through the macro; otherwise the system's temporary
// folder is used, which on POSIX follows the environment.
fs::path testRoot() {
#ifdef LOOPLINE_TEST_TMP
    return fs::path(LOOPLINE_TEST_TMP);
#else
    return fs::temp_directory_path();
#endif
}

// A file that cannot be opened gives an empty string, the same as a zero-length one, so callers
// that must tell the two apart ask fs::exists as well.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The braces still pick the constructor that takes two iterators, because a stream iterator
    // does not convert to char.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content; an empty string leaves a zero-length file. The stream closes on
// return, so the bytes are handed to the system before a store opens the file.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The same size and seed give the same bytes on every run, as the standard fixes the output of
// mt19937, so a failing case can be repeated. The cast keeps the low byte of each number.
std::string garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

// An empty text matches any error line.
bool loggedError(const Log& log, const std::string& text) {
    for (auto& l : log.lines())
        if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
}

// The whole file name has to match, so a journal moved along with a damaged file, whose name ends
// in "-wal", is not counted as a second copy. The optional number at the end allows for several
// copies with the same time stamp.
std::vector<fs::path> corruptCopies(const fs::path& dir) {
    static const std::regex name(R"(prefs\.db\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(dir))
        if (std::regex_match(e.path().filename().string(), name)) found.push_back(e.path());
    return found;
}

// The empty suffix stands for the database itself. Removing a file that is not there is no error,
// so the sidecars need not exist; they have to go too, because a journal can hold values newer
// than the file.
void removeWithSidecarsForTest(const fs::path& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db.string() + suffix);
}

// Every file of a folder with its bytes, to show that nothing was touched. The -shm index holds
// nothing of its own (it is rebuilt from the journal at every open), so only its presence counts.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // A sorted map makes two snapshots comparable with ==, whatever order the directory lists its
    // entries in.
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // Subfolders are left out: this looks at one level and at plain files.
        if (!e.is_regular_file()) continue;
        files[name] = name.ends_with("-shm") ? "" : readBytes(e.path());
    }
    return files;
}

// The level has to be equal, not just at least as severe, so a test can tell a warning from an
// error with the same words.
bool loggedAt(const Log& log, LogLevel level, const std::string& text) {
    for (auto& l : log.lines())
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

// Each comparison adds 0 or 1. Counting, rather than searching, is what shows that a repeated
// failure was reported once.
size_t errorLines(const Log& log) {
    size_t n = 0;
    for (auto& l : log.lines()) n += l.level == LogLevel::Error;
    return n;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty log and a
// folder path of its own.
class PreferenceStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests apart, and the process id keeps apart two runs going on at the
        // same time.
        dir_ = testRoot() / ("prefs-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a run that was cut short may have left a folder of this very
        // name.
        fs::remove_all(dir_);
        log_.setEchoLevel(LogLevel::Off);
    }
    // Stores declared in a test body are already destroyed here, so their files are closed. The
    // error_code form keeps a failed removal from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A folder of its own for each case of a table.
    fs::path caseDir(const std::string& name) const { return dir_ / name; }

    // SetUp leaves this folder uncreated; the first open on it, or on a folder below it, makes it.
    fs::path dir_;
    // Shared by the stores a test opens in this process, which is why tests clear it just before
    // the step whose lines they check.
    Log log_;
};

// One read as the game makes it. The default is held as a float for int keys too and cast back at
// the read, which is exact for the small whole numbers used here.
struct Default {
    const char* key;
    bool isFloat;
    float def;
};

// Every saved key the game reads, with the default its reads name.
const Default kDefaults[] = {
    {"Mode", false, 0},         {"C_Level", false, 0},          {"C_LevelMega", false, 0},
    {"T_Levels", false, 1},     {"T_LevelsMegaRamp", false, 1}, {"Cash", true, 0.0f},
    {"SelectedCar", false, 0},  {"Bus0Status", false, 0},       {"Bus5Status", false, 0},
    {"Bus12Status", false, 0},  {"Video5", false, 0},           {"Video12", false, 0},
    {"SelectedBus", false, 1},  {"Firrrrr", false, 0},          {"Privacy", false, 0},
    {"Music", true, 0.0f},      {"Quality", true, 5.0f},        {"Quality", true, 0.0f},
    {"AlreadyRated", false, 0}, {"RateCont", false, 0},         {"AdsCall", false, 0},
    {"Resolution", false, 0},   {"Loaded", false, 0},
};

// Each key is read twice with different defaults, so a store that remembered the first one would
// be caught: T_Levels is asked for with 1 and then with -8, and has to give back both.
TEST_F(PreferenceStoreTest, FreshStoreGivesEachReadItsOwnDefaultAndStoresNothing) {
    PreferenceStore onDisk;
    ASSERT_EQ(onDisk.open(dir_, log_), OpenResult::Ok);
    // Left unopened on purpose: reads have to work the same without a file behind them.
    PreferenceStore inMemory;
    for (PreferenceStore* store : {&onDisk, &inMemory}) {
        uint64_t reads = 0;
        for (const auto& d : kDefaults) {
            SCOPED_TRACE(d.key);
            if (d.isFloat) {
                EXPECT_EQ(store->getFloat(d.key, d.def), d.def);
                EXPECT_EQ(store->getFloat(d.key, d.def + 2.5f), d.def + 2.5f);
            } else {
                EXPECT_EQ(store->getInt(d.key, int(d.def)), int(d.def));
                EXPECT_EQ(store->getInt(d.key, int(d.def) - 9), int(d.def) - 9);
            }
            // Two reads for each row. The hasKey call below is not counted as a read, or the
            // totals would differ.
            reads += 2;
            EXPECT_FALSE(store->hasKey(d.key));
        }
        EXPECT_EQ(store->size(), 0u);
        EXPECT_EQ(store->readCount(), reads);
        EXPECT_EQ(store->writeCount(), 0u);
    }
    // Closing and opening again shows that the reads left nothing on disk either, not just nothing
    // in memory.
    onDisk.close();
    ASSERT_EQ(onDisk.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(onDisk.size(), 0u);
}

TEST_F(PreferenceStoreTest, IntAndFloatStayApartAndKeepTheirTypeAcrossReopen) {
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        s.setInt("Mode", 2);
        s.setFloat("Cash", 1500.0f);
        // A read of the other type does not convert. Mode holds the int 2, yet a float read gives
        // its own default of -1.5.
        EXPECT_EQ(s.getFloat("Mode", -1.5f), -1.5f);
        EXPECT_EQ(s.getInt("Cash", -7), -7);
        // A write of the other type replaces value and type.
        s.setInt("Flip", 3);
        // Flip goes from int to float and Flop from float to int, so both directions of a type
        // change are covered.
        s.setFloat("Flip", 0.25f);
        s.setFloat("Flop", 4.0f);
        s.setInt("Flop", 4);
        // Overwrites count as writes: six calls, though they leave four keys.
        EXPECT_EQ(s.writeCount(), 6u);
    }
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.getInt("Mode", 0), 2);
    EXPECT_EQ(s.getFloat("Mode", -1.5f), -1.5f);
    EXPECT_EQ(s.getFloat("Cash", 0), 1500.0f);
    EXPECT_EQ(s.getInt("Cash", -7), -7);
    // The stored type has to come back from disk along with the value, or a reopened Flip could
    // answer an int read again.
    EXPECT_FALSE(s.isInt("Flip"));
    EXPECT_EQ(s.getFloat("Flip", 0), 0.25f);
    EXPECT_EQ(s.getInt("Flip", -1), -1);
    EXPECT_TRUE(s.isInt("Flop"));
    EXPECT_EQ(s.getInt("Flop", 0), 4);
    EXPECT_EQ(s.getFloat("Flop", -1), -1);
}

// These values are the ones lost by a detour through decimal text, a narrower integer or a plain
// comparison with zero. The fallback of 7 is in neither list, so a lost key cannot pass for a
// stored one.
TEST_F(PreferenceStoreTest, ExtremeValuesRoundTripExactly) {
    const int ints[] = {INT_MIN, -1, 0, INT_MAX};
    const float floats[] = {-0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            0.1f,
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        for (size_t i = 0; i < std::size(ints); ++i) s.setInt("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(floats); ++i) s.setFloat("f" + std::to_string(i), floats[i]);
    }
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_FALSE(loggedError(log_, ""));
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(s.getInt("i" + std::to_string(i), 7), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) {
        float got = s.getFloat("f" + std::to_string(i), 7.0f);
        SCOPED_TRACE(i);
        if (std::isnan(floats[i])) {
            // NaN is not equal to itself, so EXPECT_EQ would fail even on a perfect round trip.
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, floats[i]);
            // -0.0f == 0.0f holds, so the comparison above would accept a lost sign.
            EXPECT_EQ(std::signbit(got), std::signbit(floats[i]));
        }
    }
}

TEST_F(PreferenceStoreTest, OddKeysRoundTripAcrossReopen) {
    // Keys have to be passed on as data with a length. The quote and SQL cases break a statement
    // built by joining text, and the zero byte breaks anything that stops at a terminator: its
    // length of 10 is 3 + 1 + 6 and has to be given, as the literal alone would end after "nul".
    const std::vector<std::string> keys = {
        "Mode",
        "mode",  // keys are case-sensitive
        "with spaces  and\ttab",
        "it's \"quoted\"",
        "x'); DROP TABLE prefs; --",
        "Fahrzeug-Schlüssel 車 🚌",
        "",
        std::string("nul\0inside", 10),
        std::string(2000, 'k'),
    };
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        for (size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], int(i) + 100);
        // An empty view may carry no pointer at all; it is still the empty key.
        s.setInt(std::string_view(), 7);
    }
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_FALSE(loggedError(log_, ""));
    // The write through the null view replaced the empty key and added none, so the count equals
    // the length of the list.
    EXPECT_EQ(s.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        // The empty key sits at index 6, so it was first given 106 and then 7 by the null view;
        // the other keys keep index + 100.
        EXPECT_EQ(s.getInt(keys[i], -1), keys[i].empty() ? 7 : int(i) + 100);
    }
    // Would be true if the key with the zero byte had been cut short on its way in or out.
    EXPECT_FALSE(s.hasKey("nul"));
    EXPECT_FALSE(s.hasKey("MODE"));
}

TEST_F(PreferenceStoreTest, ValueSurvivesSigkillRightAfterTheWriteReturned) {
    // The pipe tells the parent when the two writes have returned. Without it the kill could land
    // before them and prove nothing.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The child makes its own log and store after the fork, so no open database crosses it. It
        // leaves through _exit, which skips the cleanup and test reporting inherited from the
        // parent.
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore s;
        if (s.open(dir_, log) != OpenResult::Ok) ::_exit(3);
        s.setFloat("Cash", 1234.0f);
        s.setInt("T_Levels", 7);
        // Sent once both calls above have returned, so from this byte on their values have to
        // survive.
        if (::write(pipeFds[1], "w", 1) != 1) ::_exit(4);
        // Keep writing so the kill may also land inside a transaction.
        for (int i = 0;; ++i) s.setInt("Spin", i);
    }
    ::close(pipeFds[1]);
    char c = 0;
    // Blocks until the byte arrives. If the child gave up early the read returns 0 instead of
    // hanging, because the parent has closed its own copy of the writing end.
    ssize_t got = ::read(pipeFds[0], &c, 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeFds[0]);
    // Checked after the kill and the wait, so a failure here leaves no child spinning behind.
    ASSERT_EQ(got, 1) << "child exit status " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The writes sit in the journal, never checkpointed: reopening must replay them.
    EXPECT_TRUE(fs::exists(dir_ / "prefs.db-wal"));

    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_FALSE(loggedError(log_, ""));
    EXPECT_TRUE(corruptCopies(dir_).empty());
    EXPECT_EQ(s.getFloat("Cash", 0), 1234.0f);
    EXPECT_EQ(s.getInt("T_Levels", 1), 7);
    // The kill may come before the first Spin is committed or in the middle of a later one. Either
    // its absence or a whole int is right.
    EXPECT_TRUE(!s.hasKey("Spin") || s.isInt("Spin"));
}

// BadFreelist is damage that reading every row would not notice, only the file check.
enum class Damage { Garbage, Truncated, GarbageWithStaleJournal, BadFreelist };
// EmptyFile and NoKeys are no backup at all: nothing to restore, and said so.
enum class Backup { Sound, Damaged, Missing, EmptyFile, NoKeys };

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndTheStoreGoesOnFromBackupOrDefaults) {
    // Both name tables are indexed by the enum values, so their order has to follow Damage and
    // Backup.
    const char* damageNames[] = {"garbage", "truncated", "garbage+stale-wal", "bad-freelist"};
    const char* backupNames[] = {"sound", "damaged", "missing", "empty-file", "no-keys"};
    constexpr int kFillers = 300;
    for (Damage damage :
         {Damage::Garbage, Damage::Truncated, Damage::GarbageWithStaleJournal, Damage::BadFreelist}) {
        for (Backup backup :
             {Backup::Sound, Backup::Damaged, Backup::Missing, Backup::EmptyFile, Backup::NoKeys}) {
            bool emptyBackup = backup == Backup::EmptyFile || backup == Backup::NoKeys;
            // The two empty backups are paired with the two plain kinds of damage only, which
            // makes 16 cases: five backups for each of two kinds and three for each of the other
            // two.
            if (emptyBackup && damage != Damage::Garbage && damage != Damage::Truncated) continue;
            std::string name = std::string(damageNames[int(damage)]) + "-" + backupNames[int(backup)];
            SCOPED_TRACE(name);
            fs::path dir = caseDir(name);
            fs::path db = dir / "prefs.db";
            fs::path bak = dir / "prefs.db.bak";
            std::string staleJournal;
            {
                PreferenceStore s;
                ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
                s.setFloat("Cash", 500.0f);
                s.setInt("T_Levels", 3);
                // Enough rows that the file spans many pages and a cut loses some of them.
                for (int i = 0; i < kFillers; ++i)
                    s.setInt("Filler" + std::to_string(i) + std::string(150, '.'), i);
                ASSERT_TRUE(s.writeBackup());
                EXPECT_TRUE(fs::exists(bak));
                EXPECT_FALSE(fs::exists(dir / "prefs.db.bak.tmp"));
                // The backup has to be complete in one file; a journal beside it would mean that
                // copying the backup alone could lose values.
                EXPECT_FALSE(fs::exists(dir / "prefs.db.bak-wal"));
            }
            {
                // A later session: its journal holds only the pages these writes touched.
                PreferenceStore s;
                ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
                s.setFloat("Cash", 900.0f);
                s.setInt("AfterBackup", 1);
                // Read while the store is open, because a clean close can fold the journal into
                // the database and delete it.
                staleJournal = readBytes(dir / "prefs.db-wal");
                ASSERT_FALSE(staleJournal.empty());
            }
            if (backup == Backup::Damaged) writeBytes(bak, garbage(8192, 2));
            if (backup == Backup::Missing) fs::remove(bak);
            if (backup == Backup::EmptyFile) writeBytes(bak, "");
            if (backup == Backup::NoKeys) {
                // A sound file without rows, made by the store itself in a subfolder. It differs
                // from EmptyFile in being a readable database, yet it has just as little to
                // restore.
                PreferenceStore empty;
                ASSERT_EQ(empty.open(dir / "empty", log_), OpenResult::Ok);
                ASSERT_TRUE(empty.writeBackup());
                empty.close();
                fs::copy_file(dir / "empty" / "prefs.db.bak", bak, fs::copy_options::overwrite_existing);
            }
            // Kept to show later that a backup with nothing in it is left as it was.
            std::string backupBytes = fs::exists(bak) ? readBytes(bak) : "";

            if (damage == Damage::Truncated) {
                fs::resize_file(db, fs::file_size(db) / 2);
            } else if (damage == Damage::BadFreelist) {
                // Header fields at 32 and 36: first freelist trunk page and freelist length.
                std::string bytes = readBytes(db);
                // Header numbers are stored with the high byte first, so the trunk page becomes
                // 0x7f000000, or 2130706432, far past the end of the file, with a list length of
                // 5. The rows themselves stay intact.
                const char field[8] = {0x7f, 0, 0, 0, 0, 0, 0, 5};
                bytes.replace(32, 8, field, 8);
                writeBytes(db, bytes);
            } else {
                writeBytes(db, garbage(8192, 1));
            }
            // Put in place after the database was overwritten, so the journal no longer belongs to
            // the file beside it.
            if (damage == Damage::GarbageWithStaleJournal) writeBytes(dir / "prefs.db-wal", staleJournal);
            // Taken after all the damage is done: the copy moved aside has to equal what open
            // found, byte for byte.
            std::string damagedBytes = readBytes(db);

            log_.clear();
            PreferenceStore s;
            // Damage is not a failed open. The caller gets a working store, and the loss shows in
            // the log and in the copy.
            ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
            auto copies = corruptCopies(dir);
            ASSERT_EQ(copies.size(), 1u);
            // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary
            // data.
            EXPECT_TRUE(readBytes(copies[0]) == damagedBytes);
            EXPECT_TRUE(loggedError(log_, copies[0].string()));
            EXPECT_TRUE(loggedError(log_, db.string()));
            if (damage == Damage::GarbageWithStaleJournal) {
                // The old journal has to move with its file. Left under its old name it would sit
                // beside the new database and could be taken for that one's journal.
                EXPECT_TRUE(readBytes(copies[0].string() + "-wal") == staleJournal);
            }

            if (backup == Backup::Sound) {
                // 300 fillers plus Cash and T_Levels. What the second session wrote came after the
                // backup, so Cash is back at 500, not 900, and AfterBackup is gone.
                EXPECT_EQ(s.size(), size_t(kFillers + 2));
                EXPECT_EQ(s.getFloat("Cash", 0), 500.0f);
                EXPECT_EQ(s.getInt("T_Levels", 1), 3);
                EXPECT_FALSE(s.hasKey("AfterBackup"));
                EXPECT_EQ(readBytes(bak).empty(), false);
            } else {
                EXPECT_EQ(s.size(), 0u);
                EXPECT_EQ(s.getFloat("Cash", 0), 0.0f);
                EXPECT_TRUE(loggedError(log_, "defaults"));
                if (emptyBackup) {
                    EXPECT_TRUE(loggedError(log_, bak.string() + " is empty"));
                    EXPECT_TRUE(readBytes(bak) == backupBytes);
                }
            }

            // The new file is a working store.
            s.setInt("AfterRecovery", 5);
            s.close();
            log_.clear();
            ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
            EXPECT_FALSE(loggedError(log_, ""));
            // Still the one copy from before: the recovered file opened cleanly and was not moved
            // aside in its turn.
            EXPECT_EQ(corruptCopies(dir).size(), 1u);
            EXPECT_EQ(s.getInt("AfterRecovery", 0), 5);
        }
    }
}

TEST_F(PreferenceStoreTest, SecondGameOnTheSameFolderIsLocked) {
    PreferenceStore first;
    ASSERT_EQ(first.open(dir_, log_), OpenResult::Ok);
    first.setInt("Mode", 1);

    // Another process, as a second game would be.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child reports through its exit status, since a failed expectation in it would not
        // reach the parent's results.
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore other;
        ::_exit(other.open(dir_, log) == OpenResult::Locked && log.contains(dir_.string()) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The same process is refused as well. This needs its own check because POSIX record locks
    // belong to a process and would not stop a second store inside it.
    PreferenceStore second;
    EXPECT_EQ(second.open(dir_, log_), OpenResult::Locked);
    EXPECT_TRUE(loggedError(log_, dir_.string()));
    EXPECT_FALSE(second.isOpen());
    // The refused attempts must not have cost the first store its file or its lock.
    first.setInt("Mode", 2);
    EXPECT_EQ(first.getInt("Mode", 0), 2);

    // The lock ends with close, not with the object, which is still alive here.
    first.close();
    ASSERT_EQ(second.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(second.getInt("Mode", 0), 2);
}

TEST_F(PreferenceStoreTest, MissingFolderIsCreatedAndAnUnusableOneFails) {
    fs::path nested = dir_ / "a" / "b" / "data";
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(nested, log_), OpenResult::Ok);
        s.setInt("Firrrrr", 1);
        EXPECT_TRUE(fs::exists(nested / "prefs.db"));
    }

    // A plain file where a parent folder should be stops the creation for every user, whereas a
    // folder without write permission would not stop root.
    writeBytes(dir_ / "blocker", "not a folder");
    PreferenceStore s;
    EXPECT_EQ(s.open(dir_ / "blocker" / "data", log_), OpenResult::Failed);
    EXPECT_TRUE(loggedError(log_, (dir_ / "blocker" / "data").string()));
    EXPECT_FALSE(s.isOpen());
    // Still usable for the session.
    s.setInt("Mode", 2);
    EXPECT_EQ(s.getInt("Mode", 0), 2);
}

// Fills dir with a store of `keys` keys and its backup, then closes it cleanly.
void makeStoreWithBackup(const fs::path& dir, Log& log, int keys) {
    PreferenceStore s;
    // A failed ASSERT returns from this helper alone; the calling test runs on and fails at its
    // own checks.
    ASSERT_EQ(s.open(dir, log), OpenResult::Ok);
    s.setFloat("Cash", 700.0f);
    // Starts at 1 because Cash is the first key: 12 keys are Cash and Key1 to Key11.
    for (int i = 1; i < keys; ++i) s.setInt("Key" + std::to_string(i), i);
    ASSERT_TRUE(s.writeBackup());
}

TEST_F(PreferenceStoreTest, MissingOrEmptyFileIsRestoredFromABackupThatHoldsKeys) {
    enum class Loss { Missing, ZeroLength, EmptyStore, ZeroLengthWithStaleShm };
    const struct {
        const char* name;
        Loss loss;
    } cases[] = {{"missing", Loss::Missing},
                 {"zero-length", Loss::ZeroLength},
                 {"empty-store", Loss::EmptyStore},
                 {"zero-length-stale-shm", Loss::ZeroLengthWithStaleShm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = caseDir(c.name);
        fs::path db = dir / "prefs.db";
        makeStoreWithBackup(dir, log_, 12);
        std::string backup = readBytes(dir / "prefs.db.bak");
        // The backup stays. The journal goes too, so that no earlier value can come back from
        // anywhere else.
        removeWithSidecarsForTest(db);
        if (c.loss == Loss::ZeroLength || c.loss == Loss::ZeroLengthWithStaleShm) writeBytes(db, "");
        if (c.loss == Loss::ZeroLengthWithStaleShm) writeBytes(dir / "prefs.db-shm", garbage(32768, 4));
        if (c.loss == Loss::EmptyStore) {
            PreferenceStore fresh;  // an empty store file, as a fresh install leaves it
            ASSERT_EQ(fresh.open(dir / "fresh", log_), OpenResult::Ok);
            fresh.close();
            // Plain copy_file refuses an existing target, which works here because the database
            // was removed above.
            fs::copy_file(dir / "fresh" / "prefs.db", db);
        }

        log_.clear();
        PreferenceStore s;
        ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
        EXPECT_EQ(s.size(), 12u);
        EXPECT_EQ(s.getFloat("Cash", 0), 700.0f);
        // A warning and no copy moved aside: an absent or empty database is treated as a loss to
        // make good, not as damage to keep for inspection.
        EXPECT_TRUE(loggedAt(log_, LogLevel::Warning, (dir / "prefs.db.bak").string() + " holds 12 keys"));
        EXPECT_TRUE(corruptCopies(dir).empty());
        // The clean exit keeps the backup whole, and the restored file is a working store.
        s.setInt("Later", 1);
        // The store now holds 13 keys against 12 in the backup, so replacing it loses nothing.
        EXPECT_TRUE(s.writeBackup());
        s.close();
        ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
        EXPECT_EQ(s.size(), 13u);
        EXPECT_FALSE(readBytes(dir / "prefs.db.bak") == backup);
    }
}

TEST_F(PreferenceStoreTest, BackupIsReplacedByOneWithFewerKeysOnlyForANamedReason) {
    enum class Old { MoreKeys, FewerKeys, Damaged, ZeroLength };
    const struct {
        const char* name;
        Old old;
        bool replaced;
        LogLevel level;
        const char* logged;
    } cases[] = {
        {"more-keys", Old::MoreKeys, false, LogLevel::Error, "kept"},
        {"fewer-keys", Old::FewerKeys, true, LogLevel::Info, "wrote"},
        {"damaged", Old::Damaged, true, LogLevel::Warning, "cannot be read"},
        {"zero-length", Old::ZeroLength, true, LogLevel::Info, "wrote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = caseDir(c.name);
        fs::path other = caseDir(std::string(c.name) + "-other");
        // The store below gets 3 keys. A backup of 9 is richer and has to stay, while one of 2 may
        // be replaced.
        makeStoreWithBackup(other, log_, c.old == Old::MoreKeys ? 9 : 2);
        // Opened before the backup is put in place; the other way round, open would find an empty
        // store and restore from it.
        PreferenceStore s;
        ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
        s.setInt("Mode", 1);
        s.setInt("C_Level", 2);
        s.setInt("T_Levels", 3);
        // A backup that appeared while the game ran, as after a restore from another copy.
        if (c.old == Old::Damaged)
            writeBytes(dir / "prefs.db.bak", garbage(4096, 3));
        else if (c.old == Old::ZeroLength)
            writeBytes(dir / "prefs.db.bak", "");
        else
            fs::copy_file(other / "prefs.db.bak", dir / "prefs.db.bak");
        std::string before = readBytes(dir / "prefs.db.bak");

        log_.clear();
        // The return value tells whether the backup now holds this store, so a kept richer backup
        // gives false, with an error in the log to say why.
        EXPECT_EQ(s.writeBackup(), c.replaced);
        EXPECT_EQ(readBytes(dir / "prefs.db.bak") != before, c.replaced);
        EXPECT_TRUE(loggedAt(log_, c.level, c.logged));
        // The half-way file has to be gone whether the new backup was taken or turned down.
        EXPECT_FALSE(fs::exists(dir / "prefs.db.bak.tmp"));
    }
}

TEST_F(PreferenceStoreTest, FullDiskAtOpenLeavesEveryFileAsItIsAndFails) {
    enum class State { Healthy, Damaged, Missing, HealthyWithJournal };
    const struct {
        const char* name;
        State state;
    } cases[] = {{"healthy", State::Healthy},
                 {"healthy-with-journal", State::HealthyWithJournal},
                 {"damaged", State::Damaged},
                 {"missing", State::Missing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = caseDir(c.name);
        makeStoreWithBackup(dir, log_, 8);
        if (c.state == State::HealthyWithJournal) {
            // A session killed after its writes: they live only in the -wal journal.
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                Log log;
                log.setEchoLevel(LogLevel::Off);
                PreferenceStore s;
                if (s.open(dir, log) != OpenResult::Ok) ::_exit(3);
                // The child kills itself with the store open, so no close moves this value into
                // the database. Cash is 800 in the journal and 700 in both the database and the
                // backup.
                s.setFloat("Cash", 800.0f);
                ::kill(::getpid(), SIGKILL);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_TRUE(fs::exists(dir / "prefs.db-wal"));
        }
        if (c.state == State::Damaged) writeBytes(dir / "prefs.db", garbage(8192, 5));
        if (c.state == State::Missing) fs::remove(dir / "prefs.db");
        // Taken last, after the case is set up, so any difference found later was made by the
        // failed open.
        auto before = snapshot(dir);

        log_.clear();
        PreferenceStore s;
        {
            // With a limit of 0 no file can take a single byte at any offset. Renaming writes no
            // file content, which is why the damaged file can still be moved aside.
            FileSizeLimit full(0);
            ASSERT_TRUE(full.ok());
            EXPECT_EQ(s.open(dir, log_), OpenResult::Failed);
        }
        EXPECT_FALSE(s.isOpen());
        EXPECT_NE(s.failure().find("Free some disk space"), std::string::npos) << s.failure();
        EXPECT_TRUE(loggedError(log_, s.failure()));
        auto after = snapshot(dir);
        if (c.state == State::Damaged) {
            // Only the damaged file may move; the backup and everything else stay.
            ASSERT_EQ(corruptCopies(dir).size(), 1u);
            EXPECT_FALSE(fs::exists(dir / "prefs.db"));
            // The move is taken out of both sides, the new name from one and the old name from the
            // other, so that the remaining files have to match exactly.
            after.erase(corruptCopies(dir)[0].filename().string());
            before.erase("prefs.db");
        }
        EXPECT_TRUE(after == before);
        if (c.state != State::Damaged) {
            EXPECT_TRUE(corruptCopies(dir).empty());
        }

        // With space again, the progress is all there.
        ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
        EXPECT_EQ(s.size(), 8u);
        // 800 can come from nowhere but the journal, so it proves the failed open did not discard
        // it. The other cases read 700 from the database or from the backup.
        EXPECT_EQ(s.getFloat("Cash", 0), c.state == State::HealthyWithJournal ? 800.0f : 700.0f);
    }
}

TEST_F(PreferenceStoreTest, RefusedSavesAreReportedOnceAndWrittenWhenTheDiskTakesThemAgain) {
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    s.setFloat("Cash", 100.0f);
    ASSERT_FALSE(s.savesRefused());
    {
        // The journal may not grow any further: every save is refused.
        FileSizeLimit full(fs::file_size(dir_ / "prefs.db-wal"));
        ASSERT_TRUE(full.ok());
        s.setFloat("Cash", 600.0f);
        EXPECT_TRUE(s.savesRefused());
        // Twenty writes over four keys, so the last value of each is what counts: Lvl0 ends at 16
        // and Lvl3 at 19.
        for (int i = 0; i < 20; ++i) s.setInt("Lvl" + std::to_string(i % 4), i);
        EXPECT_TRUE(s.savesRefused());
        // 21 saves were refused up to here and one line was logged, naming Cash, the first key
        // affected.
        EXPECT_EQ(errorLines(log_), 1u);
        EXPECT_TRUE(loggedError(log_, "Cash"));
        // The session goes on with the values it was given.
        EXPECT_EQ(s.getFloat("Cash", 0), 600.0f);
        EXPECT_EQ(s.getInt("Lvl3", 0), 19);
    }
    // This one successful save has to carry the earlier refused values with it, as the checks
    // after the reopen show.
    s.setInt("Mode", 2);
    EXPECT_FALSE(s.savesRefused());
    EXPECT_TRUE(loggedAt(log_, LogLevel::Info, "saving works again"));
    s.close();
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.getFloat("Cash", 0), 600.0f);
    // The latest refused value is written, not the first: Lvl0 was given 0, 4, 8, 12 and 16.
    EXPECT_EQ(s.getInt("Lvl0", 0), 16);
    EXPECT_EQ(s.getInt("Lvl3", 0), 19);
    EXPECT_EQ(s.getInt("Mode", 0), 2);
}

TEST_F(PreferenceStoreTest, RefusedSavesAreWrittenAtCloseWhenTheDiskTakesThemThen) {
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    s.setInt("T_Levels", 1);
    {
        FileSizeLimit full(fs::file_size(dir_ / "prefs.db-wal"));
        ASSERT_TRUE(full.ok());
        s.setInt("T_Levels", 5);
        EXPECT_TRUE(s.savesRefused());
    }
    // No save comes between the end of the limit and this call, so close itself has to write the
    // waiting value.
    s.close();
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.getInt("T_Levels", 0), 5);
}

TEST_F(PreferenceStoreTest, RemovingFilesOfTheFolderDoesNotLetASecondGameIn) {
    PreferenceStore first;
    ASSERT_EQ(first.open(dir_, log_), OpenResult::Ok);
    first.setInt("Mode", 1);
    // Whatever sits in the folder besides the store itself, a lock file included.
    for (auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("prefs.db", 0) != 0) fs::remove(e.path());
    // Named outright in case the loop did not meet it; removing a file that is absent does
    // nothing.
    fs::remove(dir_ / "prefs.lock");

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // If the lock hung on a file name in the folder, the child could create that file anew and
        // lock it. The first store has to be noticed all the same.
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore other;
        ::_exit(other.open(dir_, log) == OpenResult::Locked ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    first.close();
    PreferenceStore second;
    EXPECT_EQ(second.open(dir_, log_), OpenResult::Ok);
}

TEST_F(PreferenceStoreTest, TheSameValueAgainCommitsNothingUnlessItsLastSaveWasRefused) {
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    const fs::path wal = dir_ / "prefs.db-wal";
    s.setFloat("Cash", 100.0f);
    s.setFloat("Nan", std::nanf(""));
    s.setFloat("Zero", 0.0f);
    // The journal's size stands in for a count of commits: in this short run a commit makes it
    // longer, and equal sizes mean nothing was written.
    const auto size = fs::file_size(wal);
    s.setFloat("Cash", 100.0f);
    // NaN differs from itself under ==, so a store comparing by value would commit it again each
    // time.
    s.setFloat("Nan", std::nanf(""));
    s.setFloat("Zero", 0.0f);
    EXPECT_EQ(fs::file_size(wal), size);
    // Equal as numbers is not equal as stored: -0 and an int of the same value are new values.
    s.setFloat("Zero", -0.0f);
    EXPECT_GT(fs::file_size(wal), size);
    // The number is the same but the type is not, so this has to be stored; the int read at the
    // end would give 0 otherwise.
    s.setInt("Cash", 100);
    {
        FileSizeLimit full(fs::file_size(wal));
        ASSERT_TRUE(full.ok());
        s.setInt("Mode", 3);
        EXPECT_TRUE(s.savesRefused());
    }
    // The refused value given again is saved, although the session already holds it.
    s.setInt("Mode", 3);
    EXPECT_FALSE(s.savesRefused());
    s.close();
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.getInt("Mode", 0), 3);
    EXPECT_EQ(s.getInt("Cash", 0), 100);
    // The default of 1.0f has no sign bit, so a lost key cannot pass as -0.
    EXPECT_TRUE(std::signbit(s.getFloat("Zero", 1.0f)));
    EXPECT_TRUE(std::isnan(s.getFloat("Nan", 0.0f)));
}

TEST_F(PreferenceStoreTest, CleanExitRewritesTheBackupOnlyWhenItNoLongerHoldsTheStore) {
    const fs::path bak = dir_ / "prefs.db.bak";
    // Tells a replaced backup from an untouched one. A new file written beside the old and then
    // renamed over it has another inode, even when the bytes are equal. 0 means there is no
    // backup.
    auto inode = [&] {
        struct stat st {};
        return ::stat(bak.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    makeStoreWithBackup(dir_, log_, 5);
    const auto first = inode();
    ASSERT_NE(first, 0u);
    {
        // Nothing changed: the checked copy written last is left in place.
        log_.clear();
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        // The value the store already holds, so this session changes nothing and its backup call
        // has no work to do.
        s.setFloat("Cash", 700.0f);
        EXPECT_TRUE(s.writeBackup());
        EXPECT_EQ(inode(), first);
        EXPECT_TRUE(loggedAt(log_, LogLevel::Info, "already holds these 5 keys"));
    }
    {
        // A session that ended without its backup, as a killed game does, left a newer file.
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        // Ends without writeBackup: the database has 800 while the backup still says 700.
        s.setFloat("Cash", 800.0f);
    }
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
        // This session wrote nothing itself, so the decision has to come from comparing the backup
        // with the store, not from whether anything was set since the open.
        EXPECT_TRUE(s.writeBackup());
        EXPECT_NE(inode(), first);
    }
    // With the database gone the values can come from the backup alone, so 800 proves that the new
    // backup holds the later session.
    removeWithSidecarsForTest(dir_ / "prefs.db");
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.getFloat("Cash", 0), 800.0f);
    EXPECT_EQ(s.size(), 5u);
}

}  // namespace
}  // namespace ll
