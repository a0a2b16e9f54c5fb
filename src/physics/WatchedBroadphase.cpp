/*
 * Gathers the proxies whose tree boxes meet one watched box, and drops that list as soon as an
 * unlisted proxy may touch the box or a listed one is destroyed. watch() fills the list and stamps
 * each proxy's id with the current watch number. The create, destroy and move overrides test the
 * box or those stamps before they pass the call on to Bullet. Once forget() has run, covers()
 * answers no until the next watch().
 */
#include "physics/WatchedBroadphase.hpp"

#include <algorithm>

namespace ll {

void WatchedBroadphase::watch(const btVector3& lo, const btVector3& hi) {
    struct Collect : btDbvt::ICollide {
        WatchedBroadphase* self;
        void Process(const btDbvtNode* leaf) override {
            auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
            self->near_.push_back(proxy);
            const auto id = static_cast<size_t>(proxy->m_uniqueId);
            // Ids index the table directly, so it grows to fit the highest one met. New slots hold
            // 0, which no watch uses as its number.
            if (id >= self->listedIn_.size()) self->listedIn_.resize(id + 1, 0);
            self->listedIn_[id] = self->watchId_;
        }
    } collect;
    collect.self = this;
    near_.clear();
    // A fresh id unlists every proxy of the last watch at once.
    if (++watchId_ == 0) {
        // When the 32-bit counter wraps, old stamps could match a number used again, so all are
        // cleared and counting restarts at 1.
        std::fill(listedIn_.begin(), listedIn_.end(), 0);
        watchId_ = 1;
    }
    lo_ = lo;
    hi_ = hi;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (btDbvt& set : m_sets) set.collideTV(set.m_root, box, collect);
    watching_ = true;
}

bool WatchedBroadphase::covers(const btVector3& lo, const btVector3& hi) const {
    return watching_ && lo.x() >= lo_.x() && lo.y() >= lo_.y() && lo.z() >= lo_.z() && hi.x() <= hi_.x() &&
           hi.y() <= hi_.y() && hi.z() <= hi_.z();
}

void WatchedBroadphase::forget() {
    watching_ = false;
    near_.clear();
}

// Touching faces count as meeting: with a watched side of 0..10, a box at 10..12 still ends the
// watch.
bool WatchedBroadphase::meets(const btVector3& lo, const btVector3& hi) const {
    return lo.x() <= hi_.x() && hi.x() >= lo_.x() && lo.y() <= hi_.y() && hi.y() >= lo_.y() &&
           lo.z() <= hi_.z() && hi.z() >= lo_.z();
}

// forget() leaves the stamps in place, so callers must test watching_ first.
bool WatchedBroadphase::listed(const btBroadphaseProxy* proxy) const {
    const auto id = static_cast<size_t>(proxy->m_uniqueId);
    return id < listedIn_.size() && listedIn_[id] == watchId_;
}

btBroadphaseProxy* WatchedBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                  int shapeType, void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask, btDispatcher* dispatcher) {
    // The list is never extended: a newcomer that meets the box ends the watch.
    if (watching_ && meets(aabbMin, aabbMax)) forget();
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
}

void WatchedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The list must not keep a proxy that is gone; one never listed leaves it whole.
    if (watching_ && listed(proxy)) forget();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void WatchedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    // A listed proxy may move anywhere: the ray meets its box as it is then. An unlisted one
    // coming into the box would be missed.
    if (watching_ && !listed(proxy) && meets(aabbMin, aabbMax)) forget();
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void WatchedBroadphase::resetPool(btDispatcher* dispatcher) {
    // near_ holds raw proxy pointers, so it is emptied before the pool is reset.
    forget();
    btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace ll
