#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// Confetti thrown up from a gate: when its object is switched on (the finish), or when the gate
// it watches is switched off (a checkpoint, which goes away once passed). Pieces fall, spin,
// flutter down and shrink away by `life` seconds.
class GateBurst : public ComponentOf<GateBurst> {
  public:
    LL_CLASS(GateBurst)
    Handle<Object> gate;  // fire when this goes inactive; none: fire on enable
    float life = 2.4f;
    float speed = 9.0f;
    int pieces = 28;

    void onEnable() override;
    void onFrame() override;
    bool firing() const { return age_ >= 0.0f; }

  private:
    void fire();
    struct Piece {
        glm::vec3 velocity;
        glm::vec2 spin;  // degrees a second about x and y
    };
    std::vector<Piece> state_;
    float age_ = -1.0f;
    bool watched_ = false;  // the gate was seen active
};

}  // namespace ll
