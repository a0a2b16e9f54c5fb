// The checked copy is written without syncs of its own; the file it copies must keep syncing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/services/Log.hpp"
#include "engine/services/SqliteFile.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

int64_t scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    // Returned when the statement fails or gives no row. It matches neither value the tests
    // expect, so a failed query cannot pass for an answer.
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    // Reached on failure too; SQLite accepts a null statement here and does nothing.
    sqlite3_finalize(st);
    return v;
}

TEST(SqliteFile, BackupLeavesTheFileSyncingInFullAndHoldsEveryRow) {
    const fs::path dir = fs::path(LOOPLINE_TEST_TMP) / ("sqlitefile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log log;
    log.setEchoLevel(LogLevel::Off);
    const SqliteFile::Layout layout{"notes.db", "Notes", "CREATE TABLE IF NOT EXISTS notes (n INTEGER)",
                                    "notes", "notes"};
    {
        SqliteFile file;
        SqliteFile::Rows rows{[](sqlite3*) { return SqliteFile::Fault{}; }, [] {}, [] { return size_t{0}; }};
        ASSERT_EQ(file.open(dir, layout, log, rows), SqliteFile::Opened::Fresh);
        // The synchronous setting belongs to a connection and is not stored in the file, so it has
        // to be read through the file's own handle, both before and after the backup.
        const int64_t before = scalar(file.db(), "PRAGMA synchronous");
        EXPECT_EQ(before, 2) << "FULL";
        ASSERT_EQ(
            sqlite3_exec(file.db(), "INSERT INTO notes VALUES (1), (2), (3)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        ASSERT_TRUE(file.writeBackup());
        EXPECT_EQ(scalar(file.db(), "PRAGMA synchronous"), before);
    }
    // Opened only after the block has closed the original, and read-only, so a missing backup
    // fails to open instead of being created empty. The three rows must come from the copy itself.
    sqlite3* bak = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "notes.db.bak").c_str(), &bak, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(scalar(bak, "SELECT COUNT(*) FROM notes"), 3);
    sqlite3_close(bak);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ll
