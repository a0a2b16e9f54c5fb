#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ll {

class Runtime;

// Named scenes in build order; position 0 is the start-up scene. A layout function builds a
// scene's objects and components into the runtime.
class SceneRegistry {
  public:
    using Layout = std::function<void(Runtime&)>;
    void add(std::string name, Layout layout) { scenes_.push_back({std::move(name), std::move(layout)}); }
    int indexOf(const std::string& name) const {
        for (size_t i = 0; i < scenes_.size(); ++i)
            if (scenes_[i].name == name) return static_cast<int>(i);
        return -1;
    }
    int count() const { return static_cast<int>(scenes_.size()); }
    const std::string& name(int i) const { return scenes_.at(i).name; }
    const Layout& layout(int i) const { return scenes_.at(i).layout; }

  private:
    struct Entry {
        std::string name;
        Layout layout;
    };
    std::vector<Entry> scenes_;
};

}  // namespace ll
