/*
 * Saves some progress through a PreferenceStore, reads its files into memory, then starts the real
 * program on that folder in a forked child that may not write to files. The child's stderr comes
 * back through a pipe and must hold the refusal. The files are then read again and compared with
 * the first reading.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
    }
    return out;
}

// The game started on a disk that takes no more bytes: a clear message and exit status 2, not a
// death by SIGXFSZ, and the saved progress as it was.
TEST(FullDiskStart, GameStopsWithAMessageAndLeavesTheProgressAlone) {
    fs::path dir = fs::path(LOOPLINE_TEST_TMP) / ("full-disk-start-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        // The block ends the store's life before the files are read and the program opens the same
        // folder.
        Log log;
        log.setEchoLevel(LogLevel::Off);
        PreferenceStore s;
        ASSERT_EQ(s.open(dir, log), PreferenceStore::OpenResult::Ok);
        s.setFloat("Cash", 2500.0f);
        s.setInt("T_Levels", 6);
        ASSERT_TRUE(s.writeBackup());
    }
    auto before = filesOf(dir);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        rlimit none{0, 0};
        ::getrlimit(RLIMIT_FSIZE, &none);
        // Only the soft limit drops to zero, and it survives the exec. It applies to regular files
        // and not to pipes, so the message still gets out.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::execl(LOOPLINE_BINARY, LOOPLINE_BINARY, "--headless", "--data-dir", dir.c_str(), "--seconds", "0.1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string err;
    char buf[512];
    // Ends when the last write end is closed, hence the close above. Reading before waitpid keeps
    // a full pipe from blocking the child for good.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(err.find("the saved progress in " + dir.string() + " cannot be used"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Free some disk space"), std::string::npos) << err;
    auto after = filesOf(dir);
    // SQLite's shared-memory index is rebuilt on opening and holds no progress, so it may differ.
    after.erase("prefs.db-shm");
    before.erase("prefs.db-shm");
    EXPECT_TRUE(after == before);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ll
