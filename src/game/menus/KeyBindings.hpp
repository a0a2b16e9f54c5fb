#pragma once
#include <string>
#include <vector>

namespace ll {

class Runtime;

// The driving keys the player may choose. Each choice is saved as the index of its key in
// keys(), under "Key_<action>", and given to the input as a binding onto the game's own key, so
// every control that listens for that key follows it. The defaults (arrows, WASD, Space, C,
// Return) keep working; Escape stays the pause and back key.
class KeyBindings {
  public:
    struct Action {
        const char* id;       // "SteerLeft"
        const char* label;    // "Steer left"
        const char* gameKey;  // the key the game listens for: "Left"
    };
    static const std::vector<Action>& actions();
    static const std::vector<std::string>& keys();
    static int keyIndex(const std::string& key);  // -1: not a key that can be chosen
    // The key the player chose for an action, else its own.
    static std::string boundKey(Runtime& rt, size_t action);
    // Saves and applies a choice; false (nothing changed) for an unknown action or key.
    static bool bind(Runtime& rt, size_t action, const std::string& key);
    // Gives the saved choices to the input.
    static void apply(Runtime& rt);
};

}  // namespace ll
