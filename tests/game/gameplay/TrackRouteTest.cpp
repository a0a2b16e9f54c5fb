// The way a driver follows through small levels: bends of turned slabs, a gap to jump, a loop at a
// heading, a mega ramp started part way down, and gates on and off the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/TrackRoute.hpp"

namespace ll {
namespace {

// Wraps a comma-separated list of piece objects into a whole level text. The same pose serves as
// both start and spawn, so a case sets one pose and the two cannot drift apart. The pieces go in
// without their outer brackets, and by default the way begins at the origin along +Z.
std::string level(const std::string& pieces,
                  const std::string& start = R"({"position": [0, 0, 0], "heading": 0})") {
    return R"({"name": "t", "reward": 1, "timeLimit": 60, "start": )" + start + R"(, "spawn": )" + start +
           R"(, "pieces": [)" + pieces + "]}";
}

// One level and what its way must look like at the finish. The numbers in the level text and the
// expected pose are worked out by hand together, so moving a piece means moving the expectation
// too.
struct Case {
    const char* what;
    std::string text;
    glm::vec3 finish;     // where the way should pass the finish
    float finishHeading;  // degrees, as the way runs there
    bool gap;             // the way crosses open air
    // Loops the way must report, compared exactly.
    int loops;
};

TEST(TrackRoute, FollowsThePiecesToTheFinish) {
    // Height 30 equals the mega ramp's own height, so the start lies up on the ramp and not at its
    // foot.
    const std::string spawnHigh = R"({"position": [0, 30, 6], "heading": 0})";
    // Headings turn from +Z towards +X, so 90 runs along +X and -45 between +Z and -X. In the
    // kicker case distances run along the diagonal: the road ends at 40 (centre 20, half of 40),
    // the platform begins at 50 (centre 80, half of 60), and the stretch between is the open air
    // that sets gap.
    const Case cases[] = {
        {"a bend of turned slabs to the right",
         level(R"({"type": "road", "position": [0, 0, 20], "size": [12, 1, 60]},
                  {"type": "road", "position": [1.34, 0, 55.0], "size": [12, 1, 14.17], "heading": 15},
                  {"type": "road", "position": [6.34, 0, 63.66], "size": [12, 1, 14.17], "heading": 45},
                  {"type": "road", "position": [15.0, 0, 68.66], "size": [12, 1, 14.17], "heading": 75},
                  {"type": "road", "position": [50, 0, 70], "size": [12, 1, 60], "heading": 90},
                  {"type": "finish", "position": [60, 0, 70], "heading": 90})"),
         {60, 0, 70},
         90,
         false,
         0},
        {"a kicker, a gap and a landing, turned to the left",
         level(R"({"type": "road", "position": [-14.14, 0, 14.14], "size": [12, 1, 40], "heading": -45},
                  {"type": "ramp", "position": [-21.21, 0, 21.21], "width": 10, "length": 10, "height": 2, "heading": -45},
                  {"type": "platform", "position": [-56.57, 0, 56.57], "size": [14, 1, 60], "heading": -45},
                  {"type": "finish", "position": [-70.71, 0, 70.71], "heading": -45})",
               R"({"position": [0, 0, 0], "heading": -45})"),
         {-70.71f, 0, 70.71f},
         -45,
         true,
         0},
        {"a loop entered heading +X leaves moved to its right, on the same heading",
         level(R"({"type": "road", "position": [20, 0, 0], "size": [12, 1, 40], "heading": 90},
                  {"type": "loop", "position": [40, 0, 0], "radius": 10, "width": 8, "offset": 12, "heading": 90},
                  {"type": "road", "position": [70, 0, -11.5], "size": [12, 1, 60], "heading": 90},
                  {"type": "finish", "position": [90, 0, -11.5], "heading": 90})",
               R"({"position": [5, 0, 0], "heading": 90})"),
         {90, 0, -11.5f},
         90,
         false,
         1},
        {"a mega ramp started on its top",
         level(
             R"({"type": "megaramp", "position": [0, 0, 0], "width": 12, "height": 30, "length": 60, "top": 14,
                   "bottom": 10, "kicker": 22, "kickerRadius": 24},
                  {"type": "platform", "position": [0, 0, 200], "size": [16, 1, 150]},
                  {"type": "finish", "position": [0, 0, 250]})",
             spawnHigh),
         {0, 0, 250},
         0,
         true,
         0},
    };
    for (const Case& c : cases) {
        // An ASSERT that fails in this loop leaves the whole test, so the cases after it do not
        // run; the trace tells which one stopped it.
        SCOPED_TRACE(c.what);
        LevelData d;
        std::string err;
        ASSERT_TRUE(LevelLoader::parse(c.text, "t.json", d, err)) << err;
        const TrackRoute path = TrackRoute::build(d);
        ASSERT_FALSE(path.empty());
        const float s = path.finishS();
        ASSERT_GT(s, 0.0f) << "never reaches the finish";
        const TrackRoute::Point at = path.at(s);
        EXPECT_NEAR(at.at.x, c.finish.x, 2.5f);
        EXPECT_NEAR(at.at.z, c.finish.z, 2.5f);
        // The way's heading is in radians and the table's in degrees. The remainder folds full
        // turns away: 315 against -45 differs by 360, which becomes 0.
        EXPECT_NEAR(std::remainder(glm::degrees(at.heading) - c.finishHeading, 360.0f), 0.0f, 5.0f);
        bool air = false;
        // A point with a negative piece index lies over no piece. Those past the finish are
        // ignored, so only air that must be crossed to get there counts.
        for (const TrackRoute::Point& p : path.points()) air = air || (p.piece < 0 && p.s < s);
        EXPECT_EQ(air, c.gap);
        EXPECT_EQ(static_cast<int>(path.loops().size()), c.loops);
    }
}

// A gate beside the way is not passed; one across it is, at its distance along.
TEST(TrackRoute, TellsTheGatesOnTheWayFromThoseBesideIt) {
    // The road runs straight along +Z from the origin, so a gate's distance along the way is
    // simply its z. The second checkpoint stands 30 to the side of a road that reaches only 6 from
    // its middle.
    LevelData d;
    std::string err;
    ASSERT_TRUE(LevelLoader::parse(level(R"({"type": "road", "position": [0, 0, 50], "size": [12, 1, 120]},
                                            {"type": "checkpoint", "position": [0, 0, 40]},
                                            {"type": "checkpoint", "position": [30, 0, 60]},
                                            {"type": "finish", "position": [0, 0, 100]})"),
                                   "t.json", d, err))
        << err;
    const TrackRoute path = TrackRoute::build(d);
    // The finish counts as a gate too, and a gate that is not passed keeps its slot, so the
    // indexes below follow the order of the pieces.
    ASSERT_EQ(path.gates().size(), 3u);
    EXPECT_NEAR(path.gates()[0].s, 40.0f, 1.5f);
    // A negative distance marks a gate the way does not pass.
    EXPECT_LT(path.gates()[1].s, 0.0f);
    EXPECT_NEAR(path.gates()[2].s, 100.0f, 1.5f);
    EXPECT_NEAR(path.finishS(), 100.0f, 1.5f);
}

bool sameBits(float a, float b) {
    // Comparing bytes is stricter than ==: 0 and -0 differ here, and no rounding slack is allowed.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Along every level's way: the position alone is the point's position, and a look at bends from a
// floor up changes nothing about those at or over it, only zeroes some that are under it.
TEST(TrackRoute, ShortcutsAnswerAsTheFullWorkDoes) {
    namespace fs = std::filesystem;
    // Totals over both ladders, every sampled distance and all three floors.
    int zeroed = 0, kept = 0;
    for (const char* ladder : {"ladder", "megaramp"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / ladder)) {
            LevelData d;
            std::string err;
            ASSERT_TRUE(LevelLoader::read(entry.path(), entry.path().filename().string(), d, err)) << err;
            const TrackRoute path = TrackRoute::build(d);
            // Sampling begins before the start and runs up to 3 past the end, so distances outside
            // the way are compared as well.
            for (float s = -3.0f; s < path.length() + 3.0f; s += 0.37f) {
                const glm::vec3 p = path.at(s).at, q = path.positionAt(s);
                ASSERT_TRUE(sameBits(p.x, q.x) && sameBits(p.y, q.y) && sameBits(p.z, q.z))
                    << entry.path() << " " << s;
                const float full = path.curvature(s);
                for (float floor : {0.002f, 0.004f, 0.006f}) {
                    const float quick = path.curvature(s, floor);
                    // A stretch whose full answer is already 0 lands here as kept, so zeroed
                    // counts only answers the floor really changed.
                    if (sameBits(quick, full)) {
                        ++kept;
                        continue;
                    }
                    ASSERT_EQ(quick, 0.0f) << entry.path() << " " << s;
                    // Zeroing is held to a tighter limit than the floor itself: with a floor of
                    // 0.004 the full bend must be under 0.00201.
                    ASSERT_LT(full, floor * 0.5f + 1e-5f) << entry.path() << " " << s;
                    ++zeroed;
                }
            }
        }
    }
    // Both answers occur, or the table would not look at the shortcut at all.
    EXPECT_GT(zeroed, 0);
    EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace ll
