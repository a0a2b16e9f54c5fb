#pragma once
#include <filesystem>
#include <string>

#include "app/Options.hpp"

namespace ll {

class Runtime;
class ScriptRunner;

// The loopline program: command line, start-up, the headless or window loop, automation.
class App {
  public:
    static int main(int argc, char** argv);
    // Sets up a runtime the way the program does (settings, store, physics, scenes).
    // Returns 0 on success, else the exit status with a message already printed.
    static int setUp(Runtime& rt, const Options& opt);
    static std::filesystem::path defaultDataDir();
    static void shutDown(Runtime& rt);
    // --records: one line per personal best.
    static int printRecords(const Options& opt);
    // Reads --script into `script`: 0, or 2 with the reason printed.
    static int loadScript(const Options& opt, ScriptRunner& script);
};

}  // namespace ll
