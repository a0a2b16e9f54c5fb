#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

// The rule of the objects that outlive scene changes: the first copy stores itself in its static
// `instance` and survives; a copy created later destroys its own scene object.
template <class T>
class SurvivingInstance {
  public:
    // True when `self` is (now) the surviving instance.
    static bool claim(T& self, Handle<T>& instance) {
        if (instance && instance.get() != &self) {
            self.runtime().destroy(self.object());
            return false;
        }
        instance = &self;
        self.runtime().survive(self.object());
        return true;
    }
};

}  // namespace ll
