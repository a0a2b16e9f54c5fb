// What a driven vehicle throws into the scene's effects, on real physics: no marks driving
// straight, marks and smoke in a hard turn, sparks when it hits a wall and none when it brakes,
// sparks at an obstacle and shards at a glass wall once each, a struck car still smoking where
// it is put back, fewer of everything at a low quality.
#include <gtest/gtest.h>

#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "game/effects/EffectParticles.hpp"
#include "game/effects/SkidMarks.hpp"
#include "game/effects/VehicleEffects.hpp"
#include "game/gameplay/pointScript.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/Rigidbody.hpp"

namespace ll::test {
namespace {

class Effects : public PhysicsTest {
  public:
    Object* pools = nullptr;
    void SetUp() override {
        PhysicsTest::SetUp();
        pointScript::over = false;  // a run in play
        pools = &VehicleEffects::addScenePools(rt);
    }
    EffectParticles& pool(const char* name) {
        return *pools->findChild(name)->getComponent<EffectParticles>();
    }
    SkidMarks& marks() { return *pools->findChild("SkidMarks")->getComponent<SkidMarks>(); }
    Object& car(glm::vec3 at = glm::vec3(0.0f)) {
        Object& v = vehicle(spec(VehicleKind::Car), at);
        v.addComponent<VehicleEffects>();
        return v;
    }
    // An obstacle 3 m ahead: the game's hurdles carry the tag.
    Object& bar() {
        Object& hurdle = rt.createObject("Bar");
        hurdle.tag = "hurdle";
        hurdle.setLocalPosition({0, 1, 3});
        return hurdle;
    }
};

TEST_F(Effects, StraightDrivingLeavesNoMarksAndAHardTurnSmokesAndMarks) {
    ground();
    Object& v = car();
    auto& fx = *v.getComponent<VehicleEffects>();
    auto& c = *v.getComponent<CarPhysics>();
    run(0.5f);
    runWhile(3.0f, [&] { c.throttleInput = 1.0f; });
    ASSERT_GT(c.speed(), 15.0f);
    EXPECT_EQ(fx.sliding, 0);
    EXPECT_EQ(marks().pieces, 0);
    const int smokeBefore = pool("TyreSmoke").emitted;
    int most = 0;
    runWhile(1.0f, [&] {
        c.throttleInput = 1.0f;
        c.steerInput = 1.0f;
        most = std::max(most, fx.sliding);
    });
    EXPECT_GT(most, 0);
    EXPECT_GT(marks().pieces, 0);
    EXPECT_GT(pool("TyreSmoke").emitted, smokeBefore);
    EXPECT_EQ(fx.sparkBursts, 0);
}

TEST_F(Effects, AWallStrikesSparksAndBrakingDoesNot) {
    ground();
    box("Wall", {0, 1, 30}, {20, 2, 1});
    Object& braking = car({40, 0, 0});
    Object& crashing = car();
    auto& b = *braking.getComponent<CarPhysics>();
    auto& c = *crashing.getComponent<CarPhysics>();
    run(0.5f);
    runWhile(2.5f, [&] { b.throttleInput = c.throttleInput = 1.0f; });
    ASSERT_GT(c.speed(), 10.0f);
    runWhile(2.0f, [&] {
        b.throttleInput = 0.0f;
        b.brakeInput = 1.0f;
        c.throttleInput = 1.0f;
    });
    EXPECT_NEAR(b.speed(), 0.0f, 0.5f);
    EXPECT_EQ(braking.getComponent<VehicleEffects>()->sparkBursts, 0);
    EXPECT_GE(crashing.getComponent<VehicleEffects>()->sparkBursts, 1);
    EXPECT_GT(pool("Sparks").emitted, 0);
}

// A glass wall as the level builds it: a tagged volume holding drawn panes.
Object& glassWall(Runtime& rt, glm::vec3 at, int panes) {
    Object& wall = rt.createObject("Glass");
    wall.tag = "mirror";
    wall.setLocalPosition(at);
    for (int i = 0; i < panes; ++i)
        MeshRenderer::addPart(wall, "Piece", MeshBuilder::box({1, 1, 0.3f}), {static_cast<float>(i), 0.5f, 0},
                              {0.6f, 0.85f, 1.0f, 0.6f});
    return wall;
}

TEST_F(Effects, AnObstacleSparksAndAGlassWallShattersOnceEach) {
    ground();
    Object& v = car();
    auto& fx = *v.getComponent<VehicleEffects>();
    run(0.5f);
    Object& hurdle = bar();
    Object& wall = glassWall(rt, {0, 0, 6}, 4);
    fx.onTriggerEnter(hurdle);
    fx.onTriggerEnter(hurdle);  // the same hit, as the game counts it
    EXPECT_EQ(fx.sparkBursts, 1);
    fx.onTriggerEnter(wall);
    fx.onTriggerEnter(wall);
    EXPECT_EQ(fx.shardBursts, 1);
    rt.frame(1.0f / 60.0f);
    EXPECT_GT(pool("Sparks").alive, 0);
    const int shards = pool("GlassShards").alive;
    EXPECT_GE(shards, 4);  // from every pane
    run(1.2f);
    fx.onTriggerEnter(hurdle);  // a second hit, later
    EXPECT_EQ(fx.sparkBursts, 2);
    run(4.0f);
    EXPECT_EQ(pool("GlassShards").alive, 0);  // gone in the end
}

// The run puts a car that struck an obstacle straight back on its checkpoint: the hit has to be
// seen there, a moment later, and then stop.
TEST_F(Effects, AnObstacleHitFollowsTheCarWhereTheRunPutsItBackThenStops) {
    ground();
    Object& v = car();
    auto& fx = *v.getComponent<VehicleEffects>();
    run(0.5f);
    Object& hurdle = bar();
    fx.onTriggerEnter(hurdle);
    const glm::vec3 back{0.0f, 1.0f, -60.0f};
    v.getComponent<Rigidbody>()->teleport(back, v.rotation());
    run(0.3f);
    const glm::vec3 here = v.position();
    ASSERT_LT(glm::distance(here, back), 2.0f);
    for (const char* name : {"TyreSmoke", "Sparks"}) {
        SCOPED_TRACE(name);
        int near = 0;
        for (const glm::vec3& p : pool(name).mesh()->positions) near += glm::distance(p, here) < 5.0f;
        EXPECT_GT(near, 0);
    }
    // Chips of the obstacle lie where it was struck.
    int chips = 0;
    for (const glm::vec3& p : pool("GlassShards").mesh()->positions)
        chips += glm::distance(p, hurdle.position()) < 8.0f;
    EXPECT_GT(chips, 0);
    run(fx.hurtTime);
    EXPECT_EQ(fx.hurt, 0.0f);
    const int smoke = pool("TyreSmoke").emitted, sparks = pool("Sparks").emitted;
    run(4.0f);
    EXPECT_EQ(pool("TyreSmoke").emitted, smoke);
    EXPECT_EQ(pool("Sparks").emitted, sparks);
    EXPECT_EQ(pool("Sparks").alive + pool("TyreSmoke").alive, 0);
}

TEST(EffectsQuality, TheLowestQualityThrowsASixthOfTheTop) {
    int thrown[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        Runtime rt;
        rt.log().setEchoLevel(LogLevel::Off);
        rt.device().setQualityLevel(k == 0 ? 0 : 5);
        pointScript::over = false;
        Object& pools = VehicleEffects::addScenePools(rt);
        Object& v = rt.createObject("Car");
        auto& fx = v.addComponent<VehicleEffects>();
        rt.frame(1.0f / 60.0f);
        fx.onTriggerEnter(glassWall(rt, {0, 0, 5}, 12));
        thrown[k] = pools.findChild("GlassShards")->getComponent<EffectParticles>()->emitted;
    }
    EXPECT_GT(thrown[0], 0);
    EXPECT_LE(thrown[0] * 5, thrown[1]);
}

}  // namespace
}  // namespace ll::test
