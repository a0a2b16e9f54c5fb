#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <vector>

namespace ll {

// Bullet's tree broadphase that can keep the proxies round one box at hand. Every proxy made,
// moved or removed goes through here, so it knows the moment the list stops holding all that
// may touch the box; until then a ray inside the box is cast among the list, without the walk
// down both trees that is most of a short ray's cost.
class WatchedBroadphase : public btDbvtBroadphase {
  public:
    // The proxies whose tree boxes meet lo..hi, moving set first and each depth first, as
    // Bullet's ray walk meets them; the box is watched from now on.
    void watch(const btVector3& lo, const btVector3& hi);
    // Whether lo..hi lies in the watched box and nothing that may touch it is missing.
    bool covers(const btVector3& lo, const btVector3& hi) const;
    const std::vector<btBroadphaseProxy*>& near() const { return near_; }
    void forget();

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;

  private:
    bool meets(const btVector3& lo, const btVector3& hi) const;
    bool listed(const btBroadphaseProxy* proxy) const;

    bool watching_ = false;
    btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
    std::vector<btBroadphaseProxy*> near_;
    std::vector<uint32_t> listedIn_;  // by proxy id: the watch a proxy was listed in
    uint32_t watchId_ = 0;
};

}  // namespace ll
