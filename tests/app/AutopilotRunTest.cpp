// What an autoplay run counts as done: the game lets a run finish with a checkpoint gate missed,
// the autopilot does not, and its driving time is the one the time bar and the trial clock count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "app/ProgramRun.hpp"

namespace ll::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& f) {
    std::ifstream in(f);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number after `before` in the run's output; -1 when it is not there.
double numberAfter(const std::string& out, const std::string& before) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(before + " ([0-9]+\\.[0-9]+)"))) return -1.0;
    return std::strtod(m[1].str().c_str(), nullptr);
}

TEST(AutopilotRun, FinishWithAGateFlownOverFailsNamingTheGate) {
    const fs::path dir = freshDir("autopilot-gates");
    const fs::path content = dir / "content";
    fs::copy(LOOPLINE_CONTENT_DIR, content, fs::copy_options::recursive);
    // Mega ramp 1 with its first gate moved back under the jump, where the car flies high over it.
    const fs::path level = content / "levels/megaramp/01.json";
    std::string text = readAll(level);
    const std::regex gate(R"(\{"type": "checkpoint", "position": \[0\.0, 0\.0, [0-9.]+\])");
    ASSERT_TRUE(std::regex_search(text, gate)) << text;
    text = std::regex_replace(text, gate, R"({"type": "checkpoint", "position": [0.0, 0.0, 170.0])",
                              std::regex_constants::format_first_only);
    writeFile(level, text);

    const auto r = runProgram({"--headless", "--content-dir", content.string(), "--data-dir",
                               (dir / "data").string(), "--autoplay", "megaramp", "1"});
    // The game took the finish; the run does not count.
    EXPECT_NE(r.output.find("finish reached"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level-complete screen"), std::string::npos) << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("missed the gate checkpoint2 (gate 1 of 2), before passing checkpoint6"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("1 of 2 checkpoint(s)"), std::string::npos) << r.output;

    // A mega-ramp run rolls during the countdown; its time is still counted from the countdown's
    // end, the same as the trial clock's.
    const double driven = numberAfter(r.output, "result: finished;");
    const double trial = numberAfter(r.output, "trial: megaramp 1 vehicle 0");
    ASSERT_GT(driven, 0.0) << r.output;
    ASSERT_GT(trial, 0.0) << r.output;
    EXPECT_NEAR(driven, trial, 0.05) << r.output;
}

}  // namespace
}  // namespace ll::test
