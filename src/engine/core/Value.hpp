#pragma once
#include <string>
#include <variant>

namespace ll {

// The argument or result of an operation called by name, and the value of a plain field.
using Value = std::variant<std::monostate, bool, int, float, std::string>;

inline bool isNumber(const Value& v) {
    return std::holds_alternative<int>(v) || std::holds_alternative<float>(v);
}
inline double toNumber(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return 0.0;
}
std::string toText(const Value& v);

}  // namespace ll
