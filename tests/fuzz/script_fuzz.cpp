// An automation script, read and checked before the game starts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ScriptRunner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ll::ScriptRunner script;
    std::string error;
    if (script.loadText(text, error)) (void)script.lastTime();
    return 0;
}
