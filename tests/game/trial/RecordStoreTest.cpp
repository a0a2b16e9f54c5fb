// Personal bests: which run is kept, that they survive a restart, and that a damaged file costs
// the records at most, never the saved progress or the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/ProgramRun.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/trial/RecordStore.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

TrialRecord run(const std::string& mode, int level, int vehicle, int millis, std::vector<int> splits = {}) {
    TrialRecord r;
    r.mode = mode;
    r.level = level;
    r.vehicle = vehicle;
    r.millis = millis;
    r.splits = std::move(splits);
    r.date = "2026-12-23";
    r.medal = "silver";
    return r;
}

TEST(RecordStore, KeepsOnlyFasterRunsPerModeLevelAndVehicle) {
    struct Case {
        const char* name;
        TrialRecord next;
        bool kept;
        int bestAfter;  // of ladder 1 vehicle 0
    };
    const std::vector<Case> cases = {
        {"faster replaces", run("ladder", 1, 0, 40000), true, 40000},
        {"slower is dropped", run("ladder", 1, 0, 42000), false, 41230},
        {"a tie is not a record", run("ladder", 1, 0, 41230), false, 41230},
        {"another vehicle has a best of its own", run("ladder", 1, 3, 50000), true, 41230},
        {"another level has a best of its own", run("ladder", 2, 0, 50000), true, 41230},
        {"the other ladder has bests of its own", run("megaramp", 1, 0, 50000), true, 41230},
        {"no time is no run", run("ladder", 1, 0, 0), false, 41230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStore s;
        ASSERT_TRUE(s.submit(run("ladder", 1, 0, 41230, {10000, 20000})));
        EXPECT_EQ(s.submit(c.next), c.kept);
        ASSERT_NE(s.best("ladder", 1, 0), nullptr);
        EXPECT_EQ(s.best("ladder", 1, 0)->millis, c.bestAfter);
        if (c.kept) {
            const TrialRecord* b = s.best(c.next.mode, c.next.level, c.next.vehicle);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->millis, c.next.millis);
        }
    }
}

TEST(RecordStore, SplitsTextRoundTripsAndRejectsJunk) {
    std::vector<int> out;
    EXPECT_TRUE(RecordStore::parseSplits(RecordStore::joinSplits({1200, 34560, 99999}), out));
    EXPECT_EQ(out, (std::vector<int>{1200, 34560, 99999}));
    EXPECT_TRUE(RecordStore::parseSplits("", out));
    EXPECT_TRUE(out.empty());
    for (const char* bad : {"1,,2", "12a", "-5", "1,2,"})
        EXPECT_FALSE(RecordStore::parseSplits(bad, out)) << bad;
}

class RecordFiles : public ::testing::Test {
  protected:
    // One folder per test: ctest runs them side by side.
    fs::path dir_ = test::freshDir(std::string("records-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Log log_;
};

TEST_F(RecordFiles, BestsSurviveAReopenWithTheirSplitsDateAndMedal) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open(dir_, log_));
        s.submit(run("ladder", 4, 2, 52000, {11000, 30500}));
        s.submit(run("free", 1, 0, 20980));
        s.submit(run("ladder", 4, 2, 51000, {10900, 30000}));
        // No backup and no clean close: what was committed is there.
    }
    RecordStore again;
    ASSERT_TRUE(again.open(dir_, log_));
    const TrialRecord* b = again.best("ladder", 4, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->millis, 51000);
    EXPECT_EQ(b->splits, (std::vector<int>{10900, 30000}));
    EXPECT_EQ(b->date, "2026-12-23");
    EXPECT_EQ(b->medal, "silver");
    auto all = again.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].mode, "ladder");  // ladders first, free mode last
    EXPECT_EQ(all[1].mode, "free");
}

TEST_F(RecordFiles, ADamagedFileIsMovedAsideAndTheCopyTakesOver) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open(dir_, log_));
        s.submit(run("ladder", 1, 0, 41000));
        ASSERT_TRUE(s.writeBackup());
        s.submit(run("ladder", 2, 0, 45000));  // after the copy: lost with the damaged file
    }
    {
        std::ofstream f(dir_ / "records.db", std::ios::binary | std::ios::trunc);
        f << std::string(4096, 'x');
    }
    fs::remove(dir_ / "records.db-wal");
    RecordStore s;
    ASSERT_TRUE(s.open(dir_, log_));
    ASSERT_NE(s.best("ladder", 1, 0), nullptr);
    EXPECT_EQ(s.best("ladder", 1, 0)->millis, 41000);
    EXPECT_EQ(s.best("ladder", 2, 0), nullptr);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        if (std::regex_match(e.path().filename().string(),
                             std::regex(R"(records\.db\.corrupt-\d{8}T\d{6}Z(-\d+)?)")))
            ++aside;
    EXPECT_EQ(aside, 1);
    // And the store goes on taking records.
    EXPECT_TRUE(s.submit(run("ladder", 2, 0, 44000)));
}

TEST_F(RecordFiles, ADamagedFileWithoutACopyStartsEmpty) {
    test::writeFile(dir_ / "records.db", "SQLite format 3" + std::string(2000, '\1'));
    RecordStore s;
    ASSERT_TRUE(s.open(dir_, log_));
    EXPECT_TRUE(s.all().empty());
    EXPECT_TRUE(s.submit(run("megaramp", 3, 1, 30000)));
}

// The records file shares the saved progress's rules: a lost or emptied file comes back from its
// copy, and a copy holding more records than the file is never overwritten by a smaller one.
TEST_F(RecordFiles, ALostFileComesBackFromTheCopyWhichASmallerFileNeverReplaces) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open(dir_, log_));
        s.submit(run("ladder", 1, 0, 41000));
        s.submit(run("ladder", 2, 0, 45000));
        ASSERT_TRUE(s.writeBackup());
    }
    struct Case {
        const char* name;
        bool emptyFile;  // else the file is gone
    };
    for (const Case& c : {Case{"missing", false}, Case{"emptied", true}}) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"records.db", "records.db-wal", "records.db-shm"}) fs::remove(dir_ / f);
        if (c.emptyFile) {
            RecordStore fresh;  // a sound file without a record in it
            fs::rename(dir_ / "records.db.bak", dir_ / "keep.bak");
            ASSERT_TRUE(fresh.open(dir_, log_));
            fresh.close();
            fs::remove(dir_ / "records.db.bak");
            fs::rename(dir_ / "keep.bak", dir_ / "records.db.bak");
        }
        RecordStore s;
        ASSERT_TRUE(s.open(dir_, log_));
        ASSERT_EQ(s.all().size(), 2u);
        EXPECT_EQ(s.best("ladder", 2, 0)->millis, 45000);
    }
    // A file that lost a record must not write its smaller copy over the larger one.
    for (const char* f : {"records.db", "records.db-wal", "records.db-shm"}) fs::remove(dir_ / f);
    const auto bakBefore = fs::file_size(dir_ / "records.db.bak");
    {
        fs::rename(dir_ / "records.db.bak", dir_ / "keep.bak");
        RecordStore s;
        ASSERT_TRUE(s.open(dir_, log_));
        s.submit(run("free", 1, 0, 20000));
        fs::rename(dir_ / "keep.bak", dir_ / "records.db.bak");
        EXPECT_FALSE(s.writeBackup());
    }
    RecordStore after;
    for (const char* f : {"records.db", "records.db-wal", "records.db-shm"}) fs::remove(dir_ / f);
    ASSERT_TRUE(after.open(dir_, log_));
    EXPECT_EQ(after.all().size(), 2u);
    EXPECT_EQ(fs::file_size(dir_ / "records.db.bak"), bakBefore);
}

// The program: a damaged records file neither stops the game nor touches the saved progress.
TEST(RecordsProgram, DamagedRecordsLeaveTheSavedProgressAndThePrintout) {
    const fs::path dir = test::freshDir("records-program");
    {
        PreferenceStore prefs;
        Log log;
        ASSERT_EQ(prefs.open(dir, log), PreferenceStore::OpenResult::Ok);
        prefs.setFloat("Cash", 1234.0f);
        prefs.setInt("T_Levels", 6);
    }
    test::writeFile(dir / "records.db", std::string(3000, 'z'));
    auto r = test::runProgram({"--headless", "--data-dir", dir.string(), "--autoplay", "ladder", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("new record"), std::string::npos) << r.output;
    PreferenceStore prefs;
    Log log;
    ASSERT_EQ(prefs.open(dir, log), PreferenceStore::OpenResult::Ok);
    EXPECT_FLOAT_EQ(prefs.getFloat("Cash", 0), 1234.0f + 500.0f);  // level 1 pays 500
    EXPECT_EQ(prefs.getInt("T_Levels", 1), 6);
    prefs.close();

    auto list = test::runProgram({"--records", "--data-dir", dir.string()});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_TRUE(std::regex_match(list.output,
                                 std::regex(R"(ladder 1 0 \d+\.\d\d (author|gold|silver|bronze|none)\n)")))
        << list.output;
    // A second, slower or equal run leaves one line.
    auto again = test::runProgram({"--headless", "--data-dir", dir.string(), "--autoplay", "ladder", "1"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output.find("new record"), std::string::npos) << again.output;
    EXPECT_EQ(test::runProgram({"--records", "--data-dir", dir.string()}).output, list.output);
}

TEST(RecordsProgram, AnEmptyOrMissingFolderPrintsNothingAndCreatesNothing) {
    const fs::path dir = fs::path(LOOPLINE_TEST_TMP) / "records-none";
    fs::remove_all(dir);
    auto r = test::runProgram({"--records", "--data-dir", dir.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace ll
