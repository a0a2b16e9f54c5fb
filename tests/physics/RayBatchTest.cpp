// Rays cast among leaves gathered once (the wheels, the camera's landing arc) or among the pieces
// kept round the last short ray (the camera's) find exactly what a ray through the whole world
// finds: the same object, point, normal and fraction, bit for bit.
#include <functional>

#include "engine/mesh/MeshBuilder.hpp"
#include "physics/MeshCollider.hpp"
#include "physics/PhysicsFixture.hpp"

namespace ll::test {

namespace {

// Ground, a loop of triangles, turned boxes side by side (equal tops, shared edges), a parked car.
class RayWorld : public PhysicsTest {
  public:
    Object* car = nullptr;
    void build() {
        ground();
        Object& loop = rt.createObject("Loop");
        loop.setLocalPosition({0, 0, 30});
        loop.addComponent<MeshCollider>().mesh = MeshBuilder::loop(8.0f, 6.0f, 2.0f);
        for (int i = 0; i < 6; ++i) {
            Object& b = box("Step" + std::to_string(i), {-12.0f + 2.0f * i, 0.5f, 8.0f}, {2, 1, 2});
            b.setLocalRotation(glm::angleAxis(glm::radians(i % 2 ? 0.0f : 17.0f), glm::vec3(0, 1, 0)));
        }
        car = &vehicle(spec(VehicleKind::Car), {6, 0, 6}, 30.0f);
        run(0.5f);
    }
    // Rays in a spread of places and directions, long and short, through all of the above.
    static std::vector<Ray> rays() {
        std::vector<Ray> out;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 12; ++j) {
                const float x = -16.0f + 0.8f * i, z = -2.0f + 4.0f * j;
                const glm::vec3 dir(0.3f * std::sin(0.7f * i), -1.0f, 0.2f * std::cos(1.3f * j));
                out.push_back({{x, 3.0f + 0.25f * (j % 5), z}, dir, 0.5f + 0.7f * ((i + j) % 9)});
                out.push_back(
                    {{x, 1.0f, z}, {std::cos(0.4f * j), 0.05f * (i % 3), std::sin(0.4f * j)}, 9.0f});
            }
        return out;
    }
};

void expectSame(const RayHit& a, const RayHit& b, float fa, float fb, const btCollisionObject* ca,
                const btCollisionObject* cb) {
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(fa, fb);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.distance, b.distance);
}

}  // namespace

TEST_F(RayWorld, RaysAmongGatheredLeavesHitWhatWholeWorldRaysHit) {
    build();
    std::vector<const btDbvtNode*> leaves;
    int hits = 0;
    for (const Ray& r : rays()) {
        const glm::vec3 to = r.origin + glm::normalize(r.dir) * r.maxDistance;
        world->gatherLeaves(glm::min(r.origin, to) - 0.25f, glm::max(r.origin, to) + 0.25f, leaves);
        for (const Object* ignore : {static_cast<const Object*>(nullptr), static_cast<const Object*>(car)}) {
            RayHit a, b;
            float fa = -1, fb = -1;
            const btCollisionObject *ca = nullptr, *cb = nullptr;
            const bool ha = world->castRay(r.origin, to, ignore, nullptr, a, fa, &ca);
            const bool hb = world->castRayAmong(leaves, r.origin, to, ignore, nullptr, b, fb, &cb);
            ASSERT_EQ(ha, hb) << "ray from " << r.origin.x << "," << r.origin.z;
            if (ha) expectSame(a, b, fa, fb, ca, cb);
            hits += ha;
        }
    }
    EXPECT_GT(hits, 200);  // the spread meets the ground, the loop, the steps and the car
}

TEST_F(RayWorld, BatchOfRaysReportsTheFirstThatHitsAsSingleRaysWould) {
    build();
    const std::vector<Ray> all = rays();
    // Runs of eight: the answer is the first ray of the run that single casts see hit.
    for (size_t start = 0; start + 8 <= all.size(); start += 8) {
        int expected = -1;
        RayHit single;
        for (int k = 0; k < 8 && expected < 0; ++k)
            if (Physics::raycast(rt, all[start + k].origin, all[start + k].dir, all[start + k].maxDistance,
                                 single, car))
                expected = k;
        RayHit batch;
        const int got = Physics::raycastFirst(rt, &all[start], 8, batch, car);
        ASSERT_EQ(got, expected) << "run at " << start;
        if (got < 0) continue;
        EXPECT_EQ(batch.object, single.object);
        EXPECT_EQ(batch.point, single.point);
        EXPECT_EQ(batch.normal, single.normal);
    }
}

// The pieces kept round a short ray stay a full list whatever happens near it: a piece made there,
// one from far off moved in, one there removed or moved away. Each ray is checked against a ray
// through the whole world.
TEST_F(RayWorld, ShortRaysSeeEveryPieceMadeMovedOrRemovedNearThem) {
    build();
    Object& inPath = box("InPath", {0, 1, 2}, {4, 2, 0.5f});
    Object& farOff = box("FarOff", {200, 1, 200}, {4, 2, 0.5f});
    Object* made = nullptr;
    run(0.1f);
    const glm::vec3 from(0, 1, -2), dir(0, 0, 1);
    const float length = 6.0f;
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool hits;
    };
    const std::vector<Change> changes = {
        {"in the path", [] {}, true},
        {"moved away",
         [&] {
             inPath.setLocalPosition({0, 1, 40});
         },
         false},
        {"made in the path",
         [&] {
             made = &box("Made", {0, 1, 1}, {4, 2, 0.5f});
         },
         true},
        {"removed from the path", [&] { rt.destroy(*made); }, false},
        {"moved in from far off",
         [&] {
             farOff.setLocalPosition({0, 1, 3});
         },
         true},
        {"moved on within the box",
         [&] {
             farOff.setLocalPosition({0, 1, 6});
         },
         false},
    };
    for (const Change& c : changes) {
        c.apply();
        run(1.0f / 60.0f);
        RayHit kept, whole;
        float fraction = -1;
        const bool hit = Physics::raycast(rt, from, dir, length, kept, car);
        ASSERT_EQ(hit, c.hits) << c.what;
        ASSERT_EQ(world->castRay(from, from + dir * length, car, nullptr, whole, fraction), hit) << c.what;
        if (hit) {
            EXPECT_EQ(kept.point, whole.point) << c.what;
            EXPECT_EQ(kept.normal, whole.normal) << c.what;
        }
    }
    // A ray that moves on each frame, as the camera's does behind a driving car, through the world
    // above and through fresh boxes of pieces as it leaves the kept one.
    for (int i = 0; i < 300; ++i) {
        const glm::vec3 o(-16.0f + 0.2f * i, 1.0f + 0.5f * std::sin(0.1f * i),
                          6.0f + 8.0f * std::sin(0.03f * i));
        const glm::vec3 d(std::cos(0.05f * i), -0.3f, std::sin(0.05f * i));
        RayHit kept, whole;
        float fraction = -1;
        const bool hit = Physics::raycast(rt, o, d, 7.0f, kept, car);
        ASSERT_EQ(world->castRay(o, o + d / glm::length(d) * 7.0f, car, nullptr, whole, fraction), hit) << i;
        if (hit) {
            EXPECT_EQ(kept.point, whole.point) << i;
        }
    }
}

}  // namespace ll::test
