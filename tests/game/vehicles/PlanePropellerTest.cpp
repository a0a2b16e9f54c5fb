// The plane's propeller: the engine spools the blades up with the throttle before the plane
// moves and down again when it closes, the blur disc shows only fast blades, and no frame turns
// the blades far enough to look as if they ran backwards.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "game/vehicles/PlanePropeller.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll {
namespace {

TEST(PlanePropeller, SpoolsWithTheThrottleAndNeverSeemsToTurnBackwards) {
    Runtime rt;
    Object& plane = rt.createObject("Plane");
    auto& physics = plane.addComponent<PlanePhysics>();
    auto& spin = plane.addComponent<PlanePropeller>();
    Object& rotor = plane.addChild("Propeller").addChild("Rotor");
    spin.rotor = &rotor;
    spin.blur = &MeshRenderer::addPart(plane, "Blur", MeshBuilder::cylinder(1, 0.01f, 8, 2), glm::vec3(0),
                                       {1, 1, 1, 0});
    auto turnEachFrame = [&](float seconds) {
        float most = 0.0f;
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            const glm::quat before = rotor.localRotation();
            rt.frame(1.0f / 60.0f);
            const glm::quat step = glm::inverse(before) * rotor.localRotation();
            most = std::max(most, glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(step.w)))));
        }
        return most;
    };
    turnEachFrame(2.0f);
    EXPECT_NEAR(spin.revs, spin.idleRevs, 0.2f);
    EXPECT_FLOAT_EQ(spin.blur->color.a, 0.0f);  // slow blades are seen as blades
    physics.throttle = 1.0f;
    const float most = turnEachFrame(4.0f);
    EXPECT_GT(spin.revs, 0.95f * spin.fullRevs);
    EXPECT_GT(spin.blur->color.a, 0.0f);
    EXPECT_LE(most, PlanePropeller::kMaxFrameTurn + 0.1f);
    EXPECT_GT(most, 30.0f);  // and still visibly fast
    physics.throttle = 0.0f;
    turnEachFrame(4.0f);
    EXPECT_LT(spin.revs, spin.idleRevs + 1.0f);
}

}  // namespace
}  // namespace ll
