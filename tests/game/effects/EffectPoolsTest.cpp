// The effect pools: a fixed pool per kind sized by the quality, the oldest particle making room,
// particles that fade out and clear the mesh once, a floor they stop on, and no allocation once
// warm; skid marks that join the points of one slide, break where the wheel lifted or jumped,
// fade over their time and keep a share of their ring by the quality.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "game/effects/EffectParticles.hpp"
#include "game/effects/SkidMarks.hpp"

namespace ll {
namespace {

constexpr float kDt = 1.0f / 60.0f;

void frames(Runtime& rt, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) rt.frame(kDt);
}

// Centres of the drawn particles (4 corners each for puffs and sparks).
std::vector<glm::vec3> centres(const Mesh& m, size_t corners) {
    std::vector<glm::vec3> out;
    for (size_t i = 0; i + corners <= m.positions.size(); i += corners) {
        glm::vec3 c(0.0f);
        for (size_t k = 0; k < corners; ++k) c += m.positions[i + k];
        out.push_back(c / static_cast<float>(corners));
    }
    return out;
}

TEST(EffectParticles, PoolIsAShareOfItsCapacityByQualityAndTheNewestStay) {
    struct Case {
        int quality, limit;
    };
    for (Case c : {Case{0, 10}, Case{1, 20}, Case{3, 40}, Case{5, 60}}) {
        SCOPED_TRACE(c.quality);
        Runtime rt;
        rt.device().setQualityLevel(c.quality);
        Object& o = rt.createObject("Smoke");
        auto& fx = EffectParticles::build(o, EffectParticles::Shape::Puff, 60);
        rt.frame(kDt);
        for (int i = 0; i < 100; ++i)
            fx.emit({static_cast<float>(i), 1, 0}, glm::vec3(0.0f), 0.2f, 5.0f, glm::vec4(1));
        rt.frame(kDt);
        EXPECT_EQ(fx.limit(), c.limit);
        EXPECT_EQ(fx.alive, c.limit);
        EXPECT_EQ(fx.emitted, 100);
        const auto at = centres(*fx.mesh(), 4);
        ASSERT_EQ(static_cast<int>(at.size()), c.limit);
        for (const glm::vec3& p : at) EXPECT_GE(p.x, static_cast<float>(100 - c.limit) - 0.01f);
    }
}

TEST(EffectParticles, FadeOutAndClearTheMeshOnceThenUploadNothing) {
    Runtime rt;
    Object& o = rt.createObject("Smoke");
    auto& fx = EffectParticles::build(o, EffectParticles::Shape::Puff, 40);
    fx.growth = 1.0f;
    rt.frame(kDt);
    const uint32_t idle = fx.mesh()->revision;
    rt.frame(kDt);
    EXPECT_EQ(fx.mesh()->revision, idle);  // nothing in the air: no upload
    fx.emit({0, 1, 0}, glm::vec3(0.0f), 0.5f, 1.0f, {1, 1, 1, 0.8f});
    frames(rt, 0.2f);
    ASSERT_EQ(fx.mesh()->positions.size(), 4u);
    const float early = fx.mesh()->colors[0].a;
    const float earlySize = glm::distance(fx.mesh()->positions[0], fx.mesh()->positions[1]);
    frames(rt, 0.6f);
    ASSERT_EQ(fx.alive, 1);
    EXPECT_LT(fx.mesh()->colors[0].a, early);                                               // fading
    EXPECT_GT(glm::distance(fx.mesh()->positions[0], fx.mesh()->positions[1]), earlySize);  // growing
    frames(rt, 0.3f);
    EXPECT_EQ(fx.alive, 0);
    EXPECT_TRUE(fx.mesh()->positions.empty());
    const uint32_t cleared = fx.mesh()->revision;
    frames(rt, 0.5f);
    EXPECT_EQ(fx.mesh()->revision, cleared);
    // An idle pool still shows the next one at once.
    fx.emit({0, 1, 0}, glm::vec3(0.0f), 0.5f, 1.0f, {1, 1, 1, 0.8f});
    rt.frame(kDt);
    EXPECT_EQ(fx.alive, 1);
    EXPECT_EQ(fx.mesh()->positions.size(), 4u);
    EXPECT_GT(fx.mesh()->revision, cleared);
}

// Lives of every length side by side in a ring that went round: a long one thrown before short
// ones, and one thrown after them, still fly once the short ones are gone, wherever they lie.
TEST(EffectParticles, LongLivesFlyOnBesideShortOnesAcrossTheRingsEnd) {
    Runtime rt;
    rt.device().setQualityLevel(0);
    Object& o = rt.createObject("Smoke");
    auto& fx = EffectParticles::build(o, EffectParticles::Shape::Puff, 48);
    fx.gravity = 0.0f;
    fx.drag = 0.0f;
    rt.frame(kDt);
    ASSERT_EQ(fx.limit(), 8);
    auto puff = [&](float x, float life) { fx.emit({x, 1, 0}, {0, 1, 0}, 0.2f, life, glm::vec4(1)); };
    for (int i = 0; i < 6; ++i) puff(0, 0.05f);  // slots 0..5, gone in a few frames
    puff(10, 3.0f);                              // slot 6
    for (int i = 0; i < 3; ++i) puff(0, 0.05f);  // slots 7, 0, 1: over the ring's end
    puff(20, 3.0f);                              // slot 2
    frames(rt, 0.5f);
    EXPECT_EQ(fx.alive, 2);
    std::vector<glm::vec3> at = centres(*fx.mesh(), 4);
    ASSERT_EQ(at.size(), 2u);
    std::sort(at.begin(), at.end(), [](glm::vec3 a, glm::vec3 b) { return a.x < b.x; });
    for (const glm::vec3& p : at) EXPECT_NEAR(p.y, 1.5f, 0.05f);  // both rose half a second
    EXPECT_NEAR(at[0].x, 10.0f, 1e-3f);
    EXPECT_NEAR(at[1].x, 20.0f, 1e-3f);
    // More short ones after the long ones: the long ones fly on and go at their time.
    for (int i = 0; i < 3; ++i) puff(0, 0.05f);
    frames(rt, 1.0f);
    EXPECT_EQ(fx.alive, 2);
    frames(rt, 1.6f);
    EXPECT_EQ(fx.alive, 0);
    puff(30, 1.0f);
    rt.frame(kDt);
    EXPECT_EQ(fx.alive, 1);
}

TEST(EffectParticles, StopOnTheirFloorAndLieFlatThere) {
    Runtime rt;
    Object& o = rt.createObject("Shards");
    auto& fx = EffectParticles::build(o, EffectParticles::Shape::Shard, 40);
    fx.gravity = 9.8f;
    fx.bounce = 0.25f;
    fx.drag = 0.3f;
    fx.emit({0, 2, 0}, {1, -3, 0}, 0.3f, 6.0f, glm::vec4(1), 0.5f);
    fx.emit({3, 2, 0}, {0, 1, 0}, 0.3f, 6.0f, glm::vec4(1));  // no floor: falls on
    frames(rt, 3.0f);
    const Mesh& m = *fx.mesh();
    ASSERT_EQ(m.positions.size(), 6u);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.positions[k].y, 0.5f, 0.02f);  // flat on the floor
    EXPECT_LT(m.positions[3].y, -10.0f);
}

TEST(EffectParticles, AllocateNothingOnceWarm) {
    Runtime rt;
    Object& o = rt.createObject("Sparks");
    auto& fx = EffectParticles::build(o, EffectParticles::Shape::Spark, 50);
    auto throwSome = [&] {
        for (int i = 0; i < 20; ++i) fx.emit({0, 1, 0}, {3, 4, 1}, 0.05f, 0.5f, glm::vec4(1));
    };
    throwSome();
    rt.frame(kDt);
    const Mesh& m = *fx.mesh();
    const glm::vec3* positions = m.positions.data();
    const uint32_t* indices = m.indices.data();
    for (int f = 0; f < 60; ++f) {
        throwSome();
        rt.frame(kDt);
        ASSERT_EQ(m.positions.data(), positions);
        ASSERT_EQ(m.indices.data(), indices);
    }
    EXPECT_EQ(fx.alive, fx.limit());
}

// A straight slide along z, a point every `step`.
void slide(SkidMarks& marks, int track, float x, float z0, int points, float step = 0.5f) {
    for (int i = 0; i < points; ++i)
        marks.lay(track, {x, 0, z0 + step * static_cast<float>(i)}, {0, 1, 0}, {1, 0, 0}, 0.3f, 1.0f);
}

// The z extent of every drawn piece.
std::vector<std::pair<float, float>> spans(const Mesh& m) {
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i + 4 <= m.positions.size(); i += 4) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = 0; k < 4; ++k)
            lo = std::min(lo, m.positions[i + k].z), hi = std::max(hi, m.positions[i + k].z);
        out.push_back({lo, hi});
    }
    return out;
}

TEST(SkidMarks, JoinOneSlideAndBreakWhereTheWheelLiftedOrJumped) {
    Runtime rt;
    Object& o = rt.createObject("Marks");
    auto& marks = SkidMarks::build(o, 600);
    slide(marks, 0, 0, 0, 5);  // 0 .. 2
    marks.lift(0);
    slide(marks, 0, 0, 10, 3);  // 10 .. 11: a new mark, nothing across the gap
    slide(marks, 0, 0, 30, 3);  // jumped without lifting (a reset): new again
    slide(marks, 1, 2, 0, 3);   // another wheel beside it
    marks.lay(1, {2, 0, 1.1f}, {0, 1, 0}, {1, 0, 0}, 0.3f, 1.0f);  // moved too little: no piece
    rt.frame(kDt);
    EXPECT_EQ(marks.pieces, 4 + 2 + 2 + 2);
    for (auto [lo, hi] : spans(*marks.mesh())) EXPECT_LE(hi - lo, 0.5f + 1e-4f);
    // Over the road's painted top.
    for (const glm::vec3& p : marks.mesh()->positions) EXPECT_GT(p.y, 0.03f);
}

TEST(SkidMarks, FadeOverTheirTimeAndGo) {
    Runtime rt;
    Object& o = rt.createObject("Marks");
    auto& marks = SkidMarks::build(o, 600);
    marks.fade = 2.0f;
    slide(marks, 0, 0, 0, 3);
    rt.frame(kDt);
    const float fresh = marks.mesh()->colors[0].a;
    EXPECT_NEAR(fresh, marks.darkness, 0.02f);
    frames(rt, 1.0f);
    EXPECT_NEAR(marks.mesh()->colors[0].a, fresh * 0.5f, 0.03f);
    frames(rt, 1.1f);
    EXPECT_EQ(marks.pieces, 0);
    EXPECT_TRUE(marks.mesh()->positions.empty());
    // Long gone, then a new slide: it shows fresh on the next frame.
    frames(rt, 1.0f);
    const uint32_t idle = marks.mesh()->revision;
    marks.lift(0);
    slide(marks, 0, 0, 0, 3);
    rt.frame(kDt);
    EXPECT_GT(marks.pieces, 0);
    ASSERT_FALSE(marks.mesh()->positions.empty());
    EXPECT_NEAR(marks.mesh()->colors[0].a, fresh, 0.02f);
    EXPECT_GT(marks.mesh()->revision, idle);
}

TEST(SkidMarks, KeepAShareOfTheirRingByQuality) {
    for (int q : {0, 5}) {
        Runtime rt;
        rt.device().setQualityLevel(q);
        Object& o = rt.createObject("Marks");
        auto& marks = SkidMarks::build(o, 600);
        slide(marks, 0, 0, 0, 1000);
        rt.frame(kDt);
        EXPECT_EQ(marks.pieces, q == 0 ? 100 : 600);
        EXPECT_EQ(marks.pieces, marks.limit());
    }
}

// A ring that went round, the older pieces faded: the ones still showing, drawn in ring order
// (the newest, at the ring's start, first).
TEST(SkidMarks, DrawWhatStillShowsOfAWrappedRingInRingOrder) {
    Runtime rt;
    rt.device().setQualityLevel(0);
    Object& o = rt.createObject("Marks");
    auto& marks = SkidMarks::build(o, 48);
    marks.fade = 4.5f * kDt;
    rt.frame(kDt);
    ASSERT_EQ(marks.limit(), 8);
    // One point a frame: piece k (from z = 0.5 (k - 1)) is laid k frames in and sits at ring
    // slot (k - 1) mod 8.
    for (int i = 0; i < 20; ++i) {
        marks.lay(0, {0, 0, 0.5f * static_cast<float>(i)}, {0, 1, 0}, {1, 0, 0}, 0.3f, 1.0f);
        rt.frame(kDt);
    }
    // Four frames old or less at the last frame: pieces 17, 18, 19 in slots 0..2, then 16 in slot 7.
    std::vector<float> starts;
    for (auto [lo, hi] : spans(*marks.mesh())) starts.push_back(lo);
    ASSERT_EQ(marks.pieces, 4);
    EXPECT_EQ(starts, (std::vector<float>{8.0f, 8.5f, 9.0f, 7.5f}));
}

// Many frames of slides that start, stop and wrap the ring, with the clock now and then set back:
// the count each frame is that of the pieces laid by then and not yet faded.
TEST(SkidMarks, CountWhatShowsFrameByFrameAsTheRingWrapsAndTheClockRunsBack) {
    Runtime rt;
    rt.device().setQualityLevel(0);
    Object& o = rt.createObject("Marks");
    auto& marks = SkidMarks::build(o, 48);
    marks.fade = 0.2f;
    rt.frame(kDt);
    ASSERT_EQ(marks.limit(), 8);
    std::vector<double> born(8, -1e9);  // the ring as laid
    size_t next = 0;
    bool down = false;
    float z = 0.0f;
    uint32_t seed = 12345u;
    auto roll = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int f = 0; f < 600; ++f) {
        if (f == 300 || f == 450) rt.time().time -= 0.15;  // a clock set back
        const uint32_t lays = roll(8) < 3 ? 0 : roll(4);
        for (uint32_t k = 0; k < lays; ++k) {
            z += 0.5f;
            marks.lay(0, {0, 0, z}, {0, 1, 0}, {1, 0, 0}, 0.3f, 1.0f);
            if (down) born[next] = rt.time().time, next = (next + 1) % born.size();
            down = true;
        }
        if (roll(10) == 0) marks.lift(0), down = false;
        rt.frame(kDt);
        int showing = 0;
        for (double b : born) {
            const float age = static_cast<float>(rt.time().time - b);
            showing += age >= 0.0f && age < marks.fade;
        }
        ASSERT_EQ(marks.pieces, showing) << "frame " << f;
    }
}

}  // namespace
}  // namespace ll
