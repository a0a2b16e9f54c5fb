/*
 * Lets the player put a driving action on another key. A choice is stored as an index into the key
 * list, and applying turns each stored index back into a key name and binds it onto the key the
 * game listens for. Saving therefore has to come before applying, which reads everything back from
 * the preferences.
 */
#include "game/menus/KeyBindings.hpp"

#include <algorithm>

#include "engine/core/Runtime.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"

namespace ll {

const std::vector<KeyBindings::Action>& KeyBindings::actions() {
    static const std::vector<Action> a = {
        {"SteerLeft", "Steer left", "Left"},
        {"SteerRight", "Steer right", "Right"},
        {"Drive", "Drive", "Up"},
        {"Reverse", "Reverse / brake", "Down"},
        {"Nitro", "Nitro", "Space"},
        {"Camera", "Camera view", "C"},
        {"Reset", "Reset / flip", "Return"},
    };
    return a;
}

const std::vector<std::string>& KeyBindings::keys() {
    static const std::vector<std::string> k = [] {
        // Appended to only: a saved choice is an index into this list.
        std::vector<std::string> v = {"Left",    "Right",     "Up",         "Down",        "Space",
                                      "Return",  "LeftShift", "RightShift", "LeftControl", "RightControl",
                                      "LeftAlt", "RightAlt",  "Tab",        "Backspace"};
        // The pair (1, c) constructs a one-character string. With 14 named keys in front, A to Z
        // take indices 14 to 39 and the digits 40 to 49.
        for (char c = 'A'; c <= 'Z'; ++c) v.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) v.emplace_back(1, c);
        return v;
    }();
    return k;
}

int KeyBindings::keyIndex(const std::string& key) {
    const auto& k = keys();
    auto it = std::find(k.begin(), k.end(), key);
    return it == k.end() ? -1 : static_cast<int>(it - k.begin());
}

std::string KeyBindings::boundKey(Runtime& rt, size_t action) {
    if (action >= actions().size()) return "";
    const Action& a = actions()[action];
    const int i = readSaved(rt.prefs(), keyBinding(a.id));
    // A saved index outside the list, negative or too large, falls back to the action's own key.
    return i >= 0 && static_cast<size_t>(i) < keys().size() ? keys()[static_cast<size_t>(i)] : a.gameKey;
}

bool KeyBindings::bind(Runtime& rt, size_t action, const std::string& key) {
    const int i = keyIndex(key);
    // Both arguments are checked before anything is written, so a refused choice leaves the
    // preferences and the active bindings as they were.
    if (action >= actions().size() || i < 0) return false;
    writeSaved(rt.prefs(), keyBinding(actions()[action].id), i);
    apply(rt);
    return true;
}

void KeyBindings::apply(Runtime& rt) {
    Input& in = rt.input();
    // Bindings are rebuilt from nothing; otherwise the key chosen earlier for an action would go
    // on triggering it.
    in.clearBindings();
    for (size_t k = 0; k < actions().size(); ++k) {
        const std::string key = boundKey(rt, k);
        // An action still on its own key needs no binding.
        if (key != actions()[k].gameKey) in.bindKey(key, actions()[k].gameKey);
    }
}

}  // namespace ll
