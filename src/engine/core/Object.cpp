/*
 * Keeps a scene object's place in the tree, whether it is active there, and its world pose.
 * Activity runs downwards: a change of flag or parent is worked out again for the object and
 * passed on to its children only where the result differs. Poses are derived on demand: local
 * values are stored, a write only marks them dirty and raises a shared counter, and the next read
 * climbs to the parents and derives what is out of date. Setters in world terms convert to local
 * values first.
 */
#include "engine/core/Object.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/PhysicsSystem.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which has to read as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
// Rotation applied z, then x, then y.
glm::quat fromEuler(const glm::vec3& deg) {
    glm::vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
// Reads the angles back from the matrix that fromEuler's order gives, where row 1, column 2 is
// -sin x.
glm::vec3 toEuler(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int r, int c) { return m[c][r]; };
    float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // With x near 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y
        // carries both: 90, 30, 10 comes back as 90, 20, 0.
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}
}  // namespace

Object::Object(Runtime& rt, std::string n) : name(std::move(n)), rt_(&rt) {}
Object::~Object() = default;

void Object::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    if (!inWorld_) return;
    refreshActive(parent_ ? parent_->activeInWorld_ : true);
}

void Object::refreshActive(bool parentActive) {
    bool now = parentActive && active_ && inWorld_ && !destroying_;
    bool was = activeInWorld_;
    // An unchanged result ends the walk, since the children take nothing but this result from
    // above.
    if (now == was) return;
    activeInWorld_ = now;
    if (now) {
        if (!rt_->building()) rt_->createComponentsOf(*this);
    } else {
        rt_->disableComponentsOf(*this);
    }
    for (auto& c : children_) c->refreshActive(now);
}

Object* Object::findChild(const std::string& childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

Object& Object::addChild(std::string childName) {
    return rt_->createObject(childName, this);
}

void Object::setParent(Object* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    rt_->structureChanged();
    // Read while the old parent is still linked, because both are derived through it.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    // Take ownership out of the old place.
    std::unique_ptr<Object> self;
    auto& from = parent_ ? parent_->children_ : (template_ ? rt_->templates_ : rt_->roots_);
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == this) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    }
    if (!self) return;
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(std::move(self));
    } else {
        (template_ ? rt_->templates_ : rt_->roots_).push_back(std::move(self));
    }
    // The local scale is kept as it is, so the world scale can change under a scaled parent.
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
    // A new chain above: the world pose is derived again (the local values may be the same).
    localMoved();
    // Everything above a watched object must be watched too, or watchPose() would stop short.
    if (watched_ && parent_) parent_->watchPose();
    if (inWorld_) refreshActive(parent_ ? parent_->activeInWorld_ : true);
}

glm::mat4 Object::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

// Starts above the 0 in a fresh cache, so the first read of a pose goes to derive().
uint64_t Object::writes_ = 1;
uint64_t Object::watchedWrites_ = 1;

void Object::watchPose() {
    for (Object* o = this; o && !o->watched_; o = o->parent_) o->watched_ = true;
}

const Object::WorldCache& Object::derive() const {
    WorldCache& w = world_;
    const WorldCache* up = parent_ ? &parent_->world() : nullptr;
    const uint64_t parentStamp = up ? up->stamp : 0;
    // Noted even when nothing changed, so that reads return inline until the next write anywhere.
    w.writes = writes_;
    // A parent that went from stamp 5 to 9 no longer matches the 5 kept here, so the child is
    // derived again.
    if (!localDirty_ && w.parentStamp == parentStamp) return w;
    // The same arithmetic as deriving it afresh through the chain, so cached values are exact.
    const glm::mat4 local = localMatrix();
    if (up) {
        w.matrix = up->matrix * local;
        w.position = glm::vec3(up->matrix * glm::vec4(localPosition_, 1.0f));
        w.rotation = up->rotation * localRotation_;
    } else {
        w.matrix = local;
        w.position = localPosition_;
        w.rotation = localRotation_;
    }
    w.parentStamp = parentStamp;
    localDirty_ = false;
    // Unique across objects, so a new parent never looks like the old one.
    static uint64_t nextStamp = 0;
    w.stamp = ++nextStamp;
    return w;
}

const glm::mat4& Object::worldInverse() const {
    const WorldCache& w = world();
    if (w.inverseStamp != w.stamp) {
        world_.inverse = glm::inverse(w.matrix);
        world_.inverseStamp = w.stamp;
    }
    return w.inverse;
}

void Object::setPosition(const glm::vec3& world) {
    // With an unrotated parent at x 10 and scale 2, world x 14 is stored as local x 2.
    setLocalPosition(parent_ ? glm::vec3(parent_->worldInverse() * glm::vec4(world, 1.0f)) : world);
}

void Object::setRotation(const glm::quat& world) {
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world)
                             : glm::normalize(world));
}

void Object::setPose(const glm::vec3& world, const glm::quat& worldRotation) {
    setPosition(world);
    setRotation(worldRotation);
}

glm::vec3 Object::transformPoint(const glm::vec3& local) const {
    return glm::vec3(worldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Object::localEuler() const {
    return toEuler(localRotation_);
}
void Object::setLocalEuler(const glm::vec3& deg) {
    setLocalRotation(fromEuler(deg));
}
glm::vec3 Object::euler() const {
    return toEuler(rotation());
}
void Object::setEuler(const glm::vec3& deg) {
    setRotation(fromEuler(deg));
}

void Object::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    rt_->structureChanged();
    // Read before the move below leaves c empty.
    const bool listens = (c->hooks() & Component::kTriggerHooks) != 0;
    components_.push_back(std::move(c));
    // Drops the kept lookups, or a getComponent() that found nothing earlier would go on answering
    // null.
    componentsChanged();
    if (inWorld_ && activeInWorld_ && !rt_->building()) rt_->createComponentsOf(*this);
    if (listens && inWorld_ && rt_->physics()) rt_->physics()->triggerListenersChanged(*this);
}

}  // namespace ll
