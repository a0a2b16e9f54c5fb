#include "render/SdlWindowModule.hpp"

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

std::string SdlWindowModule::screenshot(const std::string& file, std::vector<unsigned char>& rgb, int& width,
                                        int& height) {
    if (!open_) return "screenshots need the window (run without --headless)";
    if (!open_->screenshot(file)) return "could not write the screenshot " + file;
    if (!open_->capture(rgb, width, height)) return "could not read the picture back for " + file;
    return "";
}

}  // namespace ll

extern "C" ll::WindowModule* loopline_window_module() {
    static ll::SdlWindowModule module;
    return &module;
}
