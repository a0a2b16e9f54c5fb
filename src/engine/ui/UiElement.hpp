#pragma once
#include <glm/glm.hpp>

#include "engine/core/Object.hpp"

namespace ll {

struct UiRect {
    glm::vec2 min{0.0f}, max{0.0f};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    glm::vec2 size() const { return max - min; }
};

// Base of the on-screen elements. Laid out in the reference resolution (1280 x 720, origin at the
// bottom left, Y up) relative to the nearest ancestor element, or to the screen.
class UiElement : public ComponentOf<UiElement> {
  public:
    LL_CLASS(UiElement)
    static constexpr float kReferenceHeight = 720.0f;
    static constexpr float kReferenceWidth = 1280.0f;

    glm::vec2 anchor{0.5f, 0.5f};  // point of the parent rect, 0..1
    glm::vec2 pivot{0.5f, 0.5f};   // point of this rect placed on the anchor, 0..1
    glm::vec2 offset{0.0f};        // from the anchor, reference pixels
    glm::vec2 size{100.0f, 40.0f};
    bool stretch = false;  // fill the parent rect (offset and size ignored)
    glm::vec4 color{1.0f};
    bool raycastTarget = false;  // blocks presses to what lies beneath

    // Rect in reference units for a screen of the given aspect (width / height).
    UiRect rect(float screenAspect) const;
};

}  // namespace ll
