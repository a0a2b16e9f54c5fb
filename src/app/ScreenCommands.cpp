// "at T screen W H full|window": the screen size and mode the device was last given.
#include <string>

#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"

namespace ll {
namespace {

const bool registered = [] {
    ScriptRunner::addCommand(
        "screen",
        [](Runtime& rt, const ScriptRunner::Command& c) -> std::string {
            const Device& d = rt.device();
            const std::string found = std::to_string(d.screenWidth) + " " + std::to_string(d.screenHeight) +
                                      " " + (d.fullScreen ? "full" : "window");
            const std::string want = c.words[1] + " " + c.words[2] + " " + c.words[3];
            return found == want ? "" : "expected screen " + want + ", found " + found;
        },
        [](const ScriptRunner::Command& c) -> std::string {
            if (c.words.size() != 4 || (c.words[3] != "full" && c.words[3] != "window"))
                return "expected \"screen W H full|window\"";
            return "";
        });
    return true;
}();

}  // namespace
}  // namespace ll
