#pragma once
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ll {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    glm::vec2 position{0.0f};  // screen pixels, origin bottom left, Y up
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// The input model. Sources (the window, automation scripts) queue events at any time; the
// runtime takes a snapshot once per frame, so a frame sees a stable state.
// Keys are named as the game names them: "Left", "Right", "Up", "Down", "A", "C", "Return",
// "Space", "Escape", "LeftControl" ...
class Input {
  public:
    // --- sources
    void keyEvent(const std::string& key, bool down);
    void pointerMove(glm::vec2 pos);
    void pointerButton(int button, bool down, glm::vec2 pos);
    void touchEvent(int id, TouchPhase phase, glm::vec2 pos);
    void setAxis(const std::string& name, float value) { pendingAxes_[name] = value; }
    // The player's own keys: a press of `physical` acts as the game's key `gameKey` ("J" as
    // "Left"). Keys without a binding act as themselves.
    void bindKey(const std::string& physical, const std::string& gameKey) { bindings_[physical] = gameKey; }
    void clearBindings() { bindings_.clear(); }
    // While captured (a full-screen advert), keys going down are not seen at all, so none acts on
    // the game; keys held from before still come up.
    void setCaptured(bool on) { captured_ = on; }
    // Hands the events queued so far to another input model, so this one never sees them (a
    // replay being watched takes no input of the player's).
    void moveQueueTo(Input& other) {
        other.queue_.insert(other.queue_.end(), queue_.begin(), queue_.end());
        queue_.clear();
    }

    // --- the frame's snapshot
    void snapshot();
    bool key(const std::string& k) const { return held_.count(k) > 0; }
    bool keyDown(const std::string& k) const { return down_.count(k) > 0; }
    bool keyUp(const std::string& k) const { return up_.count(k) > 0; }
    const std::set<std::string>& keysDownThisFrame() const { return down_; }
    const std::set<std::string>& keysUpThisFrame() const { return up_; }
    // The keys pressed this frame as the keyboard names them, before any binding: for choosing one.
    const std::set<std::string>& physicalKeysDownThisFrame() const { return physicalDown_; }
    glm::vec2 pointerPosition() const { return pointer_; }
    glm::vec2 pointerDelta() const { return pointerDelta_; }
    bool pointerHeld(int button = 0) const { return button >= 0 && button < 3 && buttons_[button]; }
    bool pointerPressed(int button = 0) const { return button >= 0 && button < 3 && pressed_[button]; }
    bool pointerReleased(int button = 0) const { return button >= 0 && button < 3 && released_[button]; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Named axes: "Horizontal", "Vertical" (from keys), "Mouse X", "Mouse Y" (pointer movement
    // this frame, in units of 1/20 of the pointer's pixels, as engines usually scale them; the
    // first finger on the screen moves the pointer too, so a drag turns what a mouse would).
    float axis(const std::string& name) const;

    // Pointer presses and releases of this frame, for the UI.
    struct PointerEvent {
        int id;  // -1 mouse, else touch id
        bool down;
        glm::vec2 position;
    };
    const std::vector<PointerEvent>& pointerEvents() const { return events_; }

  private:
    struct Queued {
        enum Kind { Key, Move, Button, TouchEv } kind;
        std::string key;
        bool down = false;
        int id = 0;
        TouchPhase phase = TouchPhase::Began;
        glm::vec2 pos{0.0f};
    };
    std::vector<Queued> queue_;
    std::set<std::string> held_, down_, up_, physicalDown_;
    std::map<std::string, std::string> bindings_, heldAs_;  // physical -> game key; held physical -> its key
    glm::vec2 pointer_{0.0f}, pointerDelta_{0.0f};
    int primaryTouch_ = -1;
    bool captured_ = false;  // the touch that moves the pointer, -1 none
    bool buttons_[3] = {false, false, false};
    bool pressed_[3] = {false, false, false};
    bool released_[3] = {false, false, false};
    std::vector<Touch> touches_;
    std::vector<PointerEvent> events_;
    std::map<std::string, float> axes_, pendingAxes_;
};

}  // namespace ll
