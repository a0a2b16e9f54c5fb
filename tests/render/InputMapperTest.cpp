/*
 * Feeds hand-made SDL events through the mapper and reads the result from the game's Input,
 * covering keys, mouse, fingers and gamepad. Each test follows the same path: feed passes an event
 * to the mapper, snapshot() makes what arrived visible as the state of one frame, and the queries
 * then read that state. Without a snapshot between feeding and asking, the checks would see the
 * previous frame. Presses and releases show for a single snapshot, whereas a held key stays until
 * it is let go.
 */
#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include "engine/services/Input.hpp"
#include "render/InputMapper.hpp"

namespace ll {
namespace {

// Builds a keyboard event from a zeroed one, so whatever a test does not set, such as modifiers,
// is zero rather than leftover memory.
SDL_Event key(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

class InputMapperTest : public ::testing::Test {
  protected:
    // Must stay declared before the mapper, which is constructed from it: members are initialised
    // in declaration order.
    Input input;
    InputMapper mapper{input};
    // Every event is handled as if the window were 400 by 300, and the positions expected below
    // follow from that size.
    void feed(const SDL_Event& e) { mapper.handle(e, 400, 300); }
};

TEST_F(InputMapperTest, KeysCarryTheGamesNames) {
    const std::pair<SDL_Keycode, const char*> table[] = {{SDLK_LEFT, "Left"},
                                                         {SDLK_RIGHT, "Right"},
                                                         {SDLK_UP, "Up"},
                                                         {SDLK_DOWN, "Down"},
                                                         {SDLK_a, "A"},
                                                         {SDLK_d, "D"},
                                                         {SDLK_w, "W"},
                                                         {SDLK_s, "S"},
                                                         {SDLK_c, "C"},
                                                         {SDLK_RETURN, "Return"},
                                                         {SDLK_SPACE, "Space"},
                                                         {SDLK_ESCAPE, "Escape"},
                                                         {SDLK_LCTRL, "LeftControl"},
                                                         {SDLK_1, "1"}};
    for (auto& [k, name] : table) EXPECT_EQ(InputMapper::keyName(k), name);

    feed(key(SDLK_LEFT, true));
    feed(key(SDLK_LEFT, true, true));  // auto-repeat is not a new press
    input.snapshot();
    EXPECT_TRUE(input.key("Left"));
    EXPECT_TRUE(input.keyDown("Left"));
    // Nothing was fed since the last snapshot, so the press is no longer new.
    input.snapshot();
    EXPECT_FALSE(input.keyDown("Left"));
    feed(key(SDLK_LEFT, false));
    input.snapshot();
    EXPECT_FALSE(input.key("Left"));
    EXPECT_TRUE(input.keyUp("Left"));
}

TEST_F(InputMapperTest, MouseIsPointerZeroWithTheOriginAtTheBottom) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    feed(e);
    input.snapshot();
    EXPECT_TRUE(input.pointerPressed(0));
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    // SDL counts y from the top and the game from the bottom: 300 - 20 = 280.
    EXPECT_EQ(input.pointerEvents()[0].position, glm::vec2(10, 280));

    // The copy SDL makes of a finger as a mouse is dropped: the finger arrives as a touch.
    SDL_Event m{};
    // The real button is still down from above. If this release got through, pointer 0 would be
    // let go and the check below would fail.
    m.type = SDL_MOUSEBUTTONUP;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.which = SDL_TOUCH_MOUSEID;
    feed(m);
    input.snapshot();
    EXPECT_TRUE(input.pointerHeld(0));
}

TEST_F(InputMapperTest, FingersBecomeTouchesWithPhases) {
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 77;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.5f;
    feed(f);
    input.snapshot();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    // Finger coordinates are fractions of the window: 0.25 of 400 is 100, and 0.5 of 300 is 150.
    EXPECT_EQ(input.touches()[0].position, glm::vec2(100, 150));
    f.type = SDL_FINGERMOTION;
    // The event keeps finger id 77, so this continues the same touch, now at x = 200.
    f.tfinger.x = 0.5f;
    feed(f);
    input.snapshot();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    f.type = SDL_FINGERUP;
    feed(f);
    input.snapshot();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
}

TEST_F(InputMapperTest, GamepadHoldsTheKeyboardsKeys) {
    SDL_Event ax{};
    ax.type = SDL_CONTROLLERAXISMOTION;
    ax.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // Nearly full left, as SDL's axis values run from -32768 to 32767.
    ax.caxis.value = -30000;
    feed(ax);
    SDL_Event btn{};
    btn.type = SDL_CONTROLLERBUTTONDOWN;
    btn.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    feed(btn);
    input.snapshot();
    EXPECT_TRUE(input.key("Left"));
    EXPECT_TRUE(input.key("Space"));

    // Keyboard and stick both hold Left; letting go of one keeps it held.
    feed(key(SDLK_LEFT, true));
    ax.caxis.value = 12000;  // inside the hysteresis band: no change
    feed(ax);
    // Back at the centre the stick gives up its hold, and the keyboard's alone must keep Left
    // down.
    ax.caxis.value = 0;
    feed(ax);
    input.snapshot();
    EXPECT_TRUE(input.key("Left"));
    // The last holder lets go, so now the key really goes up.
    feed(key(SDLK_LEFT, false));
    input.snapshot();
    EXPECT_FALSE(input.key("Left"));
}

TEST_F(InputMapperTest, ReleaseAllLetsGoOfEverything) {
    feed(key(SDLK_UP, true));
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    feed(e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 5;
    feed(f);
    // Makes the key, button and finger count as held before everything is released.
    input.snapshot();
    mapper.releaseAll();
    input.snapshot();
    EXPECT_FALSE(input.key("Up"));
    EXPECT_FALSE(input.pointerHeld(0));
    // The touch is still listed in the snapshot that reports its end, so the count is one, not
    // zero.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    // A key released after focus came back is not a second release.
    feed(key(SDLK_UP, false));
    // The release made by releaseAll was used up by the previous snapshot, so a keyUp seen here
    // could come only from the late event.
    input.snapshot();
    EXPECT_FALSE(input.keyUp("Up"));
}

}  // namespace
}  // namespace ll
#endif
