#pragma once
#include <filesystem>
#include <string>

namespace ll {

class Log;
class WindowModule;

// Finds and loads the window module the first time a window opens; a run that opens none never
// maps it, nor the SDL, GL and sound libraries it links.
class WindowModuleLoader {
  public:
    // The module for a program at `executable`: beside it (a build folder), else in the
    // installed place relative to its bin/ folder. Empty when neither holds it.
    static std::filesystem::path find(const std::filesystem::path& executable);
    // Loads it once per process and keeps it loaded (SDL and GL drivers do not unload cleanly).
    // Null with the reason in `error` when it is missing or does not load.
    static WindowModule* load(Log& log, std::string& error);
};

}  // namespace ll
