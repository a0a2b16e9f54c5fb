/*
 * Builds a flame from two cones and a ring of streaks, then animates those parts by their place
 * among the object's children. build adds the cones first and the streaks after them, and onFrame
 * treats children 0 and 1 as cones and the rest as streaks. The flame object must therefore have
 * no children before build, and the order of the parts must stay as it is.
 */
#include "game/gameplay/NitroFlame.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll {

namespace {
constexpr int kStreaks = 6;
}

NitroFlame& NitroFlame::build(Object& flame, float width, float length) {
    // Cones point along -z, out of the back.
    auto cone = std::make_shared<Mesh>();
    // The quarter turn about x takes +y to -z, so the cone's axis ends up along the vehicle's
    // length.
    MeshBuilder::append(*cone, *MeshBuilder::cone(1.0f, 1.0f, 10),
                        glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0)));
    for (int i = 0; i < 2; ++i) {
        const bool inner = i == 1;
        auto& r = MeshRenderer::addPart(
            flame, inner ? "Core" : "Flame", cone, glm::vec3(0.0f),
            // The outer flame thin enough that its white-hot core shows through.
            inner ? glm::vec4(1.0f, 0.97f, 0.8f, 0.98f) : glm::vec4(1.0f, 0.42f, 0.06f, 0.55f));
        r.glow = 1.0f;
        r.castShadows = false;
        r.edges = false;
        // These sizes are repeated in onFrame as the base of the flicker, so a change here needs
        // the same change there.
        r.object().setLocalScale(inner ? glm::vec3(0.2f, 0.2f, 1.2f) : glm::vec3(0.38f, 0.38f, 1.8f));
    }
    auto streak = MeshBuilder::box({0.05f, 0.05f, 3.0f});
    for (int i = 0; i < kStreaks; ++i) {
        // Steps of 2.4 radians, about 137.5 degrees, scatter the streaks around the vehicle
        // without lining them up. Their height stays between -0.5 and 1.3.
        const float a = static_cast<float>(i) * 2.4f;
        auto& r = MeshRenderer::addPart(
            flame, "Streak", streak,
            {std::cos(a) * (width * 0.5f + 0.6f), 0.4f + std::sin(a) * 0.9f, length * 0.5f},
            {1, 1, 1, 0.45f});
        r.glow = 1.0f;
        r.castShadows = false;
        r.edges = false;
    }
    return flame.addComponent<NitroFlame>();
}

void NitroFlame::onFrame() {
    t_ += runtime().time().deltaTime;
    Object& o = object();
    for (size_t i = 0; i < o.childCount(); ++i) {
        Object* c = o.child(i);
        if (i < 2) {
            // Flicker: the length shakes fast, the width a little.
            const float f = 1.0f + 0.25f * std::sin(t_ * 41.0f + static_cast<float>(i) * 1.7f) +
                            0.15f * std::sin(t_ * 23.0f);
            // The two sine waves keep f between 0.6 and 1.4. The outer cone's length thus runs
            // from 1.08 to 2.52, while its width changes by 4 percent at most.
            const float base = i == 1 ? 1.2f : 1.8f, w = i == 1 ? 0.2f : 0.38f;
            c->setLocalScale({w * (0.9f + 0.1f * f), w * (0.9f + 0.1f * f), base * f});
        } else {
            // Streaks run back past the vehicle and start again in front.
            glm::vec3 p = c->localPosition();
            p.z -= 60.0f * runtime().time().deltaTime;
            // Adding 12 rather than setting a fixed position keeps the overshoot: -8.5 becomes
            // 3.5. At 60 units per second a streak comes round every 0.2 seconds.
            if (p.z < -8.0f) p.z += 12.0f;
            c->setLocalPosition(p);
        }
    }
}

}  // namespace ll

LL_REFLECT(NitroFlame) {}
