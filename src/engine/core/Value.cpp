/*
 * Turns a Value into text by trying each alternative in turn; floats use the short %g form and an
 * empty Value gives "(none)".
 */
#include "engine/core/Value.hpp"

#include <cstdio>

namespace ll {

std::string toText(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", *f);
        return buf;
    }
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return "(none)";
}

}  // namespace ll
