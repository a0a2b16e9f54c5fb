#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Value.hpp"

namespace ll {

class Component;

// A control's call of an operation by name on a component, with an optional argument.
struct UiBinding {
    Handle<Component> target;
    std::string op;
    Value arg;
};

// Runs every binding of a list; a binding whose target is gone does nothing.
void fire(const std::vector<UiBinding>& bindings);

}  // namespace ll
