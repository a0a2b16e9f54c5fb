/*
 * Turns or lifts an object by touch swipes, read in the physics step. A touch's start is stored,
 * each move is measured from it, and the first move long enough to classify is acted on; hasSwiped
 * then blocks more until a touch ends. Both values are shared by all touches, so a second finger's
 * start replaces the first's.
 */
#include "game/vehicles/mainScript.hpp"

#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/services/Input.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// Differences are start minus end, so a positive dx means the finger went left. From (300, 200) to
// (150, 180) gives dx 150 and dy 20, which is Left.
mainScript::Swipe mainScript::classify(glm::vec2 from, glm::vec2 to) {
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    if (std::sqrt(dx * dx + dy * dy) <= 100.0f) return Swipe::None;
    if (std::fabs(dx) > std::fabs(dy)) return dx > 0 ? Swipe::Left : Swipe::Right;
    return dy > 0 ? Swipe::Down : Swipe::Up;
}

void mainScript::act(Swipe s) {
    Object& o = object();
    auto turn = [&](float deg) {
        o.setLocalRotation(o.localRotation() * glm::angleAxis(glm::radians(deg), glm::vec3(0, 1, 0)));
    };
    switch (s) {
        case Swipe::Left:
            turn(-15.0f);
            break;
        case Swipe::Right:
            turn(15.0f);
            break;
        case Swipe::Down:
            turn(180.0f);
            break;
        case Swipe::Up:
            if (auto* rb = o.getComponent<Rigidbody>()) {
                glm::vec3 v = rb->velocity();
                // Clears the vertical speed first, so the push acts the same whether the body was
                // rising or falling.
                rb->setVelocity({v.x, 0.0f, v.z});
                rb->addForce({0.0f, 100.0f, 0.0f});
            }
            break;
        case Swipe::None:
            break;
    }
}

void mainScript::onPhysicsStep() {
    for (const Touch& t : runtime().input().touches()) {
        if (t.phase == TouchPhase::Began) {
            initialTouch = t;
        } else if (t.phase == TouchPhase::Moved && !hasSwiped) {
            const glm::vec2 d = initialTouch.position - t.position;
            distance = glm::length(d);
            Swipe s = classify(initialTouch.position, t.position);
            if (s == Swipe::None) continue;
            act(s);
            hasSwiped = true;
        } else if (t.phase == TouchPhase::Ended) {
            initialTouch = Touch{};
            hasSwiped = false;
        }
    }
}

}  // namespace ll

LL_REFLECT(mainScript) {
    r.field("distance", &mainScript::distance);
    r.field("hasSwiped", &mainScript::hasSwiped);
}
