#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"

namespace ll {

class Runtime;
class Button;
class DragArea;
class UiElement;
class Object;

// Turns the frame's pointer, touch and key events into presses of on-screen controls.
class UiSystem {
  public:
    void dispatch(Runtime& rt);
    // Screen pixels to reference units and back.
    float scale(const Runtime& rt) const;
    glm::vec2 toReference(const Runtime& rt, glm::vec2 screen) const;
    float aspect(const Runtime& rt) const;
    // The topmost active element that takes presses at a screen point, if any.
    UiElement* hit(Runtime& rt, glm::vec2 screen) const;
    bool overControl(Runtime& rt, glm::vec2 screen) const { return hit(rt, screen) != nullptr; }
    void releaseAll();
    // Buttons clicked so far, for the click sound.
    uint64_t clicks() const { return clicks_; }

  private:
    void click(Button& b);
    uint64_t clicks_ = 0;
    static bool letGo(Button& b);
    static bool within(const UiElement* e, const Object& o);
    struct Held {
        Handle<Button> button;
        Handle<DragArea> drag;
    };
    std::map<int, Held> pointers_;                             // pointer id (-1 mouse) -> what it holds
    std::map<std::string, std::vector<Handle<Button>>> keys_;  // key -> buttons it holds
    // The world's buttons in walk order, found again only when the world's make-up changes: a
    // key press would otherwise walk every object.
    const std::vector<Handle<Button>>& buttons(const Runtime& rt);
    std::vector<Handle<Button>> buttons_;
    uint64_t buttonsStructure_ = 0;
};

}  // namespace ll
