// The script command `at T ad NETWORK KIND EVENT [data]`: an event of a simulated ad network, as
// that network raises it.
#include <vector>

#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {
namespace {

std::vector<std::string> afterVerb(const ScriptRunner::Command& c) {
    return {c.words.begin() + 1, c.words.end()};
}

[[maybe_unused]] const bool registered = [] {
    ScriptRunner::addCommand(
        "ad",
        [](Runtime& rt, const ScriptRunner::Command& c) {
            return AdServices::in(rt).raiseEvent(afterVerb(c));
        },
        [](const ScriptRunner::Command& c) { return AdServices::checkEvent(afterVerb(c)); });
    return true;
}();

}  // namespace
}  // namespace ll
