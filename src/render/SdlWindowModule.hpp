#pragma once
#include "render/WindowModule.hpp"

namespace ll {

// The module's side of WindowModule: the SDL window of this folder.
class SdlWindowModule : public WindowModule {
  public:
    int run(Runtime& rt, const Window::Options& options, std::function<bool()> perFrame) override;
    int drive(Runtime& rt, const Window::Options& options, std::function<bool(float dt)> step,
              std::string& error) override;
    std::string screenshot(const std::string& file, std::vector<unsigned char>& rgb, int& width,
                           int& height) override;

  private:
    Window* open_ = nullptr;  // the window of the running loop
};

}  // namespace ll

// The module's entry point, looked up by WindowModule::kEntryName.
extern "C" ll::WindowModule* loopline_window_module();
