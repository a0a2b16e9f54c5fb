#pragma once
#include <SDL.h>

#include <glm/glm.hpp>
#include <map>
#include <string>

namespace ll {

class Input;

// Turns SDL events into the runtime's input model: keys by the game's names, the mouse as
// pointer button 0..2, fingers as touches, and a gamepad pressing the same keys the keyboard
// does (stick and d-pad steer, triggers drive, A nitro, B/Start pause, Y camera, X reset).
// Positions are window pixels with the origin at the bottom left.
class InputMapper {
  public:
    explicit InputMapper(Input& input) : input_(input) {}
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // False when the event is not input.
    bool handle(const SDL_Event& e, int windowWidth, int windowHeight);
    // Lets go of every held key, button and finger (the window lost focus).
    void releaseAll();
    static std::string keyName(SDL_Keycode key);

  private:
    void hold(const std::string& key, bool down);
    void stick(const char* negative, const char* positive, float value, int& state);

    Input& input_;
    std::map<std::string, int> holds_;  // keyboard and pad may hold one key together
    std::map<SDL_FingerID, int> fingers_;
    std::map<SDL_FingerID, glm::vec2> fingerPos_;
    int nextFinger_ = 0;
    bool mouse_[3] = {false, false, false};
    glm::vec2 mousePos_{0.0f};
    SDL_GameController* pad_ = nullptr;
    int stickX_ = 0, stickY_ = 0, throttle_ = 0, brake_ = 0;
};

}  // namespace ll
