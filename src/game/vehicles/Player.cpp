/*
 * Measures a swipe in world units a second: a press stores the screen point and time, and the
 * release turns both ends into world points through the main camera and logs distance over time.
 */
#include "game/vehicles/Player.hpp"

#include <string>

#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"

namespace ll {

void Player::onFrame() {
    Input& in = runtime().input();
    if (in.pointerPressed(0)) {
        glm::vec2 p = in.pointerPosition();
        startPos = {p.x, p.y, 0.0f};
        startTime = static_cast<float>(runtime().time().time);
    }
    if (in.pointerReleased(0)) {
        Camera* cam = Camera::main(runtime());
        if (!cam) return;
        glm::vec3 a = cam->screenToWorld(runtime(), {startPos.x, startPos.y}, 0.1f);
        glm::vec3 b = cam->screenToWorld(runtime(), in.pointerPosition(), 0.1f);
        startPos = a;
        float elapsed = static_cast<float>(runtime().time().time) - startTime;
        // A press and release in the same frame leave no elapsed time, so the speed is 0.
        float speed = elapsed > 0.0f ? glm::distance(a, b) / elapsed : 0.0f;
        runtime().log().info(std::to_string(speed));
    }
}

}  // namespace ll

LL_REFLECT(Player) {
    r.field("startTime", &Player::startTime);
}
