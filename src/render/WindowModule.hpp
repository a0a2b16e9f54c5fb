#pragma once
#include <functional>
#include <string>
#include <vector>

#include "render/Window.hpp"

namespace ll {

class Runtime;

// The window as the program reaches it: the window, drawing and sound are a module of their own
// (loopline-window.so) that the program loads only when a window opens, so a headless run maps
// no SDL, GL or sound library. The module and the program are built together, so the interface
// is plain C++; only its entry point has C linkage, to be found by name.
class WindowModule {
  public:
    static constexpr const char* kFileName = "loopline-window.so";
    static constexpr const char* kEntryName = "loopline_window_module";
    using Entry = WindowModule* (*)();

    virtual ~WindowModule() = default;
    // Window::run; perFrame runs before every frame and ends the loop by returning false.
    virtual int run(Runtime& rt, const Window::Options& options, std::function<bool()> perFrame) = 0;
    // A loop of the caller's own (the replay viewer): opens the window, then every frame takes
    // the events and calls step(dt), which moves the world as it likes, and shows the picture.
    // Ends when step returns false or the window closes; 2 with `error` when it cannot open.
    virtual int drive(Runtime& rt, const Window::Options& options, std::function<bool(float dt)> step,
                      std::string& error) = 0;
    // While run() or drive() is in its loop: the picture the window shows, written to a PNG and read back
    // (RGB rows from the top). Empty on success, else what went wrong.
    virtual std::string screenshot(const std::string& file, std::vector<unsigned char>& rgb, int& width,
                                   int& height) = 0;
};

}  // namespace ll
