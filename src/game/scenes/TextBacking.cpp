/*
 * Each late frame sets the alpha of the Image on its own object from the state of the linked Text.
 */
#include "game/scenes/TextBacking.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

void TextBacking::onStart() {
    onLateFrame();
}

void TextBacking::onLateFrame() {
    Image* img = object().getComponent<Image>();
    if (!img) return;
    const Text* t = text.get();
    // A text on an inactive object counts as empty.
    const bool show = t && !t->text.empty() && t->object().activeInWorld();
    img->color.a = show ? alpha : 0.0f;
}

}  // namespace ll

LL_REFLECT(TextBacking) {
    r.field("text", &TextBacking::text);
    r.field("alpha", &TextBacking::alpha);
}
