/*
 * Runs a runtime's frames in a window, either through the window's own loop with a callback or by
 * stepping them here, and takes pictures of that window. Both loops leave open_ pointing at their
 * window only while they run, which is what screenshot() goes by.
 */
#include "render/SdlWindowModule.hpp"

#include <algorithm>
#include <chrono>

namespace ll {

int SdlWindowModule::run(Runtime& rt, const Window::Options& options, std::function<bool()> perFrame) {
    std::function<bool(Window&)> loop = [this, perFrame](Window& win) {
        open_ = &win;
        return !perFrame || perFrame();
    };
    const int status = Window::run(rt, options, loop);
    open_ = nullptr;
    return status;
}

int SdlWindowModule::drive(Runtime& rt, const Window::Options& options, std::function<bool(float dt)> step,
                           std::string& error) {
    auto win = Window::open(rt, options, error);
    if (!win) return 2;
    open_ = win.get();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (win->pumpEvents()) {
        float dt = options.fixedDt;
        if (options.realtime) {
            const auto now = Clock::now();
            // A stall counts as at most a tenth of a second: 0.5 s between two frames still steps
            // by 0.1.
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
            last = now;
        }
        if (!step(dt)) break;
        win->present(dt);
    }
    // win owns the window and lets go of it on return, so the pointer is cleared first.
    open_ = nullptr;
    return 0;
}

std::string SdlWindowModule::screenshot(const std::string& file, std::vector<unsigned char>& rgb, int& width,
                                        int& height) {
    if (!open_) return "screenshots need the window (run without --headless)";
    if (!open_->screenshot(file)) return "could not write the screenshot " + file;
    if (!open_->capture(rgb, width, height)) return "could not read the picture back for " + file;
    return "";
}

}  // namespace ll

extern "C" ll::WindowModule* loopline_window_module() {
    // One instance, built on the first call and kept here; callers must not delete it.
    static ll::SdlWindowModule module;
    return &module;
}
