// The pieces that chain: each laid between two roads at some heading, loaded through the level
// file checks, built as the game builds it and driven across by the starter car with a simple
// line-following driver. The joins must carry the car without a vertical jolt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mesh/MeshRenderer.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelScenery.hpp"
#include "game/gameplay/TrackPath.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

glm::vec3 forwardOf(float headingDeg) {
    const float h = glm::radians(headingDeg);
    return {std::sin(h), 0, std::cos(h)};
}
json vec(glm::vec3 v) {
    return json::array({v.x, v.y, v.z});
}
float wrap(float deg) {
    while (deg > 180.0f) deg -= 360.0f;
    while (deg <= -180.0f) deg += 360.0f;
    return deg;
}

// A point of the line the driver follows, and whether it steers there.
struct Waypoint {
    glm::vec3 at;
    bool steer = true;
};

// A level of a run-up road, the piece under test and a road after it, with the line to drive
// and the joins between the pieces.
struct Course {
    std::string text;
    std::vector<Waypoint> line;
    std::vector<glm::vec3> seams;  // level, flat joins where the wheels roll from piece to piece
    glm::vec3 start, end;          // on the run-up; the far end of the road after the piece
    size_t endIndex = 0;           // of `end` in the line
    float endHeading = 0;
    float lowest = 0;
};

void straight(std::vector<Waypoint>& line, glm::vec3 from, glm::vec3 to, bool steer = true) {
    const int n = std::max(1, static_cast<int>(glm::length(to - from)));
    for (int i = 0; i <= n; ++i) line.push_back({glm::mix(from, to, static_cast<float>(i) / n), steer});
}

// `roadStep` lifts the road after the piece, to show what a badly laid join does to the car.
Course course(json piece, glm::vec3 at, float heading, float roadStep = 0.0f) {
    Course c;
    const float runUp = 70.0f, after = 50.0f;
    const glm::vec3 fwd = forwardOf(heading);
    c.start = at;
    const glm::vec3 entry = at + fwd * runUp;
    piece["position"] = vec(entry);
    piece["heading"] = heading;
    TrackPath::Pose out;
    EXPECT_TRUE(TrackPath::exit(piece, out));
    out.heading = wrap(out.heading);
    const glm::vec3 ofwd = forwardOf(out.heading);
    const glm::vec3 lift{0, roadStep, 0};
    const float w = piece.contains("width") ? piece["width"].get<float>() : piece["size"][0].get<float>();
    json level = {{"reward", 10},
                  {"timeLimit", 0},
                  {"start", {{"position", vec(at)}, {"heading", heading}}},
                  {"spawn", {{"position", vec(at + glm::vec3(0, 1, 0))}, {"heading", heading}}},
                  {"pieces",
                   {{{"type", "road"},
                     {"position", vec(at + fwd * (runUp * 0.5f - 5.0f))},
                     {"heading", heading},
                     {"size", {std::max(w, 10.0f), 1, runUp + 10.0f}}},
                    piece,
                    {{"type", "road"},
                     {"position", vec(out.position + lift + ofwd * (after * 0.5f))},
                     {"heading", out.heading},
                     {"size", {std::max(w, 10.0f), 1, after}}},
                    {{"type", "finish"}, {"position", vec(out.position + lift + ofwd * (after - 5.0f))}}}}};
    c.text = level.dump();
    straight(c.line, at, entry);
    const std::string type = piece["type"];
    if (TrackPath::hasCentreLine(type)) {
        const TrackPath::Pose in = TrackPath::entry(piece);
        for (const auto& s : TrackPath::centreLine(piece))
            c.line.push_back({TrackPath::toLevel(in, s.centre)});
    } else if (type == "loop") {
        // Straight on into it: the loop carries the car across to its exit.
        straight(c.line, entry, entry + fwd * 8.0f, false);
    } else {
        straight(c.line, entry, out.position);
    }
    c.end = out.position + lift + ofwd * after;
    // Out of a loop the car runs straight on by itself; the wheel is left alone till it is down.
    const float loose = type == "loop" ? 15.0f : 0.0f;
    straight(c.line, out.position + lift, out.position + lift + ofwd * loose, false);
    straight(c.line, out.position + lift + ofwd * loose, c.end);
    c.endIndex = c.line.size() - 1;
    straight(c.line, c.end, c.end + ofwd * 30.0f);
    c.endHeading = out.heading;
    // A loop climbs at once and a landing shakes the car anyway: those joins are not measured.
    if (type != "loop") c.seams.push_back(entry);
    if (type != "jump" && type != "loop") c.seams.push_back(out.position);
    c.lowest = std::min({at.y, out.position.y, entry.y});
    return c;
}

struct Drive {
    bool reachedEnd = false;
    // Within a few metres of a join, the largest change from one physics step to the next of the
    // change of vertical speed, m/s: a smooth road bends the car's path gradually, a bump at once.
    float worstSeamJolt = 0;
    float lowestUpright = 1;
    float endHeadingError = 0;
    std::string why;
};

// Drives the course with vehicle `spec`, holding about `speed` and steering at a point ahead on
// the line.
Drive drive(const Course& c, const VehicleSpec& spec, float speed, float seconds = 60.0f) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Physics::install(rt);
    LevelData d;
    std::string error;
    Drive r;
    if (!LevelLoader::parse(c.text, "course.json", d, error)) return r.why = error, r;
    Object* tpl = LevelLoader::build(rt, d, error);
    if (!tpl) return r.why = error, r;
    rt.instantiate(*tpl);
    rt.frame(1.0f / 60.0f);
    Object& v = rt.instantiate(VehicleBuilder::build(rt, spec));
    const glm::vec3 fwd0 = glm::normalize(c.line[1].at - c.line[0].at);
    v.setLocalPosition(c.start + fwd0 * 6.0f + glm::vec3(0, VehicleBuilder::rideHeight(spec) + 0.05f, 0));
    v.setLocalRotation(glm::angleAxis(std::atan2(fwd0.x, fwd0.z), glm::vec3(0, 1, 0)));
    auto* car = v.getComponent<CarPhysics>();
    auto* body = v.getComponent<Rigidbody>();
    if (!car || !body) return r.why = "no car", r;
    size_t near = 0;
    float settle = 1.0f;           // the drop onto the road at the start is no join
    float vy1 = 0.0f, vy2 = 0.0f;  // the vertical speed one and two steps ago
    // Frames of one physics step each, so every step is seen.
    const float dt = GameTime::kPhysicsStep;
    for (int f = 0; f < static_cast<int>(seconds / dt); ++f) {
        const glm::vec3 p = v.position();
        const glm::vec3 flatFwd = glm::normalize(glm::vec3(v.forward().x, 0, v.forward().z));
        // The nearest waypoint, searched a little way on from the last one.
        float best = 1e9f;
        for (size_t i = near; i < std::min(near + 60, c.line.size()); ++i) {
            const glm::vec3 d = c.line[i].at - p;
            const float dd = d.x * d.x + d.z * d.z + 0.1f * d.y * d.y;
            if (dd < best) best = dd, near = i;
        }
        const float v0 = car->speed();
        size_t ahead = std::min(near + static_cast<size_t>(std::max(6.0f, v0 * 0.6f)), c.line.size() - 1);
        // Not past where the wheel is to be left alone: that stretch is not driven by aiming.
        for (size_t i = near + 1; i <= ahead; ++i)
            if (!c.line[i].steer) ahead = std::max(near + 1, i - 1);
        const glm::vec3 to = c.line[ahead].at - p;
        const float err = wrap(glm::degrees(std::atan2(to.x, to.z) - std::atan2(flatFwd.x, flatFwd.z)));
        car->steerInput =
            c.line[near].steer ? std::clamp(err / (10.0f + 1.5f * std::abs(v0)), -1.0f, 1.0f) : 0.0f;
        car->throttleInput = v0 < speed ? 1.0f : 0.0f;
        car->brakeInput = v0 > speed + 2.0f ? 0.5f : 0.0f;
        rt.frame(dt);
        settle -= dt;
        const glm::vec3 q = v.position();
        const float vy = body->velocity().y, jolt = std::abs(vy - 2.0f * vy1 + vy2);
        for (const glm::vec3& s : c.seams)
            if (settle < 0 && glm::length(glm::vec2(q.x - s.x, q.z - s.z)) < 2.5f)
                r.worstSeamJolt = std::max(r.worstSeamJolt, jolt);
        vy2 = vy1;
        vy1 = vy;
        // Upside down is the way round a loop; anywhere else the car keeps its wheels down.
        if (c.line[near].steer) r.lowestUpright = std::min(r.lowestUpright, upright(v));
        if (q.y < c.lowest - 10.0f) return r.why = "fell off near " + std::to_string(near), r;
        if (near + 8 >= c.endIndex) {
            r.reachedEnd = glm::length(glm::vec2(q.x - c.end.x, q.z - c.end.z)) < 10.0f &&
                           std::abs(q.y - c.end.y) < 2.5f;
            r.endHeadingError =
                std::abs(wrap(glm::degrees(std::atan2(v.forward().x, v.forward().z)) - c.endHeading));
            if (!r.reachedEnd) r.why = "came out off the road after the piece";
            return r;
        }
    }
    r.why = "did not get there in time";
    return r;
}

VehicleSpec starterCar() {
    std::vector<VehicleSpec> specs;
    std::string error;
    EXPECT_TRUE(VehicleCatalog::load(fs::path(LOOPLINE_CONTENT_DIR) / "vehicles.json", specs, error))
        << error;
    return specs.empty() ? VehicleSpec{} : specs[0];
}

struct PieceCase {
    std::string name;
    json piece;
    float heading;
    float speed;  // what the driver holds, in m/s
};

TEST(TrackPieces, EveryPieceLoadsAndTheStarterCarDrivesAcrossItsJoinsWithoutAJolt) {
    const VehicleSpec car = starterCar();
    const std::vector<PieceCase> cases = {
        {"curve right", {{"type", "curve"}, {"radius", 30}, {"angle", 90}, {"width", 12}}, 0, 14},
        {"banked curve left at an angle",
         {{"type", "curve"}, {"radius", 25}, {"angle", 120}, {"width", 12}, {"turn", "left"}, {"bank", 12}},
         37,
         14},
        {"climbing curve with rails",
         {{"type", "curve"}, {"radius", 30}, {"angle", 60}, {"width", 10}, {"rise", 6}, {"rails", true}},
         -120,
         12},
        {"spiral up",
         {{"type", "spiral"}, {"radius", 30}, {"angle", 540}, {"width", 10}, {"rise", 16}, {"bank", 8}},
         90,
         12},
        {"spiral down left",
         {{"type", "spiral"}, {"radius", 28}, {"angle", 400}, {"width", 10}, {"rise", -12}, {"turn", "left"}},
         -30,
         12},
        {"slope up", {{"type", "slope"}, {"width", 12}, {"length", 40}, {"rise", 8}}, 200, 16},
        {"slope down", {{"type", "slope"}, {"width", 12}, {"length", 30}, {"rise", -6}}, 10, 16},
        {"jump over a gap",
         {{"type", "jump"}, {"width", 10}, {"height", 2}, {"length", 8}, {"gap", 10}},
         15,
         14},
        {"half-pipe", {{"type", "halfpipe"}, {"width", 10}, {"length", 40}}, -45, 16},
        {"wall ride",
         {{"type", "halfpipe"}, {"width", 8}, {"length", 30}, {"side", "left"}, {"wall", 70}},
         60,
         16},
        {"beam", {{"type", "beam"}, {"width", 2.6}, {"length", 30}}, 120, 10},
        {"bridge at rest",
         {{"type", "bridge"},
          {"size", {10, 1, 24}},
          {"mover",
           {{"class", "MoveHurdleScript"},
            {"direction", "x"},
            {"directionAmount", 14},
            {"time", 3},
            {"delay", 120}}}},
         -75,
         14},
        {"loop turned and to the left",
         {{"type", "loop"}, {"radius", 7}, {"width", 8}, {"side", "left"}},
         90,
         40},
    };
    for (const PieceCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        const Course c = course(pc.piece, {12, 3, -20}, pc.heading);
        const Drive r = drive(c, car, pc.speed);
        EXPECT_TRUE(r.reachedEnd) << r.why;
        EXPECT_LT(r.worstSeamJolt, 0.2f) << "vertical speed at a join, m/s";
        EXPECT_GT(r.lowestUpright, 0.5f);
        EXPECT_LT(r.endHeadingError, 20.0f) << "left the piece off its exit heading";
    }
}

// The measure above sees a join laid 3 cm out of true: that is what a bump at a seam does.
TEST(TrackPieces, AStepAtAJoinShowsAsAJolt) {
    const VehicleSpec car = starterCar();
    const json curve = {{"type", "curve"}, {"radius", 30}, {"angle", 45}, {"width", 12}};
    const Drive flush = drive(course(curve, {0, 0, 0}, 0), car, 14);
    const Drive stepped = drive(course(curve, {0, 0, 0}, 0, 0.03f), car, 14);
    ASSERT_TRUE(flush.reachedEnd) << flush.why;
    EXPECT_LT(flush.worstSeamJolt, 0.2f);
    EXPECT_GT(stepped.worstSeamJolt, 0.2f) << "flush " << flush.worstSeamJolt;
}

// A bridge that slides out of the road: there when the car arrives early, gone when it is late.
TEST(TrackPieces, ASlidingBridgeIsCrossedOnlyWhileItSpansTheGap) {
    const VehicleSpec car = starterCar();
    struct Timing {
        float delay;  // seconds before the span starts to slide away
        bool crosses;
    } timings[] = {{20.0f, true}, {0.0f, false}};
    for (const Timing& t : timings) {
        SCOPED_TRACE("delay " + std::to_string(t.delay));
        const json bridge = {{"type", "bridge"},
                             {"size", {10, 1, 20}},
                             {"mover",
                              {{"class", "MoveHurdleScript"},
                               {"direction", "x"},
                               {"directionAmount", 16},
                               {"time", 2},
                               {"delay", t.delay}}}};
        const Drive r = drive(course(bridge, {0, 0, 0}, 30), car, 14, 30);
        EXPECT_EQ(r.reachedEnd, t.crosses) << r.why;
    }
}

// ---------------------------------------------------------------- refused keys

TEST(TrackPieces, BadKeysAreRefusedNamingTheFileThePieceAndTheKey) {
    const std::string head = R"({"reward": 1, "timeLimit": 0, "start": {"position": [0,0,0]},
        "spawn": {"position": [0,1,0]}, "pieces": [{"type": "finish", "position": [0,0,90]}, )";
    const struct {
        std::string piece, wanted;
    } cases[] = {
        {R"({"type": "curve", "radius": 30, "width": 10})", "piece 1 (curve): \"angle\" is missing"},
        {R"({"type": "curve", "radius": 30, "angle": 400, "width": 10})",
         "piece 1 (curve): \"angle\" must be above 0 and at most 360"},
        {R"({"type": "curve", "radius": 4, "angle": 90, "width": 10})",
         "piece 1 (curve): \"radius\" must be at least \"width\" / 2 + 1 (6)"},
        {R"({"type": "curve", "radius": 30, "angle": 90, "width": 10, "turn": "up"})",
         "piece 1 (curve): \"turn\" must be \"left\" or \"right\""},
        {R"({"type": "curve", "radius": 30, "angle": 90, "width": 10, "bank": 75})",
         "piece 1 (curve): \"bank\" must be from -60 to 60"},
        {R"({"type": "curve", "radius": 30, "angle": 90, "width": 10, "banking": 5})",
         "piece 1 (curve): unknown key \"banking\""},
        {R"({"type": "curve", "radius": 30, "angle": 90, "width": 10, "rails": "yes"})",
         "piece 1 (curve): \"rails\" must be true or false"},
        {R"({"type": "spiral", "radius": 30, "angle": 720, "width": 10})",
         "piece 1 (spiral): \"rise\" is missing"},
        {R"({"type": "spiral", "radius": 30, "angle": 720, "width": 10, "rise": 8})",
         "piece 1 (spiral): \"rise\" leaves"},
        {R"({"type": "slope", "width": 10, "length": 20, "rise": 12})",
         "piece 1 (slope): \"rise\" must not be 0 and at most half the \"length\" either way (10)"},
        {R"({"type": "slope", "width": 10, "length": 20, "rise": 0})",
         "piece 1 (slope): \"rise\" must not be 0"},
        {R"({"type": "jump", "width": 10, "height": 9, "length": 8, "gap": 10})",
         "piece 1 (jump): \"height\" must be at most the \"length\""},
        {R"({"type": "jump", "width": 10, "height": 4, "length": 8, "gap": 10, "landing": 6})",
         "piece 1 (jump): \"landingHeight\" must be at most half the \"landing\" (3)"},
        {R"({"type": "jump", "width": 10, "height": 2, "length": 8})", "piece 1 (jump): \"gap\" is missing"},
        {R"({"type": "halfpipe", "width": 10, "length": 30, "wall": 120})",
         "piece 1 (halfpipe): \"wall\" must be above 0 and at most 90"},
        {R"({"type": "halfpipe", "width": 10, "length": 30, "side": "top"})",
         "piece 1 (halfpipe): \"side\" must be \"both\", \"left\" or \"right\""},
        {R"({"type": "beam", "width": 6, "length": 30})",
         "piece 1 (beam): \"width\" must be above 0 and at most 4"},
        {R"({"type": "bridge", "size": [10, 1, 20]})", "piece 1 (bridge): \"mover\" is missing"},
        {R"({"type": "bridge", "size": [10, 1, 20], "hinge": "left", "mover": {"class": "Rotate"}})",
         "piece 1 (bridge): \"hinge\" must be \"start\", \"middle\" or \"end\""},
        {R"({"type": "loop", "radius": 8, "width": 8, "side": "both"})",
         "piece 1 (loop): \"side\" must be \"left\" or \"right\""},
    };
    for (const auto& c : cases) {
        LevelData d;
        std::string err;
        EXPECT_FALSE(LevelLoader::parse(head + c.piece + "]}", "levels/ladder/09.json", d, err)) << c.piece;
        EXPECT_NE(err.find("levels/ladder/09.json: " + c.wanted), std::string::npos) << "got: " << err;
    }
}

// Exits chain: a piece laid at another's exit continues its centre line, its heading and its
// height, for every turn and heading.
TEST(TrackPieces, CentreLinesEndWhereTheExitSays) {
    const json pieces[] = {
        {{"type", "curve"},
         {"radius", 20},
         {"angle", 75},
         {"width", 8},
         {"position", {3, 2, 1}},
         {"heading", 50}},
        {{"type", "curve"},
         {"radius", 40},
         {"angle", 200},
         {"width", 8},
         {"turn", "left"},
         {"rise", -5},
         {"bank", 20},
         {"heading", -170}},
        {{"type", "spiral"}, {"radius", 25}, {"angle", 900}, {"width", 8}, {"rise", 30}, {"heading", 10}},
        {{"type", "slope"},
         {"width", 8},
         {"length", 30},
         {"rise", -9},
         {"position", {0, 20, 0}},
         {"heading", 300}},
    };
    for (const json& p : pieces) {
        SCOPED_TRACE(p.dump());
        const auto line = TrackPath::centreLine(p);
        ASSERT_GE(line.size(), 2u);
        TrackPath::Pose out;
        ASSERT_TRUE(TrackPath::exit(p, out));
        const TrackPath::Pose in = TrackPath::entry(p);
        const glm::vec3 last = TrackPath::toLevel(in, line.back().centre);
        EXPECT_LT(glm::length(last - out.position), 0.01f);
        EXPECT_LT(glm::length(TrackPath::toLevel(in, line.front().centre) - in.position), 0.01f);
        // Both ends level, flat along and facing their headings.
        for (const auto* s : {&line.front(), &line.back()}) {
            EXPECT_NEAR(s->up.y, 1.0f, 1e-4f);
            EXPECT_NEAR(s->forward.y, 0.0f, 1e-4f);
        }
        const glm::vec3 endFwd = TrackPath::toLevel({glm::vec3(0.0f), in.heading}, line.back().forward);
        EXPECT_NEAR(wrap(glm::degrees(std::atan2(endFwd.x, endFwd.z)) - out.heading), 0.0f, 0.01f);
    }
}

}  // namespace
}  // namespace ll::test

namespace ll::test {
namespace {

// Scenery keeps out of the footprints: every drawn point of a piece must lie inside them, at
// whatever heading the piece is laid.
TEST(TrackPieces, FootprintsCoverEveryPieceSoSceneryKeepsOffIt) {
    const nlohmann::json pieces = nlohmann::json::parse(R"([
        {"type": "curve", "position": [0, 5, 0], "heading": 30, "radius": 20, "angle": 150, "width": 12,
         "bank": 10, "rails": true},
        {"type": "curve", "position": [200, 5, 0], "heading": -100, "radius": 35, "angle": 80, "width": 10,
         "turn": "left", "rise": -4},
        {"type": "spiral", "position": [-200, 5, 0], "heading": 200, "radius": 25, "angle": 720, "width": 10,
         "rise": 24},
        {"type": "slope", "position": [0, 5, 200], "heading": 65, "width": 12, "length": 40, "rise": 10},
        {"type": "jump", "position": [200, 5, 200], "heading": -20, "width": 10, "height": 3, "length": 10,
         "gap": 14},
        {"type": "halfpipe", "position": [-200, 5, 200], "heading": 135, "width": 10, "length": 40},
        {"type": "beam", "position": [0, 5, -200], "heading": 280, "width": 2, "length": 40},
        {"type": "bridge", "position": [200, 5, -200], "heading": 45, "size": [10, 1, 24], "hinge": "end",
         "mover": {"class": "Rotate", "angle": "x", "rotationSpeed": 0.1, "tim": 3, "lop": "pingPong"}},
        {"type": "loop", "position": [-200, 5, -200], "heading": -60, "radius": 8, "width": 8, "side": "left"},
        {"type": "finish", "position": [0, 5, 400]}])");
    const std::string text = nlohmann::json{
        {"reward", 1},
        {"timeLimit", 0},
        {"start", {{"position", {0, 5, 390}}}},
        {"spawn", {{"position", {0, 6, 390}}}},
        {"pieces", pieces}}.dump();
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    LevelData d;
    std::string error;
    ASSERT_TRUE(LevelLoader::parse(text, "all.json", d, error)) << error;
    Object* root = LevelLoader::build(rt, d, error);
    ASSERT_NE(root, nullptr) << error;
    const auto track = LevelScenery::footprints(d.pieces);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        Object* piece = root->child(static_cast<int>(i));
        ASSERT_NE(piece, nullptr);
        SCOPED_TRACE(pieces[i]["type"].get<std::string>());
        std::vector<Object*> parts{piece};
        for (size_t k = 0; k < parts.size(); ++k)
            for (auto& c : parts[k]->children()) parts.push_back(c.get());
        size_t points = 0;
        for (Object* o : parts) {
            auto* r = o->getComponent<MeshRenderer>();
            if (!r || !r->mesh) continue;
            const glm::mat4 m = o->worldMatrix();
            for (const glm::vec3& p : r->mesh->positions) {
                const glm::vec3 w = glm::vec3(m * glm::vec4(p, 1.0f));
                float least = 1e9f;
                for (const auto& f : track) least = std::min(least, f.distance({w.x, w.z}));
                ++points;
                ASSERT_LT(least, 0.01f)
                    << "a point of " << o->name << " at " << w.x << ", " << w.z << " lies outside the track";
            }
        }
        EXPECT_GT(points, 0u);
    }
}

}  // namespace
}  // namespace ll::test
