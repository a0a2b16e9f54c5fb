#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <regex>

#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;
using OpenResult = PreferenceStore::OpenResult;

fs::path testRoot() {
#ifdef LOOPLINE_TEST_TMP
    return fs::path(LOOPLINE_TEST_TMP);
#else
    return fs::temp_directory_path();
#endif
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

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

std::vector<fs::path> corruptCopies(const fs::path& dir) {
    static const std::regex name(R"(prefs\.db\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(dir))
        if (std::regex_match(e.path().filename().string(), name)) found.push_back(e.path());
    return found;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = testRoot() / ("prefs-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        log_.setEchoLevel(LogLevel::Off);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A folder of its own for each case of a table.
    fs::path caseDir(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
    Log log_;
};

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

TEST_F(PreferenceStoreTest, FreshStoreGivesEachReadItsOwnDefaultAndStoresNothing) {
    PreferenceStore onDisk;
    ASSERT_EQ(onDisk.open(dir_, log_), OpenResult::Ok);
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
            reads += 2;
            EXPECT_FALSE(store->hasKey(d.key));
        }
        EXPECT_EQ(store->size(), 0u);
        EXPECT_EQ(store->readCount(), reads);
        EXPECT_EQ(store->writeCount(), 0u);
    }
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
        EXPECT_EQ(s.getFloat("Mode", -1.5f), -1.5f);
        EXPECT_EQ(s.getInt("Cash", -7), -7);
        // A write of the other type replaces value and type.
        s.setInt("Flip", 3);
        s.setFloat("Flip", 0.25f);
        s.setFloat("Flop", 4.0f);
        s.setInt("Flop", 4);
        EXPECT_EQ(s.writeCount(), 6u);
    }
    PreferenceStore s;
    ASSERT_EQ(s.open(dir_, log_), OpenResult::Ok);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.getInt("Mode", 0), 2);
    EXPECT_EQ(s.getFloat("Mode", -1.5f), -1.5f);
    EXPECT_EQ(s.getFloat("Cash", 0), 1500.0f);
    EXPECT_EQ(s.getInt("Cash", -7), -7);
    EXPECT_FALSE(s.isInt("Flip"));
    EXPECT_EQ(s.getFloat("Flip", 0), 0.25f);
    EXPECT_EQ(s.getInt("Flip", -1), -1);
    EXPECT_TRUE(s.isInt("Flop"));
    EXPECT_EQ(s.getInt("Flop", 0), 4);
    EXPECT_EQ(s.getFloat("Flop", -1), -1);
}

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
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, floats[i]);
            EXPECT_EQ(std::signbit(got), std::signbit(floats[i]));
        }
    }
}

TEST_F(PreferenceStoreTest, OddKeysRoundTripAcrossReopen) {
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
    EXPECT_EQ(s.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.getInt(keys[i], -1), keys[i].empty() ? 7 : int(i) + 100);
    }
    EXPECT_FALSE(s.hasKey("nul"));
    EXPECT_FALSE(s.hasKey("MODE"));
}

TEST_F(PreferenceStoreTest, ValueSurvivesSigkillRightAfterTheWriteReturned) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore s;
        if (s.open(dir_, log) != OpenResult::Ok) ::_exit(3);
        s.setFloat("Cash", 1234.0f);
        s.setInt("T_Levels", 7);
        if (::write(pipeFds[1], "w", 1) != 1) ::_exit(4);
        // Keep writing so the kill may also land inside a transaction.
        for (int i = 0;; ++i) s.setInt("Spin", i);
    }
    ::close(pipeFds[1]);
    char c = 0;
    ssize_t got = ::read(pipeFds[0], &c, 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeFds[0]);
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
    EXPECT_TRUE(!s.hasKey("Spin") || s.isInt("Spin"));
}

// BadFreelist is damage that reading every row would not notice, only the file check.
enum class Damage { Garbage, Truncated, GarbageWithStaleJournal, BadFreelist };
enum class Backup { Sound, Damaged, Missing };

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndTheStoreGoesOnFromBackupOrDefaults) {
    const char* damageNames[] = {"garbage", "truncated", "garbage+stale-wal", "bad-freelist"};
    const char* backupNames[] = {"sound", "damaged", "missing"};
    constexpr int kFillers = 300;
    for (Damage damage :
         {Damage::Garbage, Damage::Truncated, Damage::GarbageWithStaleJournal, Damage::BadFreelist}) {
        for (Backup backup : {Backup::Sound, Backup::Damaged, Backup::Missing}) {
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
                EXPECT_FALSE(fs::exists(dir / "prefs.db.bak-wal"));
            }
            {
                // A later session: its journal holds only the pages these writes touched.
                PreferenceStore s;
                ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
                s.setFloat("Cash", 900.0f);
                s.setInt("AfterBackup", 1);
                staleJournal = readBytes(dir / "prefs.db-wal");
                ASSERT_FALSE(staleJournal.empty());
            }
            if (backup == Backup::Damaged) writeBytes(bak, garbage(8192, 2));
            if (backup == Backup::Missing) fs::remove(bak);

            if (damage == Damage::Truncated) {
                fs::resize_file(db, fs::file_size(db) / 2);
            } else if (damage == Damage::BadFreelist) {
                // Header fields at 32 and 36: first freelist trunk page and freelist length.
                std::string bytes = readBytes(db);
                const char field[8] = {0x7f, 0, 0, 0, 0, 0, 0, 5};
                bytes.replace(32, 8, field, 8);
                writeBytes(db, bytes);
            } else {
                writeBytes(db, garbage(8192, 1));
            }
            if (damage == Damage::GarbageWithStaleJournal) writeBytes(dir / "prefs.db-wal", staleJournal);
            std::string damagedBytes = readBytes(db);

            log_.clear();
            PreferenceStore s;
            ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
            auto copies = corruptCopies(dir);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(readBytes(copies[0]) == damagedBytes);
            EXPECT_TRUE(loggedError(log_, copies[0].string()));
            EXPECT_TRUE(loggedError(log_, db.string()));
            if (damage == Damage::GarbageWithStaleJournal) {
                EXPECT_TRUE(readBytes(copies[0].string() + "-wal") == staleJournal);
            }

            if (backup == Backup::Sound) {
                EXPECT_EQ(s.size(), size_t(kFillers + 2));
                EXPECT_EQ(s.getFloat("Cash", 0), 500.0f);
                EXPECT_EQ(s.getInt("T_Levels", 1), 3);
                EXPECT_FALSE(s.hasKey("AfterBackup"));
                EXPECT_EQ(readBytes(bak).empty(), false);
            } else {
                EXPECT_EQ(s.size(), 0u);
                EXPECT_EQ(s.getFloat("Cash", 0), 0.0f);
                EXPECT_TRUE(loggedError(log_, "defaults"));
            }

            // The new file is a working store.
            s.setInt("AfterRecovery", 5);
            s.close();
            log_.clear();
            ASSERT_EQ(s.open(dir, log_), OpenResult::Ok);
            EXPECT_FALSE(loggedError(log_, ""));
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
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore other;
        ::_exit(other.open(dir_, log) == OpenResult::Locked && log.contains(dir_.string()) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    PreferenceStore second;
    EXPECT_EQ(second.open(dir_, log_), OpenResult::Locked);
    EXPECT_TRUE(loggedError(log_, dir_.string()));
    EXPECT_FALSE(second.isOpen());
    first.setInt("Mode", 2);
    EXPECT_EQ(first.getInt("Mode", 0), 2);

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

    writeBytes(dir_ / "blocker", "not a folder");
    PreferenceStore s;
    EXPECT_EQ(s.open(dir_ / "blocker" / "data", log_), OpenResult::Failed);
    EXPECT_TRUE(loggedError(log_, (dir_ / "blocker" / "data").string()));
    EXPECT_FALSE(s.isOpen());
    // Still usable for the session.
    s.setInt("Mode", 2);
    EXPECT_EQ(s.getInt("Mode", 0), 2);
}

}  // namespace
}  // namespace ll
