/*
 * Queues Hide by its op name on start; Hide then destroys the whole object, not just this
 * component.
 */
#include "game/gameplay/DestroyText.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void DestroyText::onStart() {
    invoke("Hide", 0.4f);
}

void DestroyText::Hide() {
    runtime().destroy(object());
}

}  // namespace ll

LL_REFLECT(DestroyText) {
    r.op("Hide", &DestroyText::Hide);
}
