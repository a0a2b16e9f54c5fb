#pragma once
// A recorded autopilot run and a runtime set up to drive it again in this process, as the
// program's replay check sets one up (the saved progress in memory).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/GameSetup.hpp"
#include "app/ProgramRun.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Settings.hpp"
#include "game/trial/Replay.hpp"
#include "game/trial/TimeTrialScript.hpp"

namespace ll::test {

// Plays the level with the autopilot on `dir` and returns the path of the best run it saved.
inline std::filesystem::path recordBest(const std::string& mode, int level,
                                        const std::filesystem::path& dir) {
    auto r =
        runProgram({"--headless", "--data-dir", dir.string(), "--autoplay", mode, std::to_string(level)});
    EXPECT_EQ(r.status, 0) << r.output;
    return dir / "replays" / TimeTrialScript::bestFileName(mode, level, 0);
}

inline void setUpForReplay(Runtime& rt) {
    std::string err;
    ASSERT_TRUE(rt.settings().load(rt.contentDir / "settings.json", err)) << err;
    rt.device().applicationId = rt.settings().text("/app/applicationId");
    Options opt;
    opt.autoplayMode = "replay";
    ASSERT_EQ(GameSetup::install(rt, opt), "");
}

inline Replay loadReplay(const std::filesystem::path& file) {
    Replay r;
    std::string why;
    EXPECT_EQ(Replay::load(file, r, why), Replay::Read::Ok) << why;
    return r;
}

}  // namespace ll::test
