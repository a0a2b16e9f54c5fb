#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/Options.hpp"

namespace ll {

class Runtime;
class WindowModule;

// What the program adds to a bare runtime: physics, the game's scenes, simulated services, and the
// window and autopilot modes. Kept apart from App so tests can set up a runtime the same way.
class GameSetup {
  public:
    // Names every component class of every layer in the registry; once per process, and before
    // install returns.
    static void registerClasses();
    // Returns an empty string on success, else why the game cannot start.
    static std::string install(Runtime& rt, const Options& opt);
    static bool hasWindow();
    static int runWindow(Runtime& rt, const Options& opt, std::function<bool()> perFrame);
    static int runAutoplay(Runtime& rt, const Options& opt);
    // The window's picture, while a script runs in it; empty on success, else what went wrong.
    static std::string screenshot(Runtime& rt, const std::string& file);
    // The window a script's screenshots come from, for loops other than runWindow's; nullptr: none.
    static void useScriptWindow(Runtime& rt, WindowModule* window);
    // The picture last saved under that name in this run, rows from the top; false when none.
    static bool picture(Runtime& rt, const std::string& file, std::vector<unsigned char>& rgb, int& width,
                        int& height);
    // Losing the window's focus pauses a run.
    static void pauseOnFocusLoss(Runtime& rt);
};

}  // namespace ll
