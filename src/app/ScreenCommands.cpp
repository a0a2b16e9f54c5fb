// "at T screen W H full|window": the screen size and mode the device was last given.
// "at T screenshot FILE.png": the window's picture, in window runs.
#include <string>

#include "app/GameSetup.hpp"
#include "app/NumberText.hpp"
#include "app/ScriptParser.hpp"
#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"

namespace ll {
namespace {

// Changes nothing, only compares. A mismatch names both sides, as in "expected screen 1280 720
// window, found 1920 1080 full".
class ScreenExpectation : public ScriptCommand {
  public:
    int width = 0, height = 0;
    bool full = false;
    std::string run(Runtime& rt) override {
        const Device& d = rt.device();
        if (d.screenWidth == width && d.screenHeight == height && d.fullScreen == full) return "";
        auto text = [](int w, int h, bool f) {
            return std::to_string(w) + " " + std::to_string(h) + " " + (f ? "full" : "window");
        };
        return "expected screen " + text(width, height, full) + ", found " +
               text(d.screenWidth, d.screenHeight, d.fullScreen);
    }
};

// Whatever text GameSetup::screenshot returns becomes the result of the command, so a non-empty
// one counts as its failure.
class ScreenshotCommand : public ScriptCommand {
  public:
    std::string file;
    std::string run(Runtime& rt) override { return GameSetup::screenshot(rt, file); }
};

}  // namespace

// Each entry builds a command from the words of a line, or returns null with error set, so a
// malformed line is refused when it is read and not when its time comes. The verb itself is w[0]
// and is included in the word counts.
void addScreenScriptVerbs(ScriptParser::Table& t) {
    t["screen"] = [](const ScriptParser::Words& w, std::string& error) -> std::unique_ptr<ScriptCommand> {
        auto c = std::make_unique<ScreenExpectation>();
        // The count is tested first, as the later tests index up to w[3].
        if (w.size() != 4 || !NumberText::whole(w[1], c->width) || !NumberText::whole(w[2], c->height) ||
            (w[3] != "full" && w[3] != "window")) {
            error = "expected \"screen W H full|window\"";
            return nullptr;
        }
        c->full = w[3] == "full";
        return c;
    };
    t["screenshot"] = [](const ScriptParser::Words& w, std::string& error) -> std::unique_ptr<ScriptCommand> {
        if (!GameSetup::hasWindow()) {
            error = "the command screenshot is not available in this build";
            return nullptr;
        }
        if (w.size() != 2) {
            error = "expected \"screenshot FILE.png\"";
            return nullptr;
        }
        const std::string f = ScriptParser::textOf(w[1]);
        // Five characters is the shortest name with something before the ending: "a.png" passes,
        // ".png" does not. Testing the length first also keeps size() - 4 from wrapping around.
        // Two dots in a row are refused anywhere, so "a..b.png" fails too.
        if (f.size() < 5 || f.substr(f.size() - 4) != ".png" || f.find("..") != std::string::npos) {
            error = "screenshot takes a .png file name without ..";
            return nullptr;
        }
        auto c = std::make_unique<ScreenshotCommand>();
        c->file = f;
        return c;
    };
}

}  // namespace ll
