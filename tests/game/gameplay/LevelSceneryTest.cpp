// The world around each shipped level: nothing drawn stands on the track or in a landing, the
// ground lies below where a fall ends the run, and themes change along the ladders.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelScenery.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// Paths come back relative to content/levels. The free level is added by name because it lies
// outside the two folders that are scanned, and a level in any other folder would not be picked
// up.
std::vector<std::string> shippedLevels() {
    std::vector<std::string> out;
    for (const char* folder : {"ladder", "megaramp"})
        for (auto& e : fs::directory_iterator(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / folder))
            if (e.path().extension() == ".json")
                out.push_back(std::string(folder) + "/" + e.path().filename().string());
    out.push_back("free.json");
    // Directory iteration has no fixed order, so sorting makes the levels run, and fail, in the
    // same order each time.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(LevelScenery, StandsClearOfEveryTrackAndItsLandingsAndBelowTheFall) {
    for (const std::string& file : shippedLevels()) {
        SCOPED_TRACE(file);
        Runtime rt;
        LevelData d;
        std::string error;
        ASSERT_TRUE(
            LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / file, "levels/" + file, d, error))
            << error;
        Object* root = LevelLoader::build(rt, d, error);
        ASSERT_NE(root, nullptr) << error;
        const auto track = LevelScenery::footprints(d.pieces);
        // An empty list would let the footprint check on each scenery point below pass without
        // testing anything.
        ASSERT_FALSE(track.empty());
        // The track as drawn, from the pieces alone (one child each, before the world's own).
        const LevelScenery::TopView drawn(*root, d.pieces);
        // Both counters count mesh vertices, not objects, and start again for each level. They
        // prove at the end that the checks in the loop really ran.
        size_t scenery = 0, stilts = 0;
        bool land = false;
        float groundY = 0.0f;
        // A pass of its own, because the stilt check needs the land's height and a stilt may come
        // before the land among the children.
        for (auto& child : root->children())
            if (child->name == "Land") land = true, groundY = child->localPosition().y;
        for (auto& child : root->children()) {
            const std::string& name = child->name;
            if (name == "Land") {
                EXPECT_LT(child->localPosition().y, d.fallHeight);
                continue;
            }
            // A match at position 0 is a prefix test, so names with something after the word count
            // too. Children that are neither stilts nor scenery, such as the track pieces, are
            // skipped.
            const bool isStilts = name.rfind("Stilts", 0) == 0;
            if (name.rfind("Scenery", 0) != 0 && !isStilts) continue;
            auto* r = child->getComponent<MeshRenderer>();
            ASSERT_NE(r, nullptr);
            // Vertices are compared with the track without applying the child's transform, which
            // relies on these meshes being laid out in the level's own coordinates.
            for (const glm::vec3& p : r->mesh->positions) {
                if (isStilts) {
                    // A support reaches down to the land, never through a road below its own.
                    ++stilts;
                    // The 2.5 margin keeps the road being held up out of the search. For a vertex
                    // at height 10 over land at -20, a road at 3 fails, since it is under 7.5 and
                    // above the land.
                    ASSERT_LE(drawn.highestBelow({p.x, p.z}, 0.0f, p.y - 2.5f, -1), groundY)
                        << "a stilt over the track at " << p.x << ", " << p.y << ", " << p.z;
                    continue;
                }
                ++scenery;
                // Two checks, because neither covers the other: this one uses the track as drawn,
                // while the footprints also take in the empty stretch where a jump lands.
                ASSERT_FALSE(drawn.touches({p.x, p.z}, 0.5f))
                    << "a scenery point on the track at " << p.x << ", " << p.y << ", " << p.z;
                for (const auto& f : track)
                    ASSERT_GT(f.distance({p.x, p.z}), 0.5f) << "a scenery point at " << p.x << ", " << p.z;
            }
        }
        EXPECT_GT(stilts, 0u) << "nothing holds the track up";
        EXPECT_GT(scenery, 0u) << "no scenery at all";
        EXPECT_TRUE(land) << "no ground under the level";
    }
}

// Heading 90 turns the run from +z to +x. With a ramp 15 long, x = 100 is 85 past the lip, and the
// point at z = 30 is far outside the half width of 5.
TEST(LevelScenery, FootprintCoversTheLandingAfterARamp) {
    const nlohmann::json pieces = nlohmann::json::parse(
        R"([{"type": "ramp", "position": [0, 0, 0], "heading": 90, "width": 10, "length": 15, "height": 4}])");
    const auto f = LevelScenery::footprints(pieces);
    auto covered = [&](glm::vec2 p) {
        // Distance is exactly zero inside a footprint, so comparing floats for equality is sound
        // here.
        for (const auto& x : f)
            if (x.distance(p) == 0.0f) return true;
        return false;
    };
    // Turned to face +x: the ramp and 100 m past its lip are covered, the side and behind are not.
    EXPECT_TRUE(covered({7, 0}));
    EXPECT_TRUE(covered({100, 0}));
    EXPECT_FALSE(covered({-20, 0}));
    EXPECT_FALSE(covered({50, 30}));
}

// A set drops repeats, so its size is the number of different themes. That says nothing about
// their order, hence the separate check that the first and last ladder levels differ.
TEST(LevelScenery, ThemesChangeAlongEachLadder) {
    std::set<LevelScenery::Theme> ladder, mega;
    for (int n = 1; n <= 20; ++n)
        ladder.insert(LevelScenery::themeFor("levels/ladder/" + std::string(n < 10 ? "0" : "") +
                                             std::to_string(n) + ".json"));
    for (int n = 1; n <= 10; ++n)
        mega.insert(LevelScenery::themeFor("levels/megaramp/" + std::string(n < 10 ? "0" : "") +
                                           std::to_string(n) + ".json"));
    EXPECT_EQ(ladder.size(), 4u);
    EXPECT_EQ(mega.size(), 4u);
    EXPECT_NE(LevelScenery::themeFor("levels/ladder/01.json"),
              LevelScenery::themeFor("levels/ladder/20.json"));
}

}  // namespace
}  // namespace ll
