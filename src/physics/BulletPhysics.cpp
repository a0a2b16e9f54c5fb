#include "physics/BulletPhysics.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/Collider.hpp"
#include "physics/Physics.hpp"
#include "physics/PhysicsBody.hpp"
#include "physics/Rigidbody.hpp"
#include "physics/WatchedBroadphase.hpp"

namespace ll {

namespace {

// Collision groups. Triggers meet only bodies; rays (wheels included) never see triggers. A
// volume and a body are tested only when one of the two objects has trigger hooks: kListener
// marks bodies that do, and a volume without hooks looks for nothing else.
enum Group : int { kDynamic = 1, kStatic = 2, kKinematic = 4, kTrigger = 16, kListener = 32 };
constexpr int kMaskDynamic = kDynamic | kStatic | kKinematic | kTrigger;
constexpr int kMaskKinematic = kDynamic | kTrigger;
constexpr int kMaskStatic = kDynamic;
constexpr int kMaskTrigger = kDynamic | kKinematic;
constexpr int kMaskQuietTrigger = kListener;
constexpr int kRayMask = kDynamic | kStatic | kKinematic;
constexpr int kKinematicRestSteps = 100;  // two seconds, as Bullet waits for a dynamic body
// Rays whose box is under this on every side keep the broadphase's proxies round them, this far
// past the box: a car at speed takes a dozen frames or more to leave it.
constexpr float kWatchSpan = 24.0f;
constexpr float kWatchMargin = 8.0f;

// Whether trigger enter and exit on o would reach any component.
bool listens(const Object& o) {
    for (auto& c : o.components())
        if (!c->destroyed() && (c->hooks() & Component::kTriggerHooks)) return true;
    return false;
}

btVector3 bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
glm::quat gl(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

btRigidBody* rigid(btCollisionObject* o) {
    return o ? btRigidBody::upcast(o) : nullptr;
}

glm::vec3 worldScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

// Whether the owner is where physics last put it or found it; the stamp answers most asks
// without comparing matrices.
inline bool unmoved(PhysicsBody& p, const Object& o) {
    const uint64_t stamp = o.worldStamp();
    if (stamp == p.lastStamp) return true;
    if (o.worldMatrix() != p.lastWorld) return false;
    p.lastStamp = stamp;
    return true;
}
inline void remember(PhysicsBody& p, const Object& o) {
    p.lastWorld = o.worldMatrix();
    p.lastStamp = o.worldStamp();
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool underBody(const Object& o) {
    for (const Object* a = o.parent(); a; a = a->parent())
        if (a->getComponent<Rigidbody>()) return true;
    return false;
}

void writeObject(Object& o, glm::vec3 p, glm::quat q) {
    if (!o.parent())
        o.setLocalPose(p, q);
    else
        o.setPose(p, q);
}

// A triangle mesh turned into Bullet's tree once per mesh and world.
struct MeshShape {
    std::shared_ptr<const Mesh> mesh;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

bool liveCollider(const Collider* c, const Collider* exclude) {
    return c != exclude && c->enabled() && !c->destroyed() && c->object().activeInWorld() &&
           !c->object().destroyed();
}

bool liveBody(const Rigidbody* rb) {
    return rb && rb->enabled() && !rb->destroyed() && rb->object().activeInWorld() &&
           !rb->object().destroyed();
}

// Solid and trigger colliders that make up the body on root: its own and those of descendants
// without a body of their own.
void collect(Object& node, Object& root, const Collider* exclude, std::vector<Collider*>& solids,
             std::vector<Collider*>& triggers) {
    if (&node != &root && liveBody(node.getComponent<Rigidbody>())) return;
    for (auto& comp : node.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && liveCollider(c, exclude))
            (c->isTrigger ? triggers : solids).push_back(c);
    for (auto& ch : node.children())
        if (ch->activeInWorld()) collect(*ch, root, exclude, solids, triggers);
}

// Ray that skips triggers, one collision object and everything under one object. Plain boxes
// (roads, ground, chassis) are hit exactly here: Bullet's iterative cast is centimetres off on
// large boxes, which makes wheels hop.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const Object* ignore,
                const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), ignore_(ignore), skip_(skip) {
        m_collisionFilterGroup = kDynamic;
        m_collisionFilterMask = kRayMask;
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (co == skip_) return false;
        PhysicsBody* p = BulletPhysics::bodyOf(co);
        if (!p || p->kind == PhysicsBody::Kind::Trigger) return false;
        if (ignore_ && BulletPhysics::within(p->owner.get(), ignore_)) return false;
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        if (co->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        hitBox(co);
        return false;
    }
    // The closest hit, in the game's terms; false when nothing was hit.
    bool report(glm::vec3 from, glm::vec3 to, RayHit& out, float& fraction,
                const btCollisionObject** hitObject, int* part) const {
        if (!hasHit()) return false;
        fraction = m_closestHitFraction;
        out.point = gl(m_hitPointWorld);
        out.normal = glm::normalize(gl(m_hitNormalWorld));
        out.distance = fraction * glm::length(to - from);
        if (hitObject) *hitObject = m_collisionObject;
        if (part) *part = this->part;
        return true;
    }
    void hitBox(const btCollisionObject* co) const {
        auto* box = static_cast<const btBoxShape*>(co->getCollisionShape());
        btVector3 h = box->getHalfExtentsWithMargin();
        const btTransform& t = co->getWorldTransform();
        btTransform inv = t.inverse();
        btVector3 o = inv(m_rayFromWorld);
        btVector3 d = inv.getBasis() * (m_rayToWorld - m_rayFromWorld);
        btScalar tmin = 0, tmax = 1;
        int axis = -1;
        for (int a = 0; a < 3; ++a) {
            if (std::abs(d[a]) < 1e-12f) {
                if (o[a] < -h[a] || o[a] > h[a]) return;
                continue;
            }
            btScalar t1 = (-h[a] - o[a]) / d[a], t2 = (h[a] - o[a]) / d[a];
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > tmin) {
                tmin = t1;
                axis = a;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return;
        }
        if (axis < 0 || tmin >= m_closestHitFraction) return;  // starts inside, or something nearer
        btVector3 n(0, 0, 0);
        n[axis] = d[axis] > 0 ? -1 : 1;
        auto* self = const_cast<RayCallback*>(this);
        self->m_closestHitFraction = tmin;
        self->m_collisionObject = co;
        self->m_hitNormalWorld = t.getBasis() * n;
        self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, tmin);
        self->part = -1;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const Object* ignore_;
    const btCollisionObject* skip_;
    int part = -1;
};

const btDbvtNode* leafOf(const btDbvtNode* leaf) {
    return leaf;
}
const btDbvtNode* leafOf(const btBroadphaseProxy* proxy) {
    return static_cast<const btDbvtProxy*>(proxy)->leaf;
}

// What Bullet's own ray walk does at each leaf, with the same numbers, so hits come out the
// same: the leaf's box against the ray, then the filter, then the shape.
template <class Leaves>
void castAmong(const Leaves& leaves, const btVector3& f, const btVector3& t, RayCallback& cb) {
    btVector3 dir = t - f;
    dir.normalize();
    btVector3 inv;
    unsigned signs[3];
    for (int a = 0; a < 3; ++a) {
        inv[a] = dir[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[a];
        signs[a] = inv[a] < 0.0;
    }
    const btScalar lambdaMax = dir.dot(t - f);
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(f);
    toT.setIdentity();
    toT.setOrigin(t);
    for (const auto& item : leaves) {
        const btDbvtNode* leaf = leafOf(item);
        const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1.f;
        if (!btRayAabb2(f, inv, signs, bounds, tmin, 0.f, lambdaMax)) continue;
        if (cb.m_closestHitFraction == btScalar(0.f)) break;
        auto* co = static_cast<btCollisionObject*>(
            static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
        if (cb.needsCollision(co->getBroadphaseHandle()))
            btCollisionWorld::rayTestSingle(fromT, toT, co, co->getCollisionShape(), co->getWorldTransform(),
                                            cb);
    }
}

}  // namespace

struct BulletPhysics::Impl {
    explicit Impl(Runtime& r) : rt(r) {}
    ~Impl() { clear(); }

    Runtime& rt;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<WatchedBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<const btDbvtNode*> rayLeaves;  // raycastFirst's, kept for its storage
    std::shared_ptr<int> token;
    uint64_t nextId = 1;
    std::map<uint64_t, std::shared_ptr<PhysicsBody>> pieces;
    // The same pieces in id order, bodies apart from volumes and statics, for the per-step passes.
    std::vector<PhysicsBody*> bodies, others;
    std::vector<PhysicsBody*> riders;  // the volumes of `others` that ride on a body
    // Some free volume may still count down its waking steps: the statics pass cannot be skipped.
    bool anyWaking = true;
    std::map<const Mesh*, std::shared_ptr<MeshShape>> meshCache;

    using Pair = std::pair<uint64_t, uint64_t>;  // trigger id, body id
    std::set<Pair> overlaps, current;
    std::set<Pair> overlapsByBody;  // overlaps turned round, so a body finds its own without a search
    struct Event {
        Pair key;
        Handle<Object> trigger, other;
        bool enter;
    };
    std::vector<Event> pendingExits;
    std::vector<Handle<Rigidbody>> queuedBodies;
    std::vector<Handle<Collider>> queuedColliders;
    bool dispatching = false;
    bool silent = false;  // teardown: pieces go without trigger events
    // Object::writeCount() when every body last followed its object: no write since, and none
    // can have been moved by code (new bodies start where their objects are).
    uint64_t syncedWrites = 0;
    // Object::watchedWriteCount() after the last pass over statics and volumes.
    uint64_t staticsWrites = 0;

    void clear() {
        // The world detaches its objects on destruction, so it goes first.
        world.reset();
        pieces.clear();
        bodies.clear();
        others.clear();
        riders.clear();
        meshCache.clear();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
        overlaps.clear();
        overlapsByBody.clear();
        current.clear();
        pendingExits.clear();
        queuedBodies.clear();
        queuedColliders.clear();
        syncedWrites = 0;
        staticsWrites = 0;
    }

    void build() {
        clear();
        // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms: megabytes
        // cleared on every scene load, for far fewer pairs in touch at once. Past its pool Bullet
        // allocates each one on its own, so a bigger level still steps the same.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = 256;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        config = std::make_unique<btDefaultCollisionConfiguration>(pools);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<WatchedBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        world->setGravity(btVector3(0, -kGravity, 0));
        // Sleeping statics and triggers keep their boxes; we refresh the ones we move.
        world->setForceUpdateAllAabbs(false);
        world->setInternalTickCallback(&Impl::tick, this);
        token = std::make_shared<int>(0);
        nextId = 1;
    }

    // After every substep: which trigger volumes overlap which bodies, by exact contact points.
    static void tick(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        btDispatcher* d = w->getDispatcher();
        for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
            btPersistentManifold* m = d->getManifoldByIndexInternal(i);
            PhysicsBody* a = bodyOf(m->getBody0());
            PhysicsBody* b = bodyOf(m->getBody1());
            if (!a || !b) continue;
            bool ta = a->kind == PhysicsBody::Kind::Trigger, tb = b->kind == PhysicsBody::Kind::Trigger;
            if (ta == tb) continue;
            PhysicsBody* trig = ta ? a : b;
            PhysicsBody* other = ta ? b : a;
            if (other->kind != PhysicsBody::Kind::Body || trig->attachedTo == other->id) continue;
            for (int j = 0, np = m->getNumContacts(); j < np; ++j)
                if (m->getContactPoint(j).getDistance() < 0) {
                    self->current.insert({trig->id, other->id});
                    break;
                }
        }
    }

    void deliver(const Event& e) {
        Object* a = e.trigger.get();
        Object* b = e.other.get();
        if (!a || !b) return;
        rt.dispatchTrigger(*a, *b, e.enter);
        rt.dispatchTrigger(*b, *a, e.enter);
    }

    void flushPendingExits() {
        while (!pendingExits.empty()) {
            auto list = std::move(pendingExits);
            pendingExits.clear();
            for (auto& e : list) deliver(e);
        }
    }

    Event event(const Pair& k, bool enter) {
        Event e{k, {}, {}, enter};
        if (auto it = pieces.find(k.first); it != pieces.end()) e.trigger = it->second->owner;
        if (auto it = pieces.find(k.second); it != pieces.end()) e.other = it->second->owner;
        return e;
    }

    // Takes a piece out of the world; its overlaps end with an exit.
    void removePiece(uint64_t id) {
        auto it = pieces.find(id);
        if (it == pieces.end()) return;
        std::shared_ptr<PhysicsBody> p = it->second;
        std::vector<Pair> gone;
        for (auto o = overlaps.lower_bound({id, 0}); o != overlaps.end() && o->first == id; ++o)
            gone.push_back(*o);
        for (auto o = overlapsByBody.lower_bound({id, 0}); o != overlapsByBody.end() && o->first == id; ++o)
            gone.push_back({o->second, o->first});
        std::sort(gone.begin(), gone.end());
        std::vector<Event> exits;
        for (const Pair& k : gone) {
            exits.push_back(event(k, false));
            overlaps.erase(k);
            overlapsByBody.erase({k.second, k.first});
        }
        for (auto* a : p->actions) world->removeAction(a);
        p->actions.clear();
        auto& flat = p->kind == PhysicsBody::Kind::Body ? bodies : others;
        flat.erase(std::find(flat.begin(), flat.end(), p.get()));
        if (p->attachedTo) riders.erase(std::find(riders.begin(), riders.end(), p.get()));
        if (auto* body = rigid(p->object.get()))
            world->removeRigidBody(body);
        else
            world->removeCollisionObject(p->object.get());
        pieces.erase(it);
        if (silent) return;
        if (dispatching) {
            pendingExits.insert(pendingExits.end(), exits.begin(), exits.end());
        } else {
            for (auto& e : exits) deliver(e);
        }
    }

    btCollisionShape* meshShape(const std::shared_ptr<const Mesh>& mesh, glm::vec3 scale, PhysicsBody& p) {
        auto& entry = meshCache[mesh.get()];
        if (!entry) {
            entry = std::make_shared<MeshShape>();
            entry->mesh = mesh;
            entry->indices.assign(mesh->indices.begin(), mesh->indices.end());
            btIndexedMesh im;
            im.m_numTriangles = static_cast<int>(entry->indices.size() / 3);
            im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(entry->indices.data());
            im.m_triangleIndexStride = 3 * sizeof(int);
            im.m_numVertices = static_cast<int>(mesh->positions.size());
            im.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->positions.data());
            im.m_vertexStride = sizeof(glm::vec3);
            im.m_indexType = PHY_INTEGER;
            im.m_vertexType = PHY_FLOAT;
            entry->array = std::make_unique<btTriangleIndexVertexArray>();
            entry->array->addIndexedMesh(im, PHY_INTEGER);
            entry->shape = std::make_unique<btBvhTriangleMeshShape>(entry->array.get(), true);
        }
        p.shared.push_back(entry);
        if (glm::all(glm::epsilonEqual(scale, glm::vec3(1.0f), 1e-5f))) return entry->shape.get();
        auto scaled = std::make_unique<btScaledBvhTriangleMeshShape>(entry->shape.get(), bt(scale));
        btCollisionShape* raw = scaled.get();
        p.parts.push_back(std::move(scaled));
        return raw;
    }

    static std::unique_ptr<btCollisionShape> hull(const std::vector<glm::vec3>& pts, glm::vec3 scale,
                                                  glm::vec3 shift) {
        auto h = std::make_unique<btConvexHullShape>();
        for (auto& v : pts) h->addPoint(bt(v * scale + shift), false);
        h->recalcLocalAabb();
        return h;
    }

    // A convex shape with its origin moved by shift, or null when that needs a compound.
    static std::unique_ptr<btCollisionShape> convex(const Collider::Shape& s, glm::vec3 scale,
                                                    glm::vec3 shift, float& minHalf) {
        bool centred = glm::length(shift) < 1e-6f;
        using T = Collider::Shape::Type;
        switch (s.type) {
            case T::Box: {
                glm::vec3 h = glm::abs(s.size * scale) * 0.5f;
                minHalf = std::min({h.x, h.y, h.z});
                if (centred) return std::make_unique<btBoxShape>(bt(h));
                std::vector<glm::vec3> c;
                for (int i = 0; i < 8; ++i)
                    c.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
                return hull(c, glm::vec3(1.0f), shift);
            }
            case T::Sphere: {
                float r = s.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
                minHalf = r;
                if (centred) return std::make_unique<btSphereShape>(r);
                btVector3 pos = bt(shift);
                btScalar rad = r;
                return std::make_unique<btMultiSphereShape>(&pos, &rad, 1);
            }
            case T::Capsule: {
                if (!centred) return nullptr;
                int ax = std::clamp(s.axis, 0, 2);
                glm::vec3 sc = glm::abs(scale);
                float along = sc[ax];
                float across = std::max(sc[(ax + 1) % 3], sc[(ax + 2) % 3]);
                float r = s.radius * across;
                float len = std::max(0.0f, s.height * along - 2.0f * r);
                minHalf = r;
                if (ax == 0) return std::make_unique<btCapsuleShapeX>(r, len);
                if (ax == 2) return std::make_unique<btCapsuleShapeZ>(r, len);
                return std::make_unique<btCapsuleShape>(r, len);
            }
            case T::Convex:
            case T::Mesh: {
                if (!s.mesh || s.mesh->drawOnly || s.mesh->positions.empty()) return nullptr;
                glm::vec3 lo(1e30f), hi(-1e30f);
                for (auto& v : s.mesh->positions) {
                    lo = glm::min(lo, v * scale);
                    hi = glm::max(hi, v * scale);
                }
                glm::vec3 h = (hi - lo) * 0.5f;
                minHalf = std::min({h.x, h.y, h.z});
                return hull(s.mesh->positions, scale, shift);
            }
        }
        return nullptr;
    }

    std::shared_ptr<PhysicsBody> newPiece(PhysicsBody::Kind kind, Object& owner) {
        auto p = std::make_shared<PhysicsBody>();
        p->id = nextId++;
        p->kind = kind;
        p->owner = &owner;
        p->listening = listens(owner);
        pieces[p->id] = p;
        (kind == PhysicsBody::Kind::Body ? bodies : others).push_back(p.get());
        return p;
    }

    // A static collider or a trigger volume of its own.
    void addStandalone(Collider& c, Rigidbody* carrier) {
        Object& o = c.object();
        glm::mat4 m = o.worldMatrix();
        glm::vec3 scale = worldScale(m);
        Collider::Shape s = c.shape();
        auto p = newPiece(c.isTrigger ? PhysicsBody::Kind::Trigger : PhysicsBody::Kind::Static,
                          carrier ? carrier->object() : o);
        p->colliders = {&c};
        btCollisionShape* shape = nullptr;
        if (s.type == Collider::Shape::Type::Mesh && s.mesh && !s.mesh->drawOnly &&
            !s.mesh->indices.empty()) {
            shape = meshShape(s.mesh, scale, *p);
            p->convex = false;
        } else {
            float minHalf = 0.5f;
            auto cs = convex(s, scale, glm::vec3(0.0f), minHalf);
            if (!cs) cs = std::make_unique<btSphereShape>(0.01f);
            shape = cs.get();
            p->shape = std::move(cs);
        }
        glm::vec3 pos = o.position() + o.rotation() * (c.center * scale);
        glm::quat rot = o.rotation();
        if (carrier) {
            // Rides on the body: keep the pose relative to the body's object.
            Object& bo = carrier->object();
            glm::quat ir = glm::inverse(bo.rotation());
            auto cp = carrier->body_.lock();
            p->attachedTo = cp->id;
            // Kept on the body so taking it out needs no search through every piece.
            std::erase_if(cp->riders, [&](uint64_t id) {
                auto it = pieces.find(id);
                return it == pieces.end() || it->second->attachedTo != cp->id;
            });
            cp->riders.push_back(p->id);
            riders.push_back(p.get());
            p->relPos = ir * (pos - bo.position());
            p->relRot = ir * rot;
        }
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(shape);
        co->setWorldTransform(btTransform(bt(rot), bt(pos)));
        co->setUserPointer(p.get());
        int group = kStatic, mask = kMaskStatic;
        if (c.isTrigger) {
            co->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            group = kTrigger;
            mask = triggerMask(*p);
        } else {
            co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
        co->setActivationState(carrier ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        world->addCollisionObject(co.get(), group, mask);
        p->object = std::move(co);
        wake(*p);
        // The step looks at the pose of a piece of its own only when something it hangs from moved.
        if (!carrier) o.watchPose();
        remember(*p, o);
        c.piece_ = p;
        c.world_ = token;
    }

    // A free volume rests (Bullet skips pairs of two resting objects) except for the step after
    // it appears or moves, so a resting kinematic body inside it is still seen.
    void wake(PhysicsBody& p) {
        if (p.kind != PhysicsBody::Kind::Trigger || p.attachedTo) return;
        p.object->forceActivationState(ACTIVE_TAG);
        p.wakeSteps = 2;
        anyWaking = true;
    }

    static int bodyGroup(const PhysicsBody& p, bool kinematic) {
        return (kinematic ? kKinematic : kDynamic) | (p.listening ? kListener : 0);
    }
    static int bodyMask(bool kinematic) { return kinematic ? kMaskKinematic : kMaskDynamic; }
    static int triggerMask(const PhysicsBody& p) { return p.listening ? kMaskTrigger : kMaskQuietTrigger; }

    // A body or volume whose object gained or lost its trigger hooks: new filter bits, and the
    // overlaps it now has to report taken as they stand, as if they had been tracked all along.
    void relisten(PhysicsBody& p, bool now) {
        p.listening = now;
        btBroadphaseProxy* proxy = p.object->getBroadphaseHandle();
        if (!proxy) return;
        if (p.kind == PhysicsBody::Kind::Trigger)
            proxy->m_collisionFilterMask = triggerMask(p);
        else if (p.kind == PhysicsBody::Kind::Body)
            proxy->m_collisionFilterGroup = bodyGroup(p, p.rigidbody && p.rigidbody->isKinematic());
        else
            return;
        world->refreshBroadphaseProxy(p.object.get());
        // Fresh pairs of two resting objects would never be looked at.
        if (p.kind == PhysicsBody::Kind::Body)
            p.object->activate(true);
        else
            wake(p);
        if (!now) return;
        struct Prime : btCollisionWorld::ContactResultCallback {
            Impl* self;
            PhysicsBody* mine;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper* b, int, int) override {
                if (cp.getDistance() >= 0) return 0;
                PhysicsBody* x = bodyOf(a->getCollisionObject());
                PhysicsBody* y = bodyOf(b->getCollisionObject());
                if (!x || !y) return 0;
                PhysicsBody* other = x == mine ? y : x;
                bool mineTrigger = mine->kind == PhysicsBody::Kind::Trigger;
                PhysicsBody* trig = mineTrigger ? mine : other;
                PhysicsBody* body = mineTrigger ? other : mine;
                if (trig->kind != PhysicsBody::Kind::Trigger || body->kind != PhysicsBody::Kind::Body ||
                    trig->attachedTo == body->id)
                    return 0;
                Pair k{trig->id, body->id};
                if (self->overlaps.insert(k).second) self->overlapsByBody.insert({k.second, k.first});
                return 0;
            }
        } prime;
        prime.self = this;
        prime.mine = &p;
        // The refresh made a new proxy.
        prime.m_collisionFilterGroup = p.object->getBroadphaseHandle()->m_collisionFilterGroup;
        prime.m_collisionFilterMask = p.object->getBroadphaseHandle()->m_collisionFilterMask;
        world->contactTest(p.object.get(), prime);
    }

    void applyMass(PhysicsBody& p, btRigidBody& body) {
        Rigidbody& rb = *p.rigidbody;
        if (rb.isKinematic()) {
            body.setMassProps(0, btVector3(0, 0, 0));
        } else {
            float mass = std::max(rb.mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            if (p.colliders.empty())
                inertia = btVector3(1, 1, 1) * (0.1f * mass);
            else
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
        }
        body.updateInertiaTensor();
        p.massApplied = rb.mass;
    }

    // (Re)builds the shape of a body from its colliders; creates the Bullet body the first time.
    void rebuildBody(PhysicsBody& p, const Collider* exclude) {
        Object& o = *p.owner.get();
        Rigidbody& rb = *p.rigidbody;
        std::vector<Collider*> solids, triggers;
        collect(o, o, exclude, solids, triggers);
        for (Collider* c : solids) {
            auto q = c->piece_.lock();
            if (q && q.get() != &p && !c->world_.expired()) {
                if (q->kind == PhysicsBody::Kind::Body) {
                    auto& v = q->colliders;
                    v.erase(std::remove(v.begin(), v.end(), c), v.end());
                } else {
                    removePiece(q->id);
                }
            }
            c->piece_ = pieces[p.id];
            c->world_ = token;
        }
        p.colliders = solids;

        glm::mat4 m = o.worldMatrix();
        glm::vec3 scale = worldScale(m);
        glm::vec3 objPos = o.position();
        glm::quat objRot = o.rotation();
        glm::vec3 oldCom = p.comOffset;
        p.comOffset = rb.centerOfMass * scale;
        glm::vec3 framePos = objPos + objRot * p.comOffset;
        glm::quat iRot = glm::inverse(objRot);

        std::unique_ptr<btCollisionShape> shape;
        std::vector<std::unique_ptr<btCollisionShape>> parts;
        std::vector<Handle<Object>> partObjects;
        float minHalf = 0.5f;
        bool convexBody = false;
        if (solids.empty()) {
            shape = std::make_unique<btEmptyShape>();
        } else if (solids.size() == 1 && &solids[0]->object() == &o) {
            Collider& c = *solids[0];
            shape = convex(c.shape(), scale, c.center * scale - p.comOffset, minHalf);
            convexBody = shape != nullptr;
        }
        if (!shape) {
            auto compound = std::make_unique<btCompoundShape>();
            minHalf = 1e30f;
            for (Collider* c : solids) {
                Object& co = c->object();
                glm::vec3 cs = worldScale(co.worldMatrix());
                glm::vec3 cpos = co.position() + co.rotation() * (c->center * cs);
                float mh = 0.5f;
                auto child = convex(c->shape(), cs, glm::vec3(0.0f), mh);
                if (!child) continue;
                minHalf = std::min(minHalf, mh);
                btTransform local(bt(iRot * co.rotation()), bt(iRot * (cpos - framePos)));
                compound->addChildShape(local, child.get());
                parts.push_back(std::move(child));
                partObjects.emplace_back(&co);
            }
            if (minHalf > 1e29f) minHalf = 0.5f;
            shape = std::move(compound);
        }

        auto* body = rigid(p.object.get());
        if (!body) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape.get());
            auto created = std::make_unique<btRigidBody>(info);
            body = created.get();
            body->setUserPointer(&p);
            body->setWorldTransform(btTransform(bt(objRot), bt(framePos)));
            body->setInterpolationWorldTransform(body->getWorldTransform());
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            p.object = std::move(created);
            p.prevPos = p.curPos = objPos;
            p.prevRot = p.curRot = objRot;
            remember(p, o);
        } else {
            world->removeRigidBody(body);
            btTransform t = body->getWorldTransform();
            glm::quat r = gl(t.getRotation());
            glm::vec3 pos = gl(t.getOrigin()) - r * oldCom + r * p.comOffset;
            t.setOrigin(bt(pos));
            body->setWorldTransform(t);
            body->setInterpolationWorldTransform(t);
            body->setCollisionShape(shape.get());
        }
        p.shape = std::move(shape);  // the old shape goes only now that the body lets go of it
        p.parts = std::move(parts);
        p.partObjects = std::move(partObjects);
        p.convex = convexBody;
        p.minHalfExtent = minHalf;

        bool kin = rb.isKinematic();
        int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(flags);
        applyMass(p, *body);
        // Kinematic bodies sleep once they stay put; every move wakes them.
        if (p.controllerGravity)
            body->forceActivationState(DISABLE_DEACTIVATION);
        else if (kin || body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
        if (rb.continuousCollision && p.convex) {
            body->setCcdMotionThreshold(std::min(0.2f, minHalf));
            body->setCcdSweptSphereRadius(std::min(0.35f, minHalf * 0.9f));
        } else {
            body->setCcdMotionThreshold(0);
            body->setCcdSweptSphereRadius(0);
        }
        world->addRigidBody(body, bodyGroup(p, kin), bodyMask(kin));
        body->activate(true);
        p.restSteps = 0;

        for (Collider* t : triggers) {
            auto q = t->piece_.lock();
            if (q && !t->world_.expired() && q->attachedTo == p.id) continue;
            if (q && !t->world_.expired()) removePiece(q->id);
            addStandalone(*t, &rb);
        }
    }

    Rigidbody* carrierOf(Object& o) {
        for (Object* n = &o; n; n = n->parent()) {
            Rigidbody* rb = n->getComponent<Rigidbody>();
            if (liveBody(rb) && !rb->world_.expired() && rb->body_.lock()) return rb;
        }
        return nullptr;
    }

    void placeBody(PhysicsBody& p, btRigidBody& body, glm::vec3 pos, glm::quat rot, bool keepVelocity) {
        btTransform t(bt(rot), bt(pos + rot * p.comOffset));
        body.setWorldTransform(t);
        if (!p.rigidbody->isKinematic()) {
            // A kinematic body keeps its old interpolation pose so Bullet derives its velocity.
            body.setInterpolationWorldTransform(t);
            if (!keepVelocity) {
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
        }
        body.activate(true);
        p.restSteps = 0;
        p.prevPos = p.curPos = pos;
        p.prevRot = p.curRot = rot;
    }
};

BulletPhysics::BulletPhysics(Runtime& rt) : impl_(std::make_unique<Impl>(rt)) {
    impl_->build();
}
BulletPhysics::~BulletPhysics() = default;

Runtime& BulletPhysics::runtime() const {
    return impl_->rt;
}
size_t BulletPhysics::pieceCount() const {
    return impl_->pieces.size();
}
btDiscreteDynamicsWorld* BulletPhysics::dynamicsWorld() {
    return impl_->world.get();
}
std::shared_ptr<const void> BulletPhysics::token() const {
    return impl_->token;
}

void BulletPhysics::resetWorld() {
    impl_->build();
}

PhysicsBody* BulletPhysics::bodyOf(const btCollisionObject* co) {
    return co ? static_cast<PhysicsBody*>(co->getUserPointer()) : nullptr;
}

bool BulletPhysics::within(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

void BulletPhysics::queueBody(Rigidbody& rb) {
    impl_->queuedBodies.emplace_back(&rb);
}
void BulletPhysics::queueCollider(Collider& c) {
    impl_->queuedColliders.emplace_back(&c);
}

void BulletPhysics::flush() {
    auto& I = *impl_;
    while (!I.queuedBodies.empty() || !I.queuedColliders.empty()) {
        // Bodies first, so colliders find them and no shape is built twice.
        auto bodies = std::move(I.queuedBodies);
        I.queuedBodies.clear();
        for (auto& h : bodies)
            if (Rigidbody* rb = h.get(); liveBody(rb)) addBody(*rb);
        auto colliders = std::move(I.queuedColliders);
        I.queuedColliders.clear();
        for (auto& h : colliders)
            if (Collider* c = h.get(); c && liveCollider(c, nullptr)) addCollider(*c);
    }
}

void BulletPhysics::addBody(Rigidbody& rb) {
    auto& I = *impl_;
    if (!rb.world_.expired() && rb.body_.lock()) return;
    auto p = I.newPiece(PhysicsBody::Kind::Body, rb.object());
    p->rigidbody = &rb;
    rb.body_ = p;
    rb.bodyPtr_ = p.get();
    rb.world_ = I.token;
    I.rebuildBody(*p, nullptr);
    auto* body = rigid(p->object.get());
    if (!rb.isKinematic()) {
        body->setLinearVelocity(bt(rb.pendingVelocity_));
        body->setAngularVelocity(bt(rb.pendingAngular_));
    }
    // A body inside a body's subtree takes its colliders over from the outer one.
    if (Object* parent = rb.object().parent())
        if (Rigidbody* outer = I.carrierOf(*parent)) I.rebuildBody(*outer->body_.lock(), nullptr);
}

void BulletPhysics::removeBody(Rigidbody& rb, bool notify) {
    auto& I = *impl_;
    if (rb.world_.expired()) return;
    bool wasSilent = I.silent;
    I.silent = !notify;
    auto p = rb.body_.lock();
    rb.body_.reset();
    rb.bodyPtr_ = nullptr;
    if (!p) return;
    auto* body = rigid(p->object.get());
    if (body && !rb.isKinematic()) {
        rb.pendingVelocity_ = gl(body->getLinearVelocity());
        rb.pendingAngular_ = gl(body->getAngularVelocity());
    }
    std::vector<Collider*> orphans = p->colliders;
    std::vector<uint64_t> riders;
    for (uint64_t id : p->riders)
        if (auto it = I.pieces.find(id); it != I.pieces.end() && it->second->attachedTo == p->id)
            riders.push_back(id);
    std::sort(riders.begin(), riders.end());
    riders.erase(std::unique(riders.begin(), riders.end()), riders.end());
    for (uint64_t id : riders) orphans.push_back(I.pieces[id]->colliders.front());
    for (uint64_t id : riders) I.removePiece(id);
    I.removePiece(p->id);
    p->rigidbody = nullptr;
    // Colliders that stay on go to the next body up, or become static.
    for (Collider* c : orphans) {
        c->piece_.reset();
        if (notify && liveCollider(c, nullptr)) addCollider(*c);
    }
    I.silent = wasSilent;
}

void BulletPhysics::addCollider(Collider& c) {
    auto& I = *impl_;
    if (!c.world_.expired() && c.piece_.lock()) return;
    if (Rigidbody* rb = I.carrierOf(c.object())) {
        auto p = rb->body_.lock();
        if (c.isTrigger)
            I.addStandalone(c, rb);
        else
            I.rebuildBody(*p, nullptr);
    } else {
        I.addStandalone(c, nullptr);
    }
}

void BulletPhysics::removeCollider(Collider& c, bool notify) {
    auto& I = *impl_;
    if (c.world_.expired()) return;
    auto p = c.piece_.lock();
    c.piece_.reset();
    if (!p) return;
    bool wasSilent = I.silent;
    I.silent = !notify;
    if (p->kind == PhysicsBody::Kind::Body) {
        if (notify && p->rigidbody && I.pieces.count(p->id)) {
            I.rebuildBody(*p, &c);
        } else {
            auto& v = p->colliders;
            v.erase(std::remove(v.begin(), v.end(), &c), v.end());
        }
    } else {
        I.removePiece(p->id);
    }
    I.silent = wasSilent;
}

void BulletPhysics::refreshCollider(Collider& c) {
    removeCollider(c);
    if (liveCollider(&c, nullptr)) addCollider(c);
}

void BulletPhysics::setKinematic(PhysicsBody& p, bool on) {
    auto& I = *impl_;
    auto* body = rigid(p.object.get());
    if (!body) return;
    // The object stops (or starts) at the simulated pose, not at a blended drawing pose.
    if (Object* o = p.owner.get()) {
        p.prevPos = p.curPos = bodyPosition(p);
        p.prevRot = p.curRot = bodyRotation(p);
        writeObject(*o, p.curPos, p.curRot);
        remember(p, *o);
    }
    I.world->removeRigidBody(body);
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (on) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    body->setInterpolationWorldTransform(body->getWorldTransform());
    I.applyMass(p, *body);
    body->forceActivationState(p.controllerGravity ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    I.world->addRigidBody(body, Impl::bodyGroup(p, on), Impl::bodyMask(on));
    body->activate(true);
    p.restSteps = 0;
}

void BulletPhysics::teleport(PhysicsBody& p, glm::vec3 pos, glm::quat rot) {
    auto& I = *impl_;
    auto* body = rigid(p.object.get());
    if (!body) return;
    btTransform t(bt(rot), bt(pos + rot * p.comOffset));
    body->setCenterOfMassTransform(t);
    body->setInterpolationWorldTransform(t);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    if (body->getBroadphaseHandle())
        I.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(),
                                                                     I.dispatcher.get());
    I.world->updateSingleAabb(body);
    body->activate(true);
    p.restSteps = 0;
    p.hasMovePos = p.hasMoveRot = false;
    p.prevPos = p.curPos = pos;
    p.prevRot = p.curRot = rot;
    if (Object* o = p.owner.get()) {
        writeObject(*o, pos, rot);
        remember(p, *o);
    }
}

bool BulletPhysics::pullObjectPose(PhysicsBody& p) {
    Object* o = p.owner.get();
    auto* body = rigid(p.object.get());
    if (!o || !body || !p.rigidbody) return false;
    if (unmoved(p, *o)) return false;
    impl_->placeBody(p, *body, o->position(), o->rotation(), true);
    remember(p, *o);
    return true;
}

glm::vec3 BulletPhysics::bodyPosition(const PhysicsBody& p) const {
    const btTransform& t = p.object->getWorldTransform();
    return gl(t.getOrigin()) - gl(t.getRotation()) * p.comOffset;
}

void BulletPhysics::bodyPose(const PhysicsBody& p, glm::vec3& position, glm::quat& rotation) const {
    const btTransform& t = p.object->getWorldTransform();
    rotation = gl(t.getRotation());
    position = gl(t.getOrigin()) - rotation * p.comOffset;
}

glm::quat BulletPhysics::bodyRotation(const PhysicsBody& p) const {
    return gl(p.object->getWorldTransform().getRotation());
}

void BulletPhysics::step(float dt) {
    auto& I = *impl_;
    flush();
    lastDt_ = dt;
    const btVector3 g(0, -kGravity, 0);
    const bool synced = I.syncedWrites == Object::writeCount();
    // Bodies: follow objects moved by code, apply move requests and settings.
    for (PhysicsBody* bp : I.bodies) {
        PhysicsBody& p = *bp;
        if (!p.rigidbody) continue;
        auto* body = rigid(p.object.get());
        Rigidbody& rb = *p.rigidbody;
        if (!synced) pullObjectPose(p);
        p.movedThisStep = false;
        if (p.hasMovePos || p.hasMoveRot) {
            glm::vec3 pos;
            glm::quat rot;
            bodyPose(p, pos, rot);
            if (p.hasMovePos) pos = p.movePos;
            if (p.hasMoveRot) rot = p.moveRot;
            if (rb.isKinematic()) {
                body->setWorldTransform(btTransform(bt(rot), bt(pos + rot * p.comOffset)));
                body->activate(true);
                p.movedThisStep = true;
                p.restSteps = 0;
            } else {
                I.placeBody(p, *body, pos, rot, true);
                I.world->updateSingleAabb(body);
            }
            p.hasMovePos = p.hasMoveRot = false;
        }
        if (!rb.isKinematic()) {
            if (rb.mass != p.massApplied) I.applyMass(p, *body);
            // Two exponentials a step for values that hardly ever change: only when they do.
            if (!p.dampingSet || !sameBits(rb.drag, p.dragApplied) ||
                !sameBits(rb.angularDrag, p.angularDragApplied)) {
                body->setDamping(1.0f - std::exp(-std::max(rb.drag, 0.0f)),
                                 1.0f - std::exp(-std::max(rb.angularDrag, 0.0f)));
                p.dampingSet = true;
                p.dragApplied = rb.drag;
                p.angularDragApplied = rb.angularDrag;
            }
            body->setGravity(rb.useGravity && !p.controllerGravity ? g : btVector3(0, 0, 0));
        }
    }
    I.syncedWrites = Object::writeCount();
    // Volumes riding on a body follow it.
    for (PhysicsBody* sp : I.riders) {
        PhysicsBody& p = *sp;
        if (!p.owner.get()) continue;
        auto it = I.pieces.find(p.attachedTo);
        if (it == I.pieces.end()) continue;
        glm::vec3 bp;
        glm::quat br;
        bodyPose(*it->second, bp, br);
        // Rides on a body that has not moved: nothing to follow.
        if (p.carrierSeen && bp == p.carrierPos && br == p.carrierRot) continue;
        p.carrierSeen = true;
        p.carrierPos = bp;
        p.carrierRot = br;
        // Always awake, so the step brings its box along. Riders touch no box here, so they
        // may go before the statics.
        p.object->setWorldTransform(btTransform(bt(br * p.relRot), bt(bp + br * p.relPos)));
    }
    // Statics and free volumes follow their objects when code moved them. Nothing they hang from
    // was written since the last pass and no volume counts down its waking steps: nothing to do.
    const bool staticsStill = I.staticsWrites == Object::watchedWriteCount();
    if (!staticsStill || I.anyWaking) {
        bool waking = false;
        for (PhysicsBody* sp : I.others) {
            PhysicsBody& p = *sp;
            if (p.attachedTo) continue;
            Object* o = p.owner.get();
            if (!o) continue;
            if (staticsStill || unmoved(p, *o)) {
                if (p.wakeSteps && --p.wakeSteps == 0) p.object->setActivationState(ISLAND_SLEEPING);
                waking = waking || p.wakeSteps;
                continue;
            }
            glm::mat4 m = o->worldMatrix();
            Object& co = p.colliders.front()->object();
            glm::vec3 pos = co.position() + co.rotation() * (p.colliders.front()->center * worldScale(m));
            p.object->setWorldTransform(btTransform(bt(co.rotation()), bt(pos)));
            I.world->updateSingleAabb(p.object.get());
            remember(p, *o);
            if (p.kind == PhysicsBody::Kind::Trigger) {
                I.wake(p);
                p.wakeSteps = 1;
                waking = true;
            }
        }
        I.anyWaking = waking;
    }
    I.staticsWrites = Object::watchedWriteCount();

    I.current.clear();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = timingBullet_ ? Clock::now() : Clock::time_point{};
    I.world->stepSimulation(dt, kSubsteps, dt / kSubsteps);
    if (timingBullet_) bulletSeconds_ += std::chrono::duration<double>(Clock::now() - t0).count();

    for (PhysicsBody* bp : I.bodies) {
        PhysicsBody& p = *bp;
        if (!p.rigidbody) continue;
        Object* o = p.owner.get();
        if (!o) continue;
        // Asleep and already written where it rests: nothing moved it.
        if (!p.object->isActive() && !p.movedThisStep && p.prevPos == p.curPos && p.prevRot == p.curRot &&
            unmoved(p, *o))
            continue;
        if (p.rigidbody->isKinematic() && !p.movedThisStep) {
            // Bullet counts a body without mass as static and never puts it to sleep itself:
            // one unmoved this long rests until a move wakes it.
            if (p.object->getActivationState() == ACTIVE_TAG && ++p.restSteps >= kKinematicRestSteps)
                p.object->setActivationState(ISLAND_SLEEPING);
            // A kinematic body that stopped after a move: its drawing pose was left blended
            // between the last two poses, so it settles where the collider is.
            if (p.prevPos != p.curPos || p.prevRot != p.curRot) {
                p.prevPos = p.curPos;
                p.prevRot = p.curRot;
                if (unmoved(p, *o)) {
                    writeObject(*o, p.curPos, p.curRot);
                    remember(p, *o);
                }
            }
            continue;
        }
        p.prevPos = p.curPos;
        p.prevRot = p.curRot;
        bodyPose(p, p.curPos, p.curRot);
        // The blend follows with nothing run between, so it alone writes the object. Not under
        // another body: a child's local pose would depend on whether its parent was written yet.
        if (blendNext_ && p.rigidbody->interpolate && !underBody(*o)) {
            p.posePending = true;
            continue;
        }
        writeObject(*o, p.curPos, p.curRot);
        remember(p, *o);
    }

    // Trigger enter and exit, in id order; exits of pieces that leave meanwhile come after.
    std::vector<Impl::Event> events;
    if (I.overlaps == I.current) return;
    // Scripts run from here: they see the step's poses.
    publishPoses();
    for (auto& k : I.overlaps)
        if (!I.current.count(k)) events.push_back(I.event(k, false));
    for (auto& k : I.current)
        if (!I.overlaps.count(k)) events.push_back(I.event(k, true));
    for (auto& e : events) {
        if (e.enter)
            I.overlapsByBody.insert({e.key.second, e.key.first});
        else
            I.overlapsByBody.erase({e.key.second, e.key.first});
    }
    I.overlaps = I.current;
    I.dispatching = true;
    for (auto& e : events) {
        if (e.enter && !I.overlaps.count(e.key)) {
            // One side left before its enter went out: neither goes out.
            auto& v = I.pendingExits;
            v.erase(std::remove_if(v.begin(), v.end(), [&](const Impl::Event& x) { return x.key == e.key; }),
                    v.end());
            continue;
        }
        I.deliver(e);
    }
    I.dispatching = false;
    I.flushPendingExits();
}

void BulletPhysics::triggerListenersChanged(Object& o) {
    auto& I = *impl_;
    const bool now = listens(o);
    for (auto* list : {&I.bodies, &I.others})
        for (PhysicsBody* p : *list)
            if (p->owner.get() == &o && p->listening != now) I.relisten(*p, now);
}

void BulletPhysics::publishPoses() {
    for (PhysicsBody* bp : impl_->bodies) {
        PhysicsBody& p = *bp;
        if (!p.posePending) continue;
        p.posePending = false;
        if (Object* o = p.owner.get()) {
            writeObject(*o, p.curPos, p.curRot);
            remember(p, *o);
        }
    }
}

void BulletPhysics::stepThenBlend(float dt, float alpha) {
    blendNext_ = true;
    step(dt);
    blendNext_ = false;
    setInterpolation(alpha);
}

void BulletPhysics::setInterpolation(float alpha) {
    auto& I = *impl_;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (PhysicsBody* bp : I.bodies) {
        PhysicsBody& p = *bp;
        const bool pending = p.posePending;
        p.posePending = false;
        if (!p.rigidbody || !p.rigidbody->interpolate) continue;
        if (p.rigidbody->isKinematic() && !p.movedThisStep) continue;
        Object* o = p.owner.get();
        if (!o) continue;
        // Code that moved the object since the step wins over the drawing pose; the step's pose,
        // when it was left to the blend, is written first, as it would have been.
        if (!unmoved(p, *o)) {
            if (!pending) continue;
            writeObject(*o, p.curPos, p.curRot);
            remember(p, *o);
        }
        const glm::vec3 pos = glm::mix(p.prevPos, p.curPos, alpha);
        const glm::quat rot = glm::slerp(p.prevRot, p.curRot, alpha);
        // Untouched since it was last drawn here (a resting body, mostly): writing the same pose
        // again would leave every field as it is. unmoved() left the owner's stamp in lastStamp.
        if (p.lastStamp == p.drawnStamp && sameBits(pos, p.drawnPos) && sameBits(rot, p.drawnRot)) continue;
        writeObject(*o, pos, rot);
        remember(p, *o);
        p.drawnPos = pos;
        p.drawnRot = rot;
        p.drawnStamp = p.lastStamp;
    }
}

bool BulletPhysics::raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, RayHit& out,
                            const Object* ignoreRootAndChildren) {
    const Ray ray{origin, dir, maxDistance};
    return raycastFirst(&ray, 1, out, ignoreRootAndChildren) == 0;
}

int BulletPhysics::raycastFirst(const Ray* rays, size_t n, RayHit& out, const Object* ignoreRootAndChildren) {
    auto& I = *impl_;
    bool synced = false;
    // Several rays: the broadphase is walked once, over the box they all lie in.
    std::vector<const btDbvtNode*>* leaves = nullptr;
    bool near = false;  // among the proxies the broadphase keeps round the rays instead
    glm::vec3 lo(0.0f), hi(0.0f);
    for (size_t i = 0; i < n; ++i) {
        out = RayHit{};
        glm::vec3 dir = rays[i].dir;
        const float maxDistance = rays[i].maxDistance;
        float len = glm::length(dir);
        if (len < 1e-9f || !(maxDistance > 0.0f)) continue;
        dir /= len;
        if (!synced) {
            // Bodies moved by code this frame must be found where they now are; nothing moves
            // between the rays of one call.
            flush();
            if (I.syncedWrites != Object::writeCount()) {
                // The step refreshes the boxes of what it moves; a ray before it needs them now.
                for (PhysicsBody* p : I.bodies)
                    if (p->rigidbody && pullObjectPose(*p) && p->object->getBroadphaseHandle())
                        I.world->updateSingleAabb(p->object.get());
                I.syncedWrites = Object::writeCount();
            }
            synced = true;
            lo = hi = rays[i].origin;
            for (size_t k = i; k < n; ++k) {
                const float l = glm::length(rays[k].dir);
                if (l < 1e-9f || !(rays[k].maxDistance > 0.0f)) continue;
                const glm::vec3 a = rays[k].origin, b = a + rays[k].dir / l * rays[k].maxDistance;
                lo = glm::min(lo, glm::min(a, b));
                hi = glm::max(hi, glm::max(a, b));
            }
            lo -= glm::vec3(0.25f);
            hi += glm::vec3(0.25f);
            // Short rays come back to the same place frame after frame (the camera's, round the
            // car): the proxies round them are kept while nothing new comes near.
            const btVector3 blo = bt(lo), bhi = bt(hi);
            if (!I.broadphase->covers(blo, bhi) && glm::all(glm::lessThan(hi - lo, glm::vec3(kWatchSpan)))) {
                const btVector3 margin(kWatchMargin, kWatchMargin, kWatchMargin);
                I.broadphase->watch(blo - margin, bhi + margin);
            }
            near = I.broadphase->covers(blo, bhi);
            if (!near && n > 1) {
                leaves = &I.rayLeaves;
                gatherLeaves(lo, hi, *leaves);
            }
        }
        const glm::vec3 origin = rays[i].origin;
        const glm::vec3 end = origin + dir * maxDistance;
        float fraction = 0.0f;
        const btCollisionObject* co = nullptr;
        int part = -1;
        const bool inBox = (near || leaves) && glm::all(glm::greaterThanEqual(glm::min(origin, end), lo)) &&
                           glm::all(glm::lessThanEqual(glm::max(origin, end), hi));
        bool found;
        if (inBox && near) {
            const btVector3 f = bt(origin), t = bt(end);
            RayCallback cb(f, t, ignoreRootAndChildren, nullptr);
            castAmong(I.broadphase->near(), f, t, cb);
            found = cb.report(origin, end, out, fraction, &co, &part);
        } else {
            found = inBox ? castRayAmong(*leaves, origin, end, ignoreRootAndChildren, nullptr, out, fraction,
                                         &co, &part)
                          : castRay(origin, end, ignoreRootAndChildren, nullptr, out, fraction, &co, &part);
        }
        if (!found) continue;
        PhysicsBody* p = bodyOf(co);
        if (!p) continue;
        Object* hit = p->owner.get();
        if (p->kind == PhysicsBody::Kind::Body) {
            if (part >= 0 && static_cast<size_t>(part) < p->partObjects.size() && p->partObjects[part])
                hit = p->partObjects[part].get();
            else if (p->colliders.size() == 1)
                hit = &p->colliders.front()->object();
        } else if (!p->colliders.empty()) {
            hit = &p->colliders.front()->object();
        }
        out.object = hit;
        if (hit) return static_cast<int>(i);
    }
    return -1;
}

bool BulletPhysics::castRay(glm::vec3 from, glm::vec3 to, const Object* ignore, const btCollisionObject* skip,
                            RayHit& out, float& fraction, const btCollisionObject** hitObject, int* part) {
    btVector3 f = bt(from), t = bt(to);
    RayCallback cb(f, t, ignore, skip);
    impl_->world->rayTest(f, t, cb);
    return cb.report(from, to, out, fraction, hitObject, part);
}

void BulletPhysics::gatherLeaves(glm::vec3 lo, glm::vec3 hi, std::vector<const btDbvtNode*>& out) {
    struct Collect : btDbvt::ICollide {
        std::vector<const btDbvtNode*>* out;
        void Process(const btDbvtNode* leaf) override { out->push_back(leaf); }
    } collect;
    collect.out = &out;
    out.clear();
    const btDbvtVolume box = btDbvtVolume::FromMM(bt(lo), bt(hi));
    // Moving set first, then the resting one, each depth first: the order rayTest walks them in.
    for (btDbvt& set : impl_->broadphase->m_sets) set.collideTV(set.m_root, box, collect);
}

bool BulletPhysics::castRayAmong(const std::vector<const btDbvtNode*>& leaves, glm::vec3 from, glm::vec3 to,
                                 const Object* ignore, const btCollisionObject* skip, RayHit& out,
                                 float& fraction, const btCollisionObject** hitObject, int* part) {
    btVector3 f = bt(from), t = bt(to);
    RayCallback cb(f, t, ignore, skip);
    castAmong(leaves, f, t, cb);
    return cb.report(from, to, out, fraction, hitObject, part);
}

}  // namespace ll
