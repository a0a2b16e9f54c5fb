// The ghost: the best run's vehicle, on the run's clock. Re-driving the best run itself must put
// the player's vehicle and the ghost in the same place at every frame; a ghost that is missing,
// damaged, outdated or switched off leaves the run without one, and the run goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/ReplayDriver.hpp"
#include "app/ReplayRig.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/trial/RecordStore.hpp"
#include "game/trial/TrialGhost.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

TrialGhost* ghostOf(Runtime& rt) {
    return rt.findFirst<TrialGhost>();
}

TEST(TrialGhost, DrivesWhereTheBestRunDroveAtTheSameClock) {
    for (const auto& [mode, level] :
         std::vector<std::pair<std::string, int>>{{"ladder", 1}, {"megaramp", 1}}) {
        SCOPED_TRACE(mode);
        const fs::path dir = test::freshDir("ghost-" + mode);
        const Replay best = test::loadReplay(test::recordBest(mode, level, dir));
        // Every step of the clock up to the finish has its pose.
        ASSERT_EQ(best.poses.size(), best.millis / TimeTrialScript::kStepMillis / Replay::kPoseEvery + 1);

        Runtime rt;
        test::setUpForReplay(rt);
        ASSERT_TRUE(rt.service<RecordStore>().open(dir, rt.log()));
        ReplayDriver driver;
        ASSERT_EQ(driver.begin(rt, best), "");
        float worstOnPose = 0, worstBetween = 0, travelled = 0;
        int compared = 0, onPoses = 0;
        glm::vec3 last{0.0f};
        while (driver.step()) {
            TrialGhost* g = ghostOf(rt);
            const TimeTrialScript* trial = driver.trial();
            Object* car = VehicleManagerScript::SelectedVehhicle.get();
            ASSERT_TRUE(g && trial && car);
            // Before the clock runs the ghost waits at the start, while the car may still settle.
            if (!g->shown || trial->steps == 0) continue;
            const glm::vec3 at = g->model->position();
            if (compared++ > 0) travelled += glm::distance(at, last);
            last = at;
            // Frames that fall on a pose of the file: the car is drawn at that very step.
            const double drawnStep = trial->steps - 1 + rt.physicsBacklog() / GameTime::kPhysicsStep;
            const bool onPose = std::abs(drawnStep - std::round(drawnStep)) < 1e-4 &&
                                std::llround(drawnStep) % Replay::kPoseEvery == 0;
            const float off = glm::distance(at, car->position());
            float& worst = onPose ? worstOnPose : worstBetween;
            worst = std::max(worst, off);
            if (onPose) {
                ++onPoses;
                // Same heading and tilt too, to the file's rounding.
                EXPECT_GT(std::abs(glm::dot(g->model->rotation(), car->rotation())), 0.9999f) << trial->steps;
            }
        }
        double seconds = 0;
        // Driving with a ghost is the same run: it still finishes at the recorded time.
        EXPECT_EQ(driver.verdict(seconds), "");
        EXPECT_GT(compared, 100);
        EXPECT_GT(onPoses, 10);
        EXPECT_GT(travelled, 50.0f);
        EXPECT_LT(worstOnPose, 0.002f);  // millimetres in the file
        EXPECT_LT(worstBetween, 0.15f);  // between two poses the ghost takes the straight way
        EXPECT_EQ(ghostOf(rt)->ghostMillis, static_cast<int>(best.millis));
    }
}

TEST(TrialGhost, ABadOrSwitchedOffGhostLeavesTheRunWithout) {
    const fs::path dir = test::freshDir("ghost-faults");
    const fs::path file = test::recordBest("ladder", 1, dir);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const Replay best = test::loadReplay(file);
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    };
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x04;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    Replay slower = best;
    slower.millis += 20;  // a run the records do not hold as the best
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int ghostSetting;
        bool shown;
        std::string why;
        bool logsError;
    };
    const std::vector<Case> cases = {
        {"the best run", good, -1, true, "", false},
        {"switched off", good, 0, false, "switched off", false},
        {"one byte changed", flipped, -1, false, "damaged", true},
        {"cut short", cut, -1, false, "truncated", true},
        {"not the record's run", slower.encode(), -1, false, "not the best", false},
        {"no file", {}, -1, false, "cannot read", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty())
            fs::remove(file);
        else
            write(c.bytes);
        Runtime rt;
        test::setUpForReplay(rt);
        ASSERT_TRUE(rt.service<RecordStore>().open(dir, rt.log()));
        if (c.ghostSetting >= 0) rt.prefs().setInt("Ghost", c.ghostSetting);
        ReplayDriver driver;
        ASSERT_EQ(driver.begin(rt, best), "");
        for (int i = 0; i < 30 && driver.step(); ++i) {
        }
        TrialGhost* g = ghostOf(rt);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->shown, c.shown);
        EXPECT_NE(g->why.find(c.why), std::string::npos) << g->why;
        EXPECT_EQ(rt.findObject("Ghost") != nullptr, c.shown);
        bool error = false;
        for (const auto& line : rt.log().lines())
            if (line.level == LogLevel::Error && line.text.find("TrialGhost") != std::string::npos)
                error = true;
        EXPECT_EQ(error, c.logsError);
        // The run goes on to the finish, ghost or none.
        while (driver.step()) {
        }
        double seconds = 0;
        EXPECT_EQ(driver.verdict(seconds), "");
    }
}

}  // namespace
}  // namespace ll
