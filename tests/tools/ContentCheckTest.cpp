// What a program can check of the shipped levels: each loads, has a finish the track from the
// start reaches after its checkpoints, keeps its obstacles off the start point, and pays and times sensibly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/TrackRoute.hpp"
#include "game/trial/Medals.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

struct LevelFile {
    std::string shown;
    bool free;
};

std::vector<LevelFile> shippedLevels() {
    std::vector<LevelFile> out;
    for (int n = 1; n <= 20; ++n)
        out.push_back({"ladder/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".json", false});
    for (int n = 1; n <= 10; ++n)
        out.push_back({"megaramp/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".json", false});
    out.push_back({"free.json", true});
    return out;
}

glm::vec3 pos(const nlohmann::json& p) {
    if (!p.contains("position")) return glm::vec3(0.0f);
    return {p["position"][0].get<float>(), p["position"][1].get<float>(), p["position"][2].get<float>()};
}

TEST(ContentCheck, EveryLevelFileLoadsAndCanBeFinished) {
    for (const LevelFile& f : shippedLevels()) {
        SCOPED_TRACE(f.shown);
        LevelData d;
        std::string error;
        ASSERT_TRUE(LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / f.shown, f.shown, d, error))
            << error;
        if (!f.free) {
            EXPECT_GT(d.reward, 0);
            EXPECT_GT(d.timeLimit, 0.0f);
        }
        int finishes = 0;
        for (const auto& p : d.pieces) finishes += p["type"] == "finish";
        ASSERT_EQ(finishes, 1);
        // The way from the start, piece to piece at whatever heading, reaches the finish gate and
        // passes every checkpoint before it (free mode's gates may stand off the way, to explore).
        const TrackRoute path = TrackRoute::build(d);
        const float finishS = path.finishS();
        ASSERT_GT(finishS, 0.0f) << "the track from the start does not reach the finish";
        for (const TrackRoute::Gate& g : path.gates()) {
            if (g.finish || f.free) continue;
            EXPECT_GE(g.s, 0.0f) << "checkpoint " << g.piece << " stands off the track";
            EXPECT_LT(g.s, finishS) << "checkpoint " << g.piece << " comes after the finish";
        }
        EXPECT_GT(d.spawnPosition.y, d.startPosition.y);
        for (const auto& p : d.pieces) {
            const std::string type = p["type"];
            const glm::vec3 at = pos(p);
            if (type == "hurdle" || type == "mirror" || type == "nos" || type == "loop" ||
                type == "checkpoint") {
                EXPECT_GT(
                    glm::length(glm::vec2(at.x, at.z) - glm::vec2(d.startPosition.x, d.startPosition.z)),
                    10.0f)
                    << type << " stands on the start point";
            }
            // Nothing of the run lies past the finish gate, where no player goes.
            if (type == "hurdle" || type == "checkpoint" || type == "mirror" || type == "loop") {
                const int i = path.nearest(at);
                ASSERT_GE(i, 0);
                EXPECT_LT(path.points()[static_cast<size_t>(i)].s, finishS) << type << " past the finish";
            }
        }
    }
}

// Higher levels of a ladder pay more, so the garage opens up as the player climbs.
TEST(ContentCheck, RewardsRiseAlongEachLadder) {
    for (const auto& [folder, count] : {std::pair<std::string, int>{"ladder", 20}, {"megaramp", 10}}) {
        int last = 0;
        for (int n = 1; n <= count; ++n) {
            const std::string shown = folder + "/" + (n < 10 ? "0" : "") + std::to_string(n) + ".json";
            LevelData d;
            std::string error;
            ASSERT_TRUE(LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / shown, shown, d, error))
                << error;
            EXPECT_GT(d.reward, last) << shown;
            last = d.reward;
        }
    }
}

}  // namespace
}  // namespace ll

namespace ll {
namespace {

// The medal times are driven on a track: a level whose pieces changed after its times were
// written needs them driven again (tools/medals.py).
TEST(ContentCheck, EveryLevelCarriesMedalTimesOfItsOwnTrack) {
    for (const LevelFile& f : shippedLevels()) {
        SCOPED_TRACE(f.shown);
        LevelData d;
        std::string error;
        ASSERT_TRUE(LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / f.shown, f.shown, d, error))
            << error;
        ASSERT_GT(d.authorTime, 0.0f) << f.shown << " has no medal times; run tools/medals.py";
        EXPECT_EQ(d.medalTrack, d.trackChecksum)
            << f.shown << ": the medal times belong to another version of the track; run tools/medals.py";
        const Medals m = Medals::fromAuthor(d.authorTime);
        EXPECT_FLOAT_EQ(d.goldTime, m.gold);
        EXPECT_FLOAT_EQ(d.silverTime, m.silver);
        EXPECT_FLOAT_EQ(d.bronzeTime, m.bronze);
    }
}

TEST(ContentCheck, TheTrackChecksumSeesEveryByteButTheMedalLine) {
    const std::string level = "{\n  \"name\": \"A\",\n  \"pieces\": []\n}\n";
    const std::string withMedals =
        "{\n  \"medals\": {\"author\": 1, \"gold\": 2, \"silver\": 3, \"bronze\": 4, \"track\": \"x\"},\n"
        "  \"name\": \"A\",\n  \"pieces\": []\n}\n";
    EXPECT_EQ(LevelLoader::trackChecksumOf(level), LevelLoader::trackChecksumOf(withMedals));
    EXPECT_NE(LevelLoader::trackChecksumOf(level),
              LevelLoader::trackChecksumOf("{\n  \"name\": \"B\",\n  \"pieces\": []\n}\n"));
    EXPECT_NE(LevelLoader::trackChecksumOf(level),
              LevelLoader::trackChecksumOf("{\n  \"name\": \"A\",\n  \"pieces\": [] \n}\n"));
}

}  // namespace
}  // namespace ll
