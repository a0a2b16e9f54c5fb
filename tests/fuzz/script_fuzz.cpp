// An automation script, read into its commands before the game starts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/GameSetup.hpp"
#include "app/ScriptParser.hpp"

// Class and field names are checked against the registry, so it is filled first, as the game does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ll::GameSetup::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ll::ScriptParser::Parsed parsed = ll::ScriptParser::parse(text);
    if (!parsed.error.empty()) return 0;
    // A script that reads runs every command at a time the run reaches.
    for (const auto& c : parsed.commands)
        if (!c || !std::isfinite(c->at) || c->at < 0 || c->at > ll::ScriptParser::kLastTime) __builtin_trap();
    return 0;
}
