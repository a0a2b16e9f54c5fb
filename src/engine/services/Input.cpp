/*
 * Turns queued input events into one stable state per frame. The source methods only append to a
 * queue; snapshot() clears what belonged to the last frame, replays the queue in arrival order and
 * empties it, and the const queries read the result. Held keys, held buttons, the pointer position
 * and unfinished touches carry over between frames, while presses, releases and movement last for
 * one. Mouse and primary finger share the same pointer position, so either one's movement feeds
 * the mouse axes.
 */
#include "engine/services/Input.hpp"

#include <algorithm>

namespace ll {

void Input::keyEvent(const std::string& key, bool down) { queue_.push_back({Queued::Key, key, down}); }
void Input::pointerMove(glm::vec2 pos) { queue_.push_back({Queued::Move, {}, false, 0, TouchPhase::Moved, pos}); }
void Input::pointerButton(int button, bool down, glm::vec2 pos) {
    queue_.push_back({Queued::Button, {}, down, button, TouchPhase::Began, pos});
}
void Input::touchEvent(int id, TouchPhase phase, glm::vec2 pos) {
    queue_.push_back({Queued::TouchEv, {}, false, id, phase, pos});
}

void Input::snapshot() {
    down_.clear();
    up_.clear();
    pointerDelta_ = {0, 0};
    events_.clear();
    for (bool& b : pressed_) b = false;
    for (bool& b : released_) b = false;
    // Touches that ended last frame are gone; the others stand still unless moved below.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    for (auto& q : queue_) {
        switch (q.kind) {
            case Queued::Key:
                if (q.down) {
                    // The insert succeeds only for a key not already held, so repeated down events
                    // report one press. A key pressed and released between two snapshots is in
                    // both down_ and up_ though no longer held, so a quick tap is not lost.
                    if (!captured_ && held_.insert(q.key).second) down_.insert(q.key);
                } else if (held_.erase(q.key)) {
                    up_.insert(q.key);
                }
                break;
            case Queued::Move:
                pointerDelta_ += q.pos - pointer_;
                pointer_ = q.pos;
                break;
            case Queued::Button:
                // A click carries its own position, so the pointer moves there first and the jump
                // counts as movement.
                pointerDelta_ += q.pos - pointer_;
                pointer_ = q.pos;
                // Only a change of state counts: a second down without an up between gives no new
                // press or event.
                if (q.id >= 0 && q.id < 3 && buttons_[q.id] != q.down) {
                    buttons_[q.id] = q.down;
                    (q.down ? pressed_ : released_)[q.id] = true;
                    if (q.id == 0) events_.push_back({-1, q.down, q.pos});
                }
                break;
            case Queued::TouchEv: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == q.id; });
                if (q.phase == TouchPhase::Began) {
                    if (it == touches_.end()) {
                        touches_.push_back({q.id, q.pos, {0, 0}, TouchPhase::Began});
                        events_.push_back({q.id, true, q.pos});
                        // The first finger down steers the pointer axes as a mouse would; where
                        // it lands is no movement.
                        if (primaryTouch_ < 0) {
                            primaryTouch_ = q.id;
                            pointer_ = q.pos;
                        }
                    }
                } else if (it != touches_.end()) {
                    if (q.id == primaryTouch_) {
                        pointerDelta_ += q.pos - pointer_;
                        pointer_ = q.pos;
                        // Fingers still down do not take over the pointer; the next one to land
                        // does.
                        if (q.phase == TouchPhase::Ended) primaryTouch_ = -1;
                    }
                    // Several moves in one frame add up: from x 10 to 14 and then to 11 gives a
                    // delta of 1.
                    it->deltaPosition += q.pos - it->position;
                    it->position = q.pos;
                    if (q.phase == TouchPhase::Ended) {
                        // An ended touch stays listed for this frame, so readers see the Ended
                        // phase, and the next snapshot removes it.
                        it->phase = TouchPhase::Ended;
                        events_.push_back({q.id, false, q.pos});
                    } else if (it->phase != TouchPhase::Began) {
                        // A touch that lands and moves within one frame keeps Began, so its start
                        // is not hidden.
                        it->phase = TouchPhase::Moved;
                    }
                }
                break;
            }
        }
    }
    queue_.clear();
    // Set axes keep their value in later frames until they are set again.
    for (auto& [k, v] : pendingAxes_) axes_[k] = v;
    pendingAxes_.clear();
}

float Input::axis(const std::string& name) const {
    if (name == "Mouse X") return pointerDelta_.x / 20.0f;
    if (name == "Mouse Y") return pointerDelta_.y / 20.0f;
    // A value from setAxis, even 0, takes precedence over the keys below, but not over the mouse
    // axes above.
    if (auto it = axes_.find(name); it != axes_.end()) return it->second;
    auto pair = [&](const char* neg, const char* neg2, const char* pos, const char* pos2) {
        float v = 0;
        // Both keys of one side count once, and opposite sides cancel: Left with A gives -1, Left
        // with D gives 0.
        if (key(neg) || key(neg2)) v -= 1;
        if (key(pos) || key(pos2)) v += 1;
        return v;
    };
    if (name == "Horizontal") return pair("Left", "A", "Right", "D");
    if (name == "Vertical") return pair("Down", "S", "Up", "W");
    return 0.0f;
}

}  // namespace ll
