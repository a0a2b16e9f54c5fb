#pragma once
#include "engine/Engine.hpp"
#include "engine/services/Input.hpp"

namespace ll {

// Swipe steering of a rigid body: each touch acts once, after it has travelled 100 pixels.
class mainScript : public ComponentOf<mainScript> {
  public:
    LL_CLASS(mainScript)
    Touch initialTouch;
    float distance = 0.0f;
    bool hasSwiped = false;

    enum class Swipe { None, Left, Right, Down, Up };
    // The swipe a finger makes from `from` to `to` (screen pixels, Y up), or None within 100.
    static Swipe classify(glm::vec2 from, glm::vec2 to);

    void onPhysicsStep() override;

  private:
    void act(Swipe s);
};

}  // namespace ll
