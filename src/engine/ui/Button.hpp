#pragma once
#include <string>
#include <vector>

#include "engine/ui/Image.hpp"
#include "engine/ui/UiBinding.hpp"

namespace ll {

// A pressable control. Press and release bindings fire on pointer, touch or key down and up;
// click fires on a release over the button. Keys listed in `keys` hold the button like a finger.
// The button is held while any pointer, touch or key holds it: press fires when the first one
// comes down, release (and click) when the last one lets go.
class Button : public ComponentOf<Button, Image> {
  public:
    LL_CLASS(Button)
    Button() { raycastTarget = true; }
    bool interactable = true;
    std::vector<UiBinding> onPress, onRelease, onClick;
    // Fires on a press while not interactable, so a locked control can say why it is locked.
    std::vector<UiBinding> onLockedPress;
    std::vector<std::string> keys;
    // Keys only light the button, for a key the game reads itself (firing too would act twice).
    bool keysOnlyLight = false;
    std::string label;   // drawn centred when no child text is given
    int pressCount = 0;  // pointers, touches and keys holding it now
    bool pressed() const { return pressCount > 0; }
    void onDisable() override { pressCount = 0; }
};

}  // namespace ll
