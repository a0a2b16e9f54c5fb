// A tween on a kinematic body moves the body, so what stands in its way is pushed.
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Log.hpp"
#include "game/props/MoveHurdleScript.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

Object& box(Runtime& rt, const char* name, glm::vec3 at, glm::vec3 size) {
    Object& o = rt.createObject(name);
    o.setLocalPosition(at);
    o.addComponent<BoxCollider>().size = size;
    auto& rb = o.addComponent<Rigidbody>();
    rb.useGravity = false;
    return o;
}

TEST(TweenBody, KinematicObstacleIsMovedThroughItsBodyAndPushesACrate) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Physics::install(rt);
    auto box = [&](const char* name, glm::vec3 at, glm::vec3 size) -> Object& {
        return ll::box(rt, name, at, size);
    };
    Object& wall = box("wall", {0, 1, 0}, {1, 2, 4});
    wall.getComponent<Rigidbody>()->setKinematic(true);
    auto& mover = wall.addComponent<MoveHurdleScript>();
    mover.direction = "x";
    mover.directionAmount = 4;
    mover.time = 2;  // 2 units a second
    Object& crate = box("crate", {2.5f, 1, 0}, {1, 1, 1});

    for (int i = 0; i < 90; ++i) rt.frame(1.0f / 60.0f);  // 1.5 s
    EXPECT_NEAR(wall.getComponent<Rigidbody>()->position().x, 3.0f, 0.1f);
    EXPECT_NEAR(wall.position().x, 3.0f, 0.1f) << "the object follows its body";
    EXPECT_GT(crate.position().x, 3.9f) << "pushed ahead of the wall's face";
    EXPECT_GT(crate.getComponent<Rigidbody>()->velocity().x, 1.0f);
}

// Resting at the end of a pass, the obstacle is drawn exactly where its collider is, whatever
// the frame step.
TEST(TweenBody, ObstacleRestsDrawnAtTheEndOfItsPass) {
    for (float dt : {0.02f, 1.0f / 60.0f, 0.01f, 1.0f / 30.0f, 0.013f}) {
        Runtime rt;
        rt.log().setEchoLevel(LogLevel::Off);
        Physics::install(rt);
        Object& wall = box(rt, "wall", {0, 1, 0}, {1, 2, 4});
        wall.getComponent<Rigidbody>()->setKinematic(true);
        auto& mover = wall.addComponent<MoveHurdleScript>();
        mover.direction = "x";
        mover.directionAmount = 4;
        mover.time = 2;
        mover.delay = 0.5f;  // the pass runs from 0.5 s to 2.5 s, then rests 0.5 s
        for (float t = 0.0f; t < 2.8f; t += dt) rt.frame(dt);
        EXPECT_NEAR(wall.getComponent<Rigidbody>()->position().x, 4.0f, 1e-3f) << "collider, dt " << dt;
        EXPECT_NEAR(wall.position().x, 4.0f, 1e-3f) << "drawn, dt " << dt;
    }
}

}  // namespace
}  // namespace ll
