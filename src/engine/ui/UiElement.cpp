/*
 * Works out where an element lies on screen from its ancestors, and gives the UI classes and
 * Text3D their reflected fields.
 */
#include "engine/ui/UiElement.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/DragArea.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Text3D.hpp"

namespace ll {

// Recurses through the nearest ancestor element up to the screen, which is 960 wide at 4:3.
// Directly on a 16:9 screen, anchor and pivot (0.5, 1), offset (0, -10) and size (1000, 48) give
// min (140, 662) and max (1140, 710).
UiRect UiElement::rect(float screenAspect) const {
    UiRect parentRect{{0, 0}, {kReferenceHeight * screenAspect, kReferenceHeight}};
    for (Object* p = object().parent(); p; p = p->parent()) {
        if (auto* e = p->getComponent<UiElement>()) {
            parentRect = e->rect(screenAspect);
            break;
        }
    }
    if (stretch) return parentRect;
    glm::vec2 at = parentRect.min + anchor * parentRect.size() + offset;
    UiRect r;
    r.min = at - pivot * size;
    r.max = r.min + size;
    return r;
}

}  // namespace ll

LL_REFLECT(UiElement) {}
LL_REFLECT(Image) {
    r.field("fillAmount", &Image::fillAmount);
}
LL_REFLECT(Text) {
    r.field("text", &Text::text);
}
LL_REFLECT(Button) {
    r.field("interactable", &Button::interactable);
}
LL_REFLECT(DragArea) {
    r.field("dragging", &DragArea::dragging);
}
LL_REFLECT(Text3D) {
    r.field("text", &Text3D::text);
}
