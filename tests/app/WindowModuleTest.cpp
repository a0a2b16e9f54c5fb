// The window is a module beside the program (or in the installed lib/loopline); a program whose
// module is missing or damaged says which and where, exits 2 as for any window that cannot
// open, and a headless run of the same program never looks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

#ifdef LOOPLINE_HAS_WINDOW
TEST(WindowModule, AMissingOrDamagedModuleIsNamedAndTheWindowRunExitsTwo) {
    const struct {
        const char* what;
        const char* moduleText;  // null: no module beside the program
        const char* wanted;
    } cases[] = {
        {"missing", nullptr, "loopline-window.so is not beside "},
        {"damaged", "not a shared object", "bin/loopline-window.so does not load: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = test::freshDir(std::string("window-module-") + c.what);
        fs::create_directories(dir / "bin");
        const fs::path bin = dir / "bin" / "loopline";
        fs::copy_file(LOOPLINE_BINARY, bin);
        if (c.moduleText) test::writeFile(dir / "bin" / "loopline-window.so", c.moduleText);
        test::writeFile(dir / "run.llscript", "at 0.1 expect scene MainMenu\n");
        const std::vector<std::string> common{"--data-dir", (dir / "data").string(), "--start-scene",
                                              "MainMenu"};
        std::vector<std::string> window = common;
        window.insert(window.end(), {"--script", (dir / "run.llscript").string()});
        test::ProgramRun r = test::runProgramAt(bin.string(), window);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("loopline: no window: the window module "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.wanted), std::string::npos) << r.output;
        // Headless, the same program plays the same script without its module.
        std::vector<std::string> headless = window;
        headless.push_back("--headless");
        r = test::runProgramAt(bin.string(), headless);
        EXPECT_EQ(r.status, 0) << r.output;
    }
}
#endif

}  // namespace
}  // namespace ll
