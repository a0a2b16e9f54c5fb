// Paint on curved pieces: the painted top lies just over the surface along its normal on a flat
// run, a mega ramp's drop and all round a loop; the kerbs alternate red and white along the whole
// length; every mega ramp and loop of the shipped levels is painted, and paint never collides;
// every other driven piece is painted too (half-pipe walls, hazard edges on beams, bridges and
// narrow roads, the edges of a jump's gap); a nitro strip lies solid under the tyre marks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Log.hpp"
#include "game/effects/SkidMarks.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/TrackMarkings.hpp"
#include "physics/Collider.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// The two vectors run in parallel, one normal for each centre point. The normals must have unit
// length, because the tests use dot products with them as distances.
struct Path {
    const char* name;
    std::vector<glm::vec3> centre, normal;
};

// Three shapes of rising difficulty: level ground, a slope whose steepness keeps changing, and a
// loop where the road's up direction turns right over.
std::vector<Path> paths() {
    std::vector<Path> out;
    Path flat{"flat", {}, {}};
    for (int i = 0; i <= 10; ++i)
        flat.centre.push_back({0, 0, 3.0f * static_cast<float>(i)}), flat.normal.push_back({0, 1, 0});
    out.push_back(flat);
    Path drop{"drop", {}, {}};
    for (int i = 0; i <= 20; ++i) {
        const float s = static_cast<float>(i) / 20.0f;
        // Half a cosine wave, level at both ends: height 10 at s = 0, 5 at s = 0.5 and 0 at s = 1.
        drop.centre.push_back({0, 10.0f * 0.5f * (1.0f + std::cos(3.14159265f * s)), 30.0f * s});
        // The derivative of the height by z, with the division by 30 coming from z = 30 s. Halfway
        // down it is about -0.52, so the normal is (0, 1, 0.52) before scaling, at right angles to
        // the direction of travel (0, -0.52, 1).
        const float slope = -10.0f * 0.5f * 3.14159265f * std::sin(3.14159265f * s) / 30.0f;
        drop.normal.push_back(glm::normalize(glm::vec3(0, 1, -slope)));
    }
    out.push_back(drop);
    Path loop{"loop", {}, {}};
    MeshBuilder::loopPath(8.0f, 14.0f, 64, loop.centre, loop.normal);
    out.push_back(loop);
    return out;
}

TEST(TrackMarkings, ThePaintedTopLiesJustOverTheSurfaceAndKerbsAlternate) {
    for (const Path& p : paths()) {
        SCOPED_TRACE(p.name);
        const float width = 6.0f;
        auto top = TrackMarkings::strip(p.centre, p.normal, 0, p.centre.size() - 1, width, 8.0f);
        // One left and one right vertex for each path point, which is why i / 2 below finds the
        // point a vertex belongs to.
        ASSERT_EQ(top->positions.size(), 2 * p.centre.size());
        for (size_t i = 0; i < top->positions.size(); ++i) {
            const size_t k = i / 2;
            const glm::vec3 off = top->positions[i] - p.centre[k];
            // The offset is split into a part along the normal, the 3 cm lift, and the rest, which
            // must be half the width. Measuring against the normal instead of y keeps the check
            // valid on the walls and the ceiling of the loop.
            EXPECT_NEAR(glm::dot(off, p.normal[k]), 0.03f, 1e-3f) << "vertex " << i;
            EXPECT_NEAR(glm::length(off - p.normal[k] * glm::dot(off, p.normal[k])), width * 0.5f, 1e-3f);
            // A dot product of 0.999 allows the normals to differ by about 2.6 degrees.
            EXPECT_GT(glm::dot(top->normals[i], p.normal[k]), 0.999f);
        }
        // Each triangle faces the way the road does.
        for (size_t t = 0; t + 2 < top->indices.size(); t += 3) {
            const glm::vec3 a = top->positions[top->indices[t]], b = top->positions[top->indices[t + 1]],
                            c = top->positions[top->indices[t + 2]];
            // The cross product gives the side the winding faces, so a triangle with two corners
            // swapped comes out negative even when its stored normals are right.
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), top->normals[top->indices[t]]), 0.0f)
                << "triangle " << t / 3;
        }
        // Only the last argument differs between the calls: each returns the blocks of one colour,
        // and together they make up the whole kerb.
        auto red = TrackMarkings::kerbs(p.centre, p.normal, width, false);
        auto white = TrackMarkings::kerbs(p.centre, p.normal, width, true);
        // Two blocks (both edges) of 24 corners each per 2 m, split between the colours.
        float length = 0.0f;
        for (size_t i = 1; i < p.centre.size(); ++i) length += glm::distance(p.centre[i], p.centre[i - 1]);
        // The cast rounds down, so a leftover shorter than 2 m gets no block. The flat path is 30
        // long and gives 15.
        const size_t blocks = static_cast<size_t>(length / 2.0f);
        EXPECT_EQ((red->positions.size() + white->positions.size()) / 48, blocks);
        const size_t r = red->positions.size(), w = white->positions.size();
        // The sequence starts with red, so an odd number of blocks leaves red one ahead: 15 make 8
        // red and 7 white, or 384 and 336 vertices. Adding 48 to white, instead of subtracting,
        // avoids wrapping round in unsigned arithmetic.
        EXPECT_TRUE(r == w || r == w + 48) << r << " red, " << w << " white";
    }
}

TEST(TrackMarkings, EveryMegaRampAndLoopOfTheShippedLevelsIsPaintedAndThePaintNeverCollides) {
    int ramps = 0, loops = 0;
    for (const char* folder : {"ladder", "megaramp"})
        for (auto& e : fs::directory_iterator(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / folder)) {
            if (e.path().extension() != ".json") continue;
            SCOPED_TRACE(e.path().string());
            Runtime rt;
            rt.log().setEchoLevel(LogLevel::Off);
            LevelData d;
            std::string error;
            ASSERT_TRUE(LevelLoader::read(e.path(), e.path().filename().string(), d, error)) << error;
            Object* root = LevelLoader::build(rt, d, error);
            ASSERT_NE(root, nullptr) << error;
            for (size_t i = 0; i < d.pieces.size(); ++i) {
                const std::string type = d.pieces[i]["type"];
                if (type != "megaramp" && type != "loop") continue;
                // A piece without a name is looked up by its type and its index among all pieces,
                // so an unnamed loop in fourth place is "loop3". The loader has to name its
                // objects the same way for the lookup to work.
                const std::string name = d.pieces[i].contains("name") ? d.pieces[i]["name"].get<std::string>()
                                                                      : type + std::to_string(i);
                Object* piece = root->findChild(name);
                ASSERT_NE(piece, nullptr);
                (type == "loop" ? loops : ramps)++;
                // A loop must have its painted top; a mega ramp needs the chevrons and both kerb
                // colours as well.
                std::vector<const char*> want = {"RoadTop"};
                if (type == "megaramp") want.insert(want.end(), {"Chevrons", "KerbRed", "KerbWhite"});
                for (const char* name : want) {
                    Object* paint = piece->findChild(name);
                    ASSERT_NE(paint, nullptr) << type << " " << i << " has no " << name;
                    auto* r = paint->getComponent<MeshRenderer>();
                    ASSERT_NE(r, nullptr);
                    EXPECT_GT(r->mesh->positions.size(), 0u);
                    // A collider here would give the wheels a second surface just above the real
                    // road.
                    EXPECT_EQ(paint->getComponent<Collider>(), nullptr);
                }
            }
        }
    // Totals over all the levels scanned. Without them the test would pass if no level held such a
    // piece.
    EXPECT_GT(ramps, 0);
    EXPECT_GT(loops, 0);
}

// Wraps a JSON array of pieces in the smallest level these tests need, then parses and builds it
// in the caller's runtime. It uses EXPECT because ASSERT cannot be used in a function that returns
// a value, so callers must check the result for null themselves.
Object* buildLevel(Runtime& rt, const std::string& pieces) {
    const std::string text = R"({"reward": 1, "timeLimit": 0, "start": {"position": [0, 0, -10]},
        "spawn": {"position": [0, 1, -10]}, "pieces": )" +
                             pieces + "}";
    LevelData d;
    std::string error;
    EXPECT_TRUE(LevelLoader::parse(text, "paint.json", d, error)) << error;
    Object* root = LevelLoader::build(rt, d, error);
    EXPECT_NE(root, nullptr) << error;
    return root;
}

TEST(TrackMarkings, EveryDrivenPieceIsPaintedAndNoPaintCollides) {
    struct Case {
        const char* piece;
        std::vector<const char*> parts;  // under the piece (a bridge's under its span)
    };
    // Each list names parts that must be there; further paint does not fail the test. The two
    // curves show that width decides the edges: 10 wide gets kerbs, 2.5 wide gets hazard edges.
    const std::vector<Case> cases = {
        {R"({"type": "halfpipe", "width": 10, "length": 30, "radius": 6})",
         {"RoadTop", "WallChevrons", "Hazard"}},
        {R"({"type": "halfpipe", "width": 8, "length": 30, "side": "left"})",
         {"RoadTop", "WallChevrons", "Hazard"}},
        {R"({"type": "beam", "width": 2, "length": 20})", {"Hazard"}},
        {R"({"type": "bridge", "size": [8, 0.6, 20], "mover": {"class": "Rotate", "angle": "x"}})",
         {"RoadTop", "Hazard"}},
        {R"({"type": "jump", "width": 10, "height": 2, "length": 10, "gap": 8})", {"GapEdges"}},
        {R"({"type": "ramp", "width": 8, "length": 10, "height": 2})", {"GapEdges"}},
        {R"({"type": "curve", "radius": 30, "angle": 90, "width": 10, "bank": 5})",
         {"RoadTop", "KerbRed", "KerbWhite"}},
        {R"({"type": "curve", "radius": 30, "angle": 45, "width": 2.5})", {"Hazard"}},
        {R"({"type": "spiral", "radius": 20, "angle": 400, "rise": 14, "width": 10})",
         {"RoadTop", "KerbRed"}},
        {R"({"type": "slope", "length": 30, "rise": 4, "width": 10})", {"RoadTop", "KerbWhite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        Runtime rt;
        rt.log().setEchoLevel(LogLevel::Off);
        // The finish goes after the piece under test, which therefore stays child 0, and stands
        // 500 away to keep clear of it.
        Object* root =
            buildLevel(rt, std::string("[") + c.piece + R"(, {"type": "finish", "position": [0, 0, 500]}])");
        ASSERT_NE(root, nullptr);
        Object* piece = root->child(0);
        if (Object* span = piece->findChild("Span")) piece = span;
        for (const char* name : c.parts) {
            Object* paint = piece->findChild(name);
            ASSERT_NE(paint, nullptr) << "no " << name;
            auto* r = paint->getComponent<MeshRenderer>();
            ASSERT_NE(r, nullptr);
            EXPECT_GT(r->mesh->indices.size(), 0u) << name;
            EXPECT_EQ(paint->getComponent<Collider>(), nullptr) << name;
            EXPECT_FALSE(r->castShadows);
        }
    }
}

// The walls' paint lies 3 cm over the curved walls, all the way up to their lip, facing the
// way the wall does.
TEST(TrackMarkings, AHalfPipesWallPaintFollowsItsCurve) {
    // These repeat the numbers in the JSON below and must change together with them, as must the
    // wall angle of 80 used in the last check.
    const float width = 10.0f, radius = 6.0f, length = 30.0f;
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Object* root =
        buildLevel(rt, R"([{"type": "halfpipe", "width": 10, "length": 30, "radius": 6, "wall": 80},
                                      {"type": "finish", "position": [0, 0, 500]}])");
    ASSERT_NE(root, nullptr);
    // Taken over both meshes, so it is enough for one of them to reach the lip.
    float highest = 0.0f;
    for (const char* name : {"WallChevrons", "Hazard"}) {
        SCOPED_TRACE(name);
        const Mesh& m = *root->child(0)->findChild(name)->getComponent<MeshRenderer>()->mesh;
        ASSERT_GT(m.positions.size(), 0u);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            const glm::vec3 p = m.positions[i];
            // Each wall bends round a line along the pipe at the floor's edge, `radius` up.
            const glm::vec3 axis{p.x < 0 ? -width * 0.5f : width * 0.5f, radius, p.z};
            // The axis lies on the open side of the wall, so paint lifted 3 cm off the surface is
            // nearer to it: 5.97 instead of 6. The tolerance of 2 cm is smaller than the lift, so
            // paint lying on the wall itself would fail.
            EXPECT_NEAR(glm::distance(p, axis), radius - 0.03f, 0.02f) << "vertex " << i;
            // The piece has no position and starts at z = 0. The millimetre of slack is for
            // rounding.
            EXPECT_GE(p.z, -1e-3f);
            EXPECT_LE(p.z, length + 1e-3f);
            // The wall faces its axis, so the normals must point there to within about 8 degrees.
            EXPECT_GT(glm::dot(m.normals[i], glm::normalize(axis - p)), 0.99f);
            highest = std::max(highest, p.y);
        }
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                            c = m.positions[m.indices[t + 2]];
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m.normals[m.indices[t]]), 0.0f)
                << "triangle " << t / 3;
        }
    }
    // Rising through 80 degrees of a circle of radius 6 gives 6 * (1 - 0.174), about 4.96. The
    // paint's own lift moves that by only about 5 mm, well inside the tolerance.
    EXPECT_NEAR(highest, radius * (1.0f - std::cos(glm::radians(80.0f))), 0.05f);
}

// See-through, the strip would be drawn over the marks that lie on it; solid and under them,
// the marks show.
TEST(TrackMarkings, ANitroStripLiesSolidUnderTheTyreMarks) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Object* root = buildLevel(rt, R"([{"type": "road", "size": [10, 1, 40]},
                                      {"type": "nos", "position": [0, 0, 5], "size": [8, 2, 6]},
                                      {"type": "finish", "position": [0, 0, 500]}])");
    ASSERT_NE(root, nullptr);
    // Children follow the order of the pieces, so the road is child 0 and the nitro strip child 1.
    auto* strip = root->child(1)->getComponent<MeshRenderer>();
    ASSERT_NE(strip, nullptr);
    EXPECT_GE(strip->color.a, 0.999f);
    // Starting below zero means a mesh with no vertices fails the lower bound at the end.
    float top = -1.0f;
    for (const glm::vec3& p : strip->mesh->positions) top = std::max(top, p.y);
    // The strip has to fit between two layers: above the road's paint at 0.03 and at least 2 mm
    // below the height of the tyre marks. Changing either lift means checking this gap again.
    EXPECT_LT(top, SkidMarks::kLift - 0.002f);
    EXPECT_GT(top, 0.03f);  // and over the road's painted top
}

}  // namespace
}  // namespace ll
