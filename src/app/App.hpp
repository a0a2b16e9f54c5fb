#pragma once
#include <filesystem>
#include <string>

#include "app/Options.hpp"

namespace ll {

class Runtime;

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
};

}  // namespace ll
