// The build's settings, checked at start.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/services/Settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input has no terminating null, so the size is passed along and zero bytes inside it
    // survive.
    std::string text(reinterpret_cast<const char*>(data), size);
    ll::Settings settings;
    std::string error;
    settings.loadText(text, error);
    return 0;
}
