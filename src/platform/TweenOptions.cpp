/*
 * Keeps the options in a flat list with one entry per key, ignoring letter case; setting a key
 * again replaces its spelling and value but keeps its place in the order.
 */
#include "platform/TweenOptions.hpp"

#include <cctype>

namespace ll {

std::string TweenOptions::lower(std::string_view s) {
    std::string r(s);
    // std::tolower is undefined for negative values, so a char that may be signed goes through
    // unsigned char first.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

TweenOptions& TweenOptions::set(std::string key, Value v) {
    const std::string k = lower(key);
    for (auto& e : entries_)
        if (lower(e.key) == k) {
            e.key = std::move(key);
            e.value = std::move(v);
            return *this;
        }
    entries_.push_back({std::move(key), std::move(v)});
    return *this;
}

const Value* TweenOptions::find(std::string_view key) const {
    const std::string k = lower(key);
    for (auto& e : entries_)
        if (lower(e.key) == k) return &e.value;
    return nullptr;
}

}  // namespace ll
