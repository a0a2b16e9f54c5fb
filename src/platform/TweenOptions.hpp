#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Value.hpp"
#include "platform/TweenTypes.hpp"

namespace ll {

// The key/value table a tween is started with. Keys match without regard to letter case;
// numbers may be whole or fractional; ease and loop types go in as their numbers.
class TweenOptions {
  public:
    struct Entry {
        std::string key;
        Value value;
    };

    TweenOptions() = default;
    // Pairs of key and value: TweenOptions("z", 1, "time", 6, "looptype", "pingPong").
    template <class... A>
    explicit TweenOptions(std::string key, A&&... rest) {
        add(std::move(key), std::forward<A>(rest)...);
    }

    TweenOptions& set(std::string key, Value v);
    TweenOptions& set(std::string key, double v) { return set(std::move(key), Value(static_cast<float>(v))); }
    TweenOptions& set(std::string key, float v) { return set(std::move(key), Value(v)); }
    TweenOptions& set(std::string key, int v) { return set(std::move(key), Value(v)); }
    TweenOptions& set(std::string key, const char* v) { return set(std::move(key), Value(std::string(v))); }
    TweenOptions& set(std::string key, std::string v) { return set(std::move(key), Value(std::move(v))); }
    TweenOptions& set(std::string key, EaseType v) { return set(std::move(key), static_cast<int>(v)); }
    TweenOptions& set(std::string key, LoopType v) { return set(std::move(key), static_cast<int>(v)); }

    // The value of a key, whatever its letter case; the last one set wins.
    const Value* find(std::string_view key) const;
    const std::vector<Entry>& entries() const { return entries_; }
    static std::string lower(std::string_view s);

  private:
    void add() {}
    template <class V, class... A>
    void add(std::string key, V&& value, A&&... rest) {
        set(std::move(key), std::forward<V>(value));
        add(std::forward<A>(rest)...);
    }
    std::vector<Entry> entries_;
};

}  // namespace ll
