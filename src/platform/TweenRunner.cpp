#include "platform/TweenRunner.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/MovableBody.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void TweenRunner::add(Tween tween) {
    tween.bornFrame = runtime().time().frameCount;
    tweens_.push_back(tween);
}

bool TweenRunner::movesBody() const {
    auto* rb = object().getComponent<MovableBody>();
    return rb && rb->isKinematic();
}

void TweenRunner::onFrame() {
    if (!movesBody()) step(runtime().time().deltaTime, true);
}

void TweenRunner::onPhysicsStep() {
    if (movesBody()) step(runtime().time().fixedDeltaTime, false);
}

void TweenRunner::step(double dt, bool framePass) {
    if (tweens_.empty()) return;
    const uint64_t frame = runtime().time().frameCount;
    glm::quat turn(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 move(0.0f);
    bool turned = false, moved = false;
    for (auto& tw : tweens_) {
        // The frame time of the frame a tween began in passed before it began.
        const float d = tw.advance(framePass && tw.bornFrame == frame ? 0.0 : dt);
        if (d == 0.0f) continue;
        if (tw.kind == Tween::Kind::RotateBy) {
            const float turns = glm::length(tw.amount);
            if (turns <= 0.0f) continue;
            turn = turn * glm::angleAxis(glm::radians(360.0f * turns * d), tw.amount / turns);
            turned = true;
        } else {
            move += tw.amount * d;
            moved = true;
        }
    }
    std::erase_if(tweens_, [](const Tween& tw) { return tw.finished(); });
    if (!turned && !moved) return;

    Object& o = object();
    if (auto* rb = o.getComponent<MovableBody>(); rb && rb->isKinematic()) {
        // Moved through the body, so it travels there during the step and pushes what it meets.
        glm::vec3 at;
        glm::quat q;
        rb->pose(at, q);
        if (moved) rb->movePosition(at + q * move);
        if (turned) rb->moveRotation(glm::normalize(q * turn));
        return;
    }
    // Own axes, world units: the offset is turned by the object's world rotation, not scaled.
    if (moved) o.setPosition(o.position() + o.rotation() * move);
    if (turned) o.setLocalRotation(glm::normalize(o.localRotation() * turn));
}

}  // namespace ll

LL_REFLECT(TweenRunner) {
    r.op("Stop", &TweenRunner::Stop);
}
