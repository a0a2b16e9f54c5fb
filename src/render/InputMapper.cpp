/*
 * Translates SDL events into key, pointer and touch calls on Input. Keyboard keys, pad buttons,
 * sticks and triggers all end in hold(), which counts the holders of each key name so that Input
 * hears just the first press and the last release. The mouse and the fingers keep their own state
 * beside it, with y turned to point up. That shared state is what lets releaseAll() end whatever
 * is still down and lets handle() ignore the late releases that follow.
 */
#include "render/InputMapper.hpp"

#include <cmath>

#include "engine/services/Input.hpp"

namespace ll {

InputMapper::~InputMapper() {
    if (pad_) SDL_GameControllerClose(pad_);
}

// Keys that share a name, such as Return and keypad Enter, also share one count in hold(). An
// empty result means the key has no name, and handle() then drops it.
std::string InputMapper::keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        case SDLK_UP:
            return "Up";
        case SDLK_DOWN:
            return "Down";
        case SDLK_RETURN:
            return "Return";
        case SDLK_KP_ENTER:
            return "Return";
        case SDLK_SPACE:
            return "Space";
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_AC_BACK:
            return "Escape";  // the phone's back key
        case SDLK_LCTRL:
            return "LeftControl";
        case SDLK_RCTRL:
            return "RightControl";
        case SDLK_LSHIFT:
            return "LeftShift";
        case SDLK_RSHIFT:
            return "RightShift";
        case SDLK_LALT:
            return "LeftAlt";
        case SDLK_RALT:
            return "RightAlt";
        case SDLK_TAB:
            return "Tab";
        case SDLK_BACKSPACE:
            return "Backspace";
        default:
            break;
    }
    // SDL's letter keycodes are the lower-case ASCII values, so SDLK_c gives 'A' + 2, "C", the
    // same name the pad's Y button presses.
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>(key));
    const char* n = SDL_GetKeyName(key);
    return n ? n : "";
}

void InputMapper::hold(const std::string& key, bool down) {
    int& n = holds_[key];
    // With Space down on the keyboard and A on the pad the count goes 0, 1, 2 and back to 0: the
    // press is sent at the first step and the release at the last.
    if (down && n++ == 0) input_.keyEvent(key, true);
    // The n > 0 test drops a release whose press releaseAll() has already ended, so the count
    // cannot go negative.
    if (!down && n > 0 && --n == 0) input_.keyEvent(key, false);
}

void InputMapper::stick(const char* negative, const char* positive, float value, int& state) {
    // Hysteresis so a stick resting near the threshold does not chatter.
    int want = state;
    // Between 0.3 and 0.5 the old state stands: 0.6 presses the positive key, 0.4 keeps it held
    // and 0.2 lets it go, while 0.4 coming from rest presses nothing.
    if (value < -0.5f)
        want = -1;
    else if (value > 0.5f)
        want = 1;
    else if (std::abs(value) < 0.3f)
        want = 0;
    if (want == state) return;
    // The old direction is let go before the new one is pressed, so a stick thrown from one side
    // to the other never holds both.
    if (state == -1) hold(negative, false);
    if (state == 1) hold(positive, false);
    if (want == -1) hold(negative, true);
    if (want == 1) hold(positive, true);
    state = want;
}

bool InputMapper::handle(const SDL_Event& e, int w, int h) {
    // SDL counts y down from the top: in a window 720 high, y = 20 becomes 700.
    auto flip = [h](float x, float y) { return glm::vec2(x, static_cast<float>(h) - y); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A repeat has no release of its own, so counting it in hold() would leave the key
            // stuck down.
            if (e.key.repeat) return true;
            std::string name = keyName(e.key.keysym.sym);
            if (!name.empty()) hold(name, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // the finger events carry it
            mousePos_ = flip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            input_.pointerMove(mousePos_);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            // Side buttons have no slot in mouse_, so they stop here before b is used as an index.
            if (b < 0) return true;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mousePos_ = flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (mouse_[b] != down) input_.pointerButton(b, down, mousePos_);
            mouse_[b] = down;
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
            // Finger coordinates come as fractions of the window: x = 0.5 at a width of 1280 is
            // pixel 640.
            glm::vec2 p = flip(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            auto id = e.tfinger.fingerId;
            if (e.type == SDL_FINGERDOWN) {
                // Fingers are numbered in the order they land. If 0 and 1 are down and 0 lifts,
                // the next one is 2; numbering restarts at 0 once no finger is left.
                fingers_[id] = nextFinger_++;
                fingerPos_[id] = p;
                input_.touchEvent(fingers_[id], TouchPhase::Began, p);
            } else if (auto it = fingers_.find(id); it != fingers_.end()) {
                fingerPos_[id] = p;
                input_.touchEvent(it->second, e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved,
                                  p);
                if (e.type == SDL_FINGERUP) fingers_.erase(it), fingerPos_.erase(id);
            }
            if (fingers_.empty()) nextFinger_ = 0;
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index, while on removal it is an instance id, hence the
            // joystick lookup there. One pad is used at a time.
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && SDL_GameControllerGetJoystick(pad_) &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                stick("Left", "Right", 0, stickX_);
                stick("Up", "Down", 0, stickY_);
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* key = nullptr;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    key = "Left";
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    key = "Right";
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    key = "Up";
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    key = "Down";
                    break;
                case SDL_CONTROLLER_BUTTON_A:
                    key = "Space";
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    key = "Escape";
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    key = "Escape";
                    break;
                case SDL_CONTROLLER_BUTTON_Y:
                    key = "C";
                    break;
                case SDL_CONTROLLER_BUTTON_X:
                    key = "Return";
                    break;
                default:
                    break;
            }
            if (key) hold(key, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = static_cast<float>(e.caxis.value) / 32767.0f;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    stick("Left", "Right", v, stickX_);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    stick("Up", "Down", v, stickY_);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    // A trigger rests at 0 and only goes positive, so both sides name the same
                    // key. It shares that key's count with the stick and the d-pad.
                    stick("Up", "Up", v, throttle_);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    stick("Down", "Down", v, brake_);
                    break;
                default:
                    break;
            }
            return true;
        }
        default:
            return false;
    }
}

void InputMapper::releaseAll() {
    // One release goes out per key however many holders it had.
    for (auto& [key, n] : holds_)
        if (n > 0) input_.keyEvent(key, false), n = 0;
    // Cleared along with the counts: a stick still pushed over would otherwise match its old
    // state, and its key would not be pressed again.
    stickX_ = stickY_ = throttle_ = brake_ = 0;
    for (int b = 0; b < 3; ++b)
        if (mouse_[b]) input_.pointerButton(b, false, mousePos_), mouse_[b] = false;
    // Each finger ends at its last known position; later motion or lift events for it find no
    // entry and send nothing.
    for (auto& [id, n] : fingers_) input_.touchEvent(n, TouchPhase::Ended, fingerPos_[id]);
    fingers_.clear();
    fingerPos_.clear();
    nextFinger_ = 0;
}

}  // namespace ll
