#include "engine/ui/UiBinding.hpp"

#include "engine/core/Component.hpp"

namespace ll {

void fire(const std::vector<UiBinding>& bindings) {
    // Copy first: an operation may rebuild the list it was called from.
    auto list = bindings;
    for (auto& b : list)
        if (Component* c = b.target.get(); c && !c->destroyed()) c->call(b.op, b.arg);
}

}  // namespace ll
