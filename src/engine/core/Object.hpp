#pragma once
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace ll {

class Runtime;

// A scene object: name, tag, own active flag, ordered children, a transform and components.
// Objects are owned by their parent (or by the runtime at the top level); everything else
// refers to them through Handle<Object>.
class Object {
  public:
    Object(Runtime& rt, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Runtime& runtime() const { return *rt_; }
    std::string name;
    std::string tag;

    // --- activity
    bool activeSelf() const { return active_; }
    bool activeInWorld() const { return activeInWorld_; }
    void setActive(bool on);
    bool isTemplate() const { return template_; }
    bool inWorld() const { return inWorld_; }

    // --- hierarchy
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Object* findChild(const std::string& childName) const;  // direct child by name
    Object& root();
    // Moves this object under newParent (nullptr: top level). keepWorld keeps the world pose.
    void setParent(Object* newParent, bool keepWorld = true);
    Object& addChild(std::string childName);

    // --- transform (local values are stored; world values derived and cached)
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    // A write that leaves the bits as they were moves nothing, so the stamps stay.
    void setLocalPosition(const glm::vec3& p) {
        if (sameBits(p, localPosition_)) return;
        localPosition_ = p;
        localMoved();
    }
    void setLocalRotation(const glm::quat& q) {
        if (sameBits(q, localRotation_)) return;
        localRotation_ = q;
        localMoved();
    }
    void setLocalScale(const glm::vec3& s) {
        if (sameBits(s, localScale_)) return;
        localScale_ = s;
        localMoved();
    }
    void setLocalPose(const glm::vec3& p, const glm::quat& q) {
        setLocalPosition(p);
        setLocalRotation(q);
    }
    void translateLocal(const glm::vec3& d) { setLocalPosition(localPosition_ + d); }
    glm::mat4 localMatrix() const;
    glm::mat4 worldMatrix() const { return world().matrix; }
    glm::vec3 position() const { return world().position; }
    glm::quat rotation() const { return world().rotation; }
    // Changes whenever the world pose may have changed (this object's or an ancestor's local
    // pose, or the parent), so a caller can skip work for objects that stayed put.
    uint64_t worldStamp() const { return world().stamp; }
    // Counts every local write and reparenting of any object: while it stands still, no pose
    // anywhere has changed.
    static uint64_t writeCount() { return writes_; }
    // Marks this object and everything above it: their writes count in watchedWriteCount(), so
    // whatever follows this object's pose (a static piece of the physics world) can skip its
    // check while that count stands still.
    void watchPose();
    static uint64_t watchedWriteCount() { return watchedWrites_; }
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    void setPose(const glm::vec3& world, const glm::quat& worldRotation);
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }
    // Euler angles in degrees, applied z then x then y (roll, pitch, yaw), as the game uses them.
    glm::vec3 localEuler() const;
    void setLocalEuler(const glm::vec3& deg);
    glm::vec3 euler() const;
    void setEuler(const glm::vec3& deg);
    // Rotation about the vertical axis, degrees.
    float heading() const { return euler().y; }

    // --- components
    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Answers are kept per class until the object's components change: scripts ask every frame,
    // and each miss is a cast of every component.
    template <class T>
    T* getComponent() const {
        const void* key = &lookupKey<T>;
        for (const Lookup& l : lookups_)
            if (l.key == key) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) {
                found = t;
                break;
            }
        lookups_.push_back({key, found});
        return found;
    }
    template <class T>
    T* getComponentInChildren() const;  // this object first, then descendants depth-first
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    std::shared_ptr<const void> lifeToken() const { return life_; }
    bool destroyed() const { return destroying_; }
    bool survivesLoad() const { return survive_; }

  private:
    friend class Runtime;
    template <class T>
    static constexpr char lookupKey = 0;
    struct Lookup {
        const void* key;
        void* found;
    };
    mutable std::vector<Lookup> lookups_;
    // The components or their destroyed flags changed.
    void componentsChanged() { lookups_.clear(); }
    template <class T>
    static bool sameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    // The world pose as last derived. It holds while the object's own local pose is unchanged
    // and its parent's stamp is the one it was derived from; a parent's move shows in its stamp.
    struct WorldCache {
        glm::mat4 matrix{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 position{0.0f};
        uint64_t parentStamp = 0;
        uint64_t stamp = 0;   // 0: never derived
        uint64_t writes = 0;  // the count of writes when it was last checked
        // The matrix's inverse, for children placed in world terms; derived when first asked.
        glm::mat4 inverse{1.0f};
        uint64_t inverseStamp = 0;
    };
    const glm::mat4& worldInverse() const;
    // Every local write and reparenting, across all objects: while it stands still, a pose
    // checked once holds without walking up the chain again.
    static uint64_t writes_;
    static uint64_t watchedWrites_;
    void localMoved() {
        localDirty_ = true;
        ++writes_;
        if (watched_) ++watchedWrites_;
    }
    // Asked far more often than anything moves: the check stays inline, the walk up does not.
    const WorldCache& world() const { return world_.writes == writes_ ? world_ : derive(); }
    const WorldCache& derive() const;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);

    Runtime* rt_;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool activeInWorld_ = false;
    bool inWorld_ = false;
    bool template_ = false;
    bool survive_ = false;
    bool destroying_ = false;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable bool localDirty_ = true;
    bool watched_ = false;  // so is every object above it
    mutable WorldCache world_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

template <class T>
T* Object::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
void Object::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (auto& ch : children_) ch->getComponentsInChildren(out, includeInactive);
}

template <class T>
void Handle<T>::remapInClone() {
    CloneContext* ctx = CloneContext::current();
    if (!ctx || !get()) return;
    if constexpr (std::is_base_of_v<Object, T>) {
        if (Object* o = ctx->mapObject(ptr_)) assign(o);
    } else {
        const Component* old = ptr_;
        if (!ctx->mapObject(&old->object())) return;
        Handle* self = this;
        ctx->fixups.push_back([self, old, ctx] {
            auto it = ctx->components.find(old);
            if (it != ctx->components.end()) self->assign(static_cast<T*>(it->second));
        });
    }
}

}  // namespace ll
