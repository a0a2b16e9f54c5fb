// A tween on a kinematic body moves the body, so what stands in its way is pushed.
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/services/Log.hpp"
#include "engine/core/Object.hpp"
#include "game/props/MoveHurdleScript.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

TEST(TweenBody, KinematicObstacleIsMovedThroughItsBodyAndPushesACrate) {
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Physics::install(rt);
    auto box = [&](const char* name, glm::vec3 at, glm::vec3 size) -> Object& {
        Object& o = rt.createObject(name);
        o.localPosition = at;
        o.addComponent<BoxCollider>().size = size;
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        return o;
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

}  // namespace
}  // namespace ll
