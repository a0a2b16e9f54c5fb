// Every loop of the shipped levels, at whatever heading, built as the game builds them, driven from
// a standstill at the start of its run-up with the pedal held and the wheel straight: the nitro zones of the
// track act, the player presses nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mesh/MeshBuilder.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/TrackRoute.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {
namespace {

namespace fs = std::filesystem;

struct LoopLevel {
    std::string file;  // under content/levels
    int vehicle;       // garage entry
};

struct Loop {
    glm::vec3 entry, exit;
    float radius, halfWidth;
    float heading;  // radians; the loop is entered and left along it
    glm::vec3 fwd() const { return {std::sin(heading), 0.0f, std::cos(heading)}; }
    glm::vec3 right() const { return {std::cos(heading), 0.0f, -std::sin(heading)}; }
    // How far along the heading from the mouth, and across it.
    float along(glm::vec3 p) const { return glm::dot(p - entry, fwd()); }
    float across(glm::vec3 p, glm::vec3 from) const { return glm::dot(p - from, right()); }
};

float num(const nlohmann::json& p, const char* key, float fallback) {
    return p.contains(key) ? p[key].get<float>() : fallback;
}

glm::vec3 pos(const nlohmann::json& p) {
    if (!p.contains("position")) return glm::vec3(0.0f);
    return {p["position"][0].get<float>(), p["position"][1].get<float>(), p["position"][2].get<float>()};
}

// One loop's world: the level as the game builds it, and the vehicle.
struct LoopWorld {
    Runtime rt;
    LoopWorld() {
        rt.log().setEchoLevel(LogLevel::Off);
        Physics::install(rt);
    }
    // Where a run at a loop can start from standing, as distances back from its mouth: the back
    // of the straight before it (along the track to where it bends, leaves the ground or changes
    // height) and every reset point on that straight.
    std::vector<float> runUpStarts(const LevelData& d, const Loop& l, float vehicleLength) {
        const TrackRoute route = TrackRoute::build(d);
        const auto& pts = route.points();
        int mouth = -1;
        for (size_t i = 0; i < pts.size() && mouth < 0; ++i)
            if (pts[i].loop >= 0 &&
                glm::length(route.loops()[static_cast<size_t>(pts[i].loop)].entry - l.entry) < 0.5f)
                mouth = static_cast<int>(i);
        float back = 1.0f;
        // A loop off the way to the finish (free mode's, to explore): straight back over the
        // ground it stands on.
        RayHit hit;
        if (mouth < 0)
            while (back < 400.0f &&
                   Physics::raycast(rt, l.entry - l.fwd() * (back + 1.0f) + glm::vec3(0, 2, 0), {0, -1, 0},
                                    4.0f, hit) &&
                   std::abs(hit.point.y - l.entry.y) < 0.05f)
                back += 1.0f;
        for (int i = mouth - 1; i >= 0; --i) {
            const TrackRoute::Point& p = pts[static_cast<size_t>(i)];
            if (p.piece < 0 || std::abs(std::remainder(p.heading - l.heading, 2.0f * 3.14159265f)) > 0.02f ||
                std::abs(p.at.y - l.entry.y) > 0.05f || std::abs(l.across(p.at, l.entry)) > 0.5f)
                break;
            back = -l.along(p.at);
        }
        std::vector<float> out{back - vehicleLength * 0.5f - 0.5f};  // the whole vehicle on the road
        std::vector<glm::vec3> resets{d.startPosition};
        for (const auto& p : d.pieces)
            if (p["type"] == "checkpoint") resets.push_back(pos(p));
        for (const glm::vec3& r : resets)
            if (std::abs(l.across(r, l.entry)) < 1.0f && -l.along(r) < out[0] && l.along(r) < 0)
                out.push_back(-l.along(r));
        return out;
    }
};

class LevelLoops : public ::testing::TestWithParam<LoopLevel> {};

// Both sides of the vehicle over solid road.
bool onRoad(Runtime& rt, const Object& v, float halfWidth) {
    const glm::vec3 side = v.rotation() * glm::vec3(halfWidth, 0, 0);
    RayHit hit;
    for (float s : {-1.0f, 1.0f})
        if (!Physics::raycast(rt, v.position() + side * s + glm::vec3(0, 1, 0), {0, -1, 0}, 4.0f, hit, &v))
            return false;
    return true;
}

void driveRound(const LevelData& d, const Loop& l, const VehicleSpec& spec, float back) {
    LoopWorld w;
    std::string error;
    Object* tpl = LevelLoader::build(w.rt, d, error);
    ASSERT_NE(tpl, nullptr) << error;
    w.rt.instantiate(*tpl);
    w.rt.frame(1.0f / 60.0f);
    Object& v = w.rt.instantiate(VehicleBuilder::build(w.rt, spec));
    v.setLocalPosition(l.entry - l.fwd() * back + glm::vec3(0, VehicleBuilder::rideHeight(spec) + 0.05f, 0));
    v.setLocalRotation(glm::angleAxis(l.heading, glm::vec3(0, 1, 0)));
    v.addComponent<pointScript>();
    v.addComponent<VehicleNitro>();
    auto* car = v.getComponent<CarPhysics>();
    ASSERT_NE(car, nullptr);

    const float exitAlong = l.along(l.exit);
    float entrySpeed = -1, exitSpeed = -1, top = -1e9f, lowestUp = 1;
    bool overTop = false;
    for (int f = 0; f < 60 * 40 && !(overTop && l.along(v.position()) > exitAlong + 25.0f); ++f) {
        car->throttleInput = 1;
        car->steerInput = 0;
        const float before = l.along(v.position());
        w.rt.frame(1.0f / 60.0f);
        const glm::vec3 p = v.position();
        const float now = l.along(p);
        const float speed = glm::length(v.getComponent<Rigidbody>()->velocity());
        if (!overTop && entrySpeed < 0 && before < 0 && now >= 0) entrySpeed = speed;
        top = std::max(top, p.y - l.entry.y);
        overTop = overTop || p.y - l.entry.y > 2 * l.radius - 4;
        if (overTop && exitSpeed < 0 && p.y - l.entry.y < 2.0f && before < exitAlong && now >= exitAlong)
            exitSpeed = speed;
        if (overTop && p.y - l.entry.y < 2.0f) lowestUp = std::min(lowestUp, upright(v));
        if (p.y < d.fallHeight) break;
    }
    const glm::vec3 p = v.position(), fwd = v.rotation() * glm::vec3(0, 0, 1);
    SCOPED_TRACE("entry " + std::to_string(entrySpeed) + " u/s, exit " + std::to_string(exitSpeed) + " u/s");
    EXPECT_GT(top, 2 * l.radius - 4) << "never reached the top";
    EXPECT_GT(l.along(p), exitAlong + 25.0f) << "did not drive out";
    EXPECT_NEAR(l.across(p, l.exit), 0.0f, l.halfWidth) << "off the exit lane";
    EXPECT_TRUE(onRoad(w.rt, v, spec.size.x * 0.5f)) << "not on the exit road";
    EXPECT_NEAR(p.y, l.entry.y, 2.5f) << "not on the exit road";
    EXPECT_GT(upright(v), 0.95f);
    EXPECT_GT(lowestUp, 0.8f) << "tipped on the way out";
    const float turned = std::atan2(fwd.x, fwd.z) - l.heading;
    EXPECT_LT(std::abs(std::remainder(turned, 2.0f * 3.14159265f)), glm::radians(5.0f))
        << "left the loop turned off the lane";
}

TEST_P(LevelLoops, HeldPedalGoesRoundAndLeavesUprightOnTheExitLane) {
    const LoopLevel& lv = GetParam();
    std::vector<VehicleSpec> specs;
    std::string error;
    ASSERT_TRUE(VehicleCatalog::load(fs::path(LOOPLINE_CONTENT_DIR) / "vehicles.json", specs, error))
        << error;
    LevelData d;
    ASSERT_TRUE(LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / lv.file, lv.file, d, error))
        << error;
    std::vector<Loop> loops;
    for (const auto& p : d.pieces) {
        if (p["type"] != "loop") continue;
        const float r = num(p, "radius", 8), w = num(p, "width", 8);
        const glm::vec3 at = pos(p);
        const float heading = glm::radians(num(p, "heading", 0));
        const glm::vec3 exit = glm::angleAxis(heading, glm::vec3(0, 1, 0)) *
                               MeshBuilder::loopExit(r, num(p, "offset", 1.5f * w + 2.0f));
        loops.push_back({at, at + exit, r, w * 0.5f, heading});
    }
    ASSERT_FALSE(loops.empty());
    const VehicleSpec& spec = specs.at(static_cast<size_t>(lv.vehicle));

    for (size_t i = 0; i < loops.size(); ++i) {
        const Loop& l = loops[i];
        std::vector<float> starts;
        {
            LoopWorld probe;
            Object* tpl = LevelLoader::build(probe.rt, d, error);
            ASSERT_NE(tpl, nullptr) << error;
            probe.rt.instantiate(*tpl);
            probe.rt.frame(1.0f / 60.0f);
            starts = probe.runUpStarts(d, l, spec.size.z);
        }
        for (float back : starts) {
            SCOPED_TRACE(lv.file + " loop " + std::to_string(i + 1) + " from " + std::to_string(back) +
                         " m before its mouth");
            driveRound(d, l, spec, back);
        }
    }
}

// Every level file with a loop, with the starter car; the bus on the levels the autoplay runs
// give it.
std::vector<LoopLevel> levelsWithLoops() {
    std::vector<std::string> files{"free.json"};
    for (int n = 1; n <= 20; ++n)
        files.push_back("ladder/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".json");
    for (int n = 1; n <= 10; ++n)
        files.push_back("megaramp/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".json");
    const std::vector<std::string> busLevels{"free.json"};
    std::vector<LoopLevel> out;
    for (const std::string& f : files) {
        LevelData d;
        std::string error;
        if (!LevelLoader::read(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / f, f, d, error)) {
            out.push_back({f, 0});  // fails in the test, with the loader's message
            continue;
        }
        bool loop = false;
        for (const auto& p : d.pieces) loop = loop || p["type"] == "loop";
        if (!loop) continue;
        out.push_back({f, 0});
        for (const std::string& b : busLevels)
            if (b == f) out.push_back({f, 2});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelLoops, ::testing::ValuesIn(levelsWithLoops()), [](const auto& info) {
    std::string n = info.param.file.substr(0, info.param.file.size() - 5);
    for (char& c : n)
        if (c == '/') c = '_';
    return n + "_vehicle" + std::to_string(info.param.vehicle);
});

}  // namespace
}  // namespace ll::test
