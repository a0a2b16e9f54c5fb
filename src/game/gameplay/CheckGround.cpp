/*
 * Moves and turns its object toward the target by a bounded amount per physics step while moveto
 * is set, and clears moveto once the position is reached.
 */
#include "game/gameplay/CheckGround.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {
// Float steps never land exactly; closer than this counts as arrived.
constexpr float kArrive = 1e-4f;
}  // namespace

void CheckGround::onPhysicsStep() {
    if (!moveto) return;
    Object* t = target.get();
    if (!t) return;
    const float d = runtime().time().fixedDeltaTime;
    // With a 0.02 s step this is 0.4 units: from 1 unit away the object covers 0.4, then 0.4, then
    // snaps over the last 0.2.
    const float maxMove = 20.0f * d;
    Object& self = object();

    const glm::vec3 from = self.position(), to = t->position();
    const float dist = glm::length(to - from);
    if (dist <= maxMove + kArrive)
        self.setPosition(to);
    else
        self.setPosition(from + (to - from) * (maxMove / dist));

    const glm::quat qa = self.rotation(), qb = t->rotation();
    // q and -q are the same rotation, so abs picks the shorter turn; min keeps rounding above 1
    // from making acos return NaN.
    const float dot = std::min(1.0f, std::abs(glm::dot(qa, qb)));
    const float angle = glm::degrees(2.0f * std::acos(dot));
    const float maxTurn = 20.0f * d;
    if (angle <= maxTurn)
        self.setRotation(qb);
    else
        self.setRotation(glm::slerp(qa, qb, maxTurn / angle));

    if (glm::length(self.position() - to) <= kArrive) moveto = false;
}

}  // namespace ll

LL_REFLECT(CheckGround) {
    r.field("moveto", &CheckGround::moveto);
    r.field("target", &CheckGround::target);
}
