#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ll {

class Runtime;

// The playable window: an SDL2 window with an OpenGL 3.3 core context, drawing the runtime's
// scene and UI, feeding its input model and playing its audio sources.
//
// One pass of the loop: SDL events -> input model (focus loss releases everything and calls
// onFocusLost) -> perFrame -> rt.frame(dt) -> audio -> swap. The picture is drawn at the
// runtime's drawing step (Runtime::drawHook), so end-of-frame routines, destroys and scene changes
// of that frame come after it; if a frame skips the hook, it is drawn after rt.frame().
//
// Without a display SDL falls back to its "offscreen" driver by itself; the window refuses that
// (the game would play unseen) unless offscreenAllowed, which tests and benchmarks use.
class Window {
  public:
    struct Options {
        bool realtime = true;  // frame times from the wall clock, else fixedDt each frame
        bool offscreenAllowed = false;
        int width = 1280, height = 720;
        float fixedDt = 1.0f / 60.0f;
        bool vsync = true;  // only with realtime
        std::string title = "Loopline";
        std::function<void()> onFocusLost;  // the game pauses here
    };

    // Opens the window and runs until the player closes it, the game quits or perFrame returns
    // false. Returns 0, or 2 with a message on stderr when no display or no OpenGL 3.3 exists.
    static int run(Runtime& rt, const Options& options, std::function<bool()> perFrame = {});
    static int run(Runtime& rt, const Options& options, std::function<bool(Window&)> perFrame);

    // The loop's parts, for tests and benchmarks. nullptr with the reason in error.
    static std::unique_ptr<Window> open(Runtime& rt, const Options& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Handles pending SDL events; false once the player closed the window.
    bool pumpEvents();
    // rt.frame(dt), drawing, audio and the swap.
    void frame(float dt);
    // Drawing, audio and the swap of the state as it stands, without a frame of the runtime (a
    // paused replay still shows its moving camera).
    void present(float dt = 0.0f);
    // Waits until the GPU has finished the frames so far (benchmarks time whole pictures).
    void finish();

    // Draws the current state and writes it as a PNG; the same picture the next swap would show.
    bool screenshot(const std::string& file);
    // The current state drawn and read back: RGB rows from the top.
    bool capture(std::vector<unsigned char>& rgb, int& width, int& height);

    int width() const;
    int height() const;
    std::string videoDriver() const;
    std::string glRenderer() const;
    struct Stats {
        double drawMs = 0;  // CPU time of the last picture's commands
        int meshesDrawn = 0, meshesCulled = 0, uiElements = 0, batches = 0;
        long triangles = 0, shadowTriangles = 0, lines = 0;
        bool sound = false;
        float sceneScale = 1;  // the 3D view's resolution against the window's, this frame
        int fontAtlases = 0;   // glyph atlases held after the frame
        int meshBlocks = 0;    // shared buffers holding static meshes
    };
    Stats stats() const;

  private:
    struct Impl;
    Window();
    std::unique_ptr<Impl> impl_;
};

}  // namespace ll
