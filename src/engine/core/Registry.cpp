/*
 * Holds the process-wide class table behind Registry and the per-thread pointer to the current
 * clone context.
 */
#include "engine/core/Registry.hpp"

namespace ll {

CloneContext*& CloneContext::current() {
    static thread_local CloneContext* ctx = nullptr;
    return ctx;
}

Registry& Registry::instance() {
    static Registry r;
    return r;
}

// A repeated name returns the entry made first, so pointers kept by Registry::of stay valid.
ClassInfo& Registry::add(const std::string& name) {
    auto& slot = classes_[name];
    if (!slot) {
        slot = std::make_unique<ClassInfo>();
        slot->name = name;
    }
    return *slot;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::classNames() const {
    std::vector<std::string> out;
    for (auto& [n, _] : classes_) out.push_back(n);
    return out;
}

}  // namespace ll
