#include "game/gameplay/GateBurst.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Device.hpp"

namespace ll {

void GateBurst::onEnable() {
    if (!gate.get()) fire();
}

void GateBurst::fire() {
    age_ = 0.0f;
    static const std::shared_ptr<const Mesh> flake = MeshBuilder::box({0.35f, 0.05f, 0.25f});
    static const glm::vec4 colours[] = {{1, 0.2f, 0.2f, 1}, {1, 0.85f, 0.1f, 1}, {0.2f, 0.9f, 0.3f, 1},
                                        {0.2f, 0.6f, 1, 1}, {1, 0.4f, 0.9f, 1},  {1, 1, 1, 1}};
    state_.clear();
    // Fewer pieces on the lower qualities; made on the first burst and thrown again on the next.
    const int count = std::max(6, pieces * (2 + runtime().device().qualityLevel()) / 7);
    for (int i = 0; i < count; ++i) {
        Object* o =
            i < static_cast<int>(object().childCount()) ? object().child(static_cast<size_t>(i)) : nullptr;
        if (!o) {
            auto& r = MeshRenderer::addPart(object(), "Flake", flake, glm::vec3(0.0f), colours[i % 6]);
            r.castShadows = false;
            r.edges = false;
            r.glow = 0.4f;
            o = &r.object();
        }
        o->setActive(true);
        o->setLocalScale(glm::vec3(1.0f));
        // Evenly round a cone upwards, the same every time.
        const float a = static_cast<float>(i) * 2.39996f,
                    up = 0.6f + 0.4f * std::fmod(static_cast<float>(i) * 0.618f, 1.0f);
        o->setLocalPosition({std::cos(a) * 0.5f, 0.0f, std::sin(a) * 0.5f});
        state_.push_back(
            {glm::vec3(std::cos(a) * (1.0f - up) * 1.6f, up, std::sin(a) * (1.0f - up) * 1.6f) * speed,
             glm::vec2(200.0f + 40.0f * static_cast<float>(i % 5), 90.0f * static_cast<float>(i % 3))});
    }
}

void GateBurst::onFrame() {
    if (Object* g = gate.get()) {
        if (g->activeSelf())
            watched_ = true;
        else if (watched_)
            watched_ = false, fire();
    }
    if (age_ < 0.0f) return;
    const float dt = runtime().time().deltaTime;
    age_ += dt;
    const bool over = age_ > life;
    // The same for every piece this frame.
    const float fall = 9.8f * 0.5f * dt, keep = 1.0f - 0.6f * dt;  // paper falls slower than a car
    const glm::vec3 size(std::clamp((life - age_) / (0.35f * life), 0.0f, 1.0f));
    const size_t n = std::min(state_.size(), object().childCount());
    for (size_t i = 0; i < n; ++i) {
        Object* o = object().child(i);
        if (over) {
            o->setActive(false);
            continue;
        }
        Piece& p = state_[i];
        p.velocity.y -= fall;
        p.velocity *= keep;
        p.velocity.y = std::max(p.velocity.y, -2.5f);  // and flutters down rather than drops
        o->translateLocal(p.velocity * dt);
        // Tumbles about x and y only: the turn about y after the one about x, multiplied out.
        const glm::vec2 half = glm::radians(p.spin * age_) * 0.5f;
        const float cx = std::cos(half.x), sx = std::sin(half.x), cy = std::cos(half.y),
                    sy = std::sin(half.y);
        o->setLocalRotation(glm::quat(cy * cx, cy * sx, sy * cx, -sy * sx));
        // Shrinks away over its last moments instead of vanishing in mid-air.
        o->setLocalScale(size);
    }
    if (over) age_ = -1.0f;
}

}  // namespace ll

LL_REFLECT(GateBurst) {
    r.field("life", &GateBurst::life);
    r.field("pieces", &GateBurst::pieces);
}
