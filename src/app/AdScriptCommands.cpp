// The script command `at T ad NETWORK KIND EVENT [data]`: an event of a simulated ad network, as
// that network raises it.
#include <vector>

#include "app/ScriptParser.hpp"
#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {
namespace {

class AdEventCommand : public ScriptCommand {
  public:
    std::vector<std::string> words;  // NETWORK KIND EVENT [data]
    std::string run(Runtime& rt) override { return AdServices::in(rt).raiseEvent(words); }
};

}  // namespace

void addAdScriptVerb(ScriptParser::Table& t) {
    t["ad"] = [](const ScriptParser::Words& w, std::string& error) -> std::unique_ptr<ScriptCommand> {
        auto c = std::make_unique<AdEventCommand>();
        c->words.assign(w.begin() + 1, w.end());
        error = AdServices::checkEvent(c->words);
        if (!error.empty()) return nullptr;
        return c;
    };
}

}  // namespace ll
