#pragma once
#include <functional>
#include <unordered_map>
#include <vector>

namespace ll {

class Object;
class Component;

// While a template is copied, handles inside the copied tree are pointed at the copies.
// Object handles are remapped at once; component handles once every component exists.
class CloneContext {
  public:
    static CloneContext*& current();

    std::unordered_map<const Object*, Object*> objects;
    std::unordered_map<const Component*, Component*> components;
    std::vector<std::function<void()>> fixups;

    Object* mapObject(const Object* o) const {
        auto it = objects.find(o);
        return it == objects.end() ? nullptr : it->second;
    }
    void finish() {
        for (auto& f : fixups) f();
        fixups.clear();
    }
};

}  // namespace ll
