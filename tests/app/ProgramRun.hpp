#pragma once
// Runs the loopline program as a player or CI would, and keeps what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ll::test {

struct ProgramRun {
    int status = -1;     // exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program at `binary` (a copy of it, say); runProgram runs the one of this build.
inline ProgramRun runProgramAt(const std::string& binary, const std::vector<std::string>& args) {
    std::string cmd = shellQuoted(binary);
    for (auto& a : args) cmd += " " + shellQuoted(a);
    cmd += " </dev/null 2>&1";
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

inline ProgramRun runProgram(const std::vector<std::string>& args) {
    return runProgramAt(LOOPLINE_BINARY, args);
}

// A fresh folder of its own under the build's test folder.
inline std::filesystem::path freshDir(const std::string& name) {
    auto d = std::filesystem::path(LOOPLINE_TEST_TMP) / name;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

inline void writeFile(const std::filesystem::path& f, const std::string& text) {
    std::ofstream(f, std::ios::binary) << text;
}

}  // namespace ll::test
