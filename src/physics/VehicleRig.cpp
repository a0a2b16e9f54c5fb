/*
 * Wraps Bullet's raycast vehicle around an existing Rigidbody. create builds it and registers an
 * action with the dynamics world; in a substep that action updates wheel rays and suspension
 * first, then runs the controller's assist callback, which therefore sees fresh contacts.
 * Controllers set steering and brakes, and read contacts, compression and slip back. The rig owns
 * neither world nor body: alive() tells whether its raw pointers may still be used, and the
 * accessors do not check this themselves.
 */
#include "physics/VehicleRig.hpp"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/PhysicsBody.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

btVector3 bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Wheel rays: solid colliders only, never the vehicle itself or anything it carries. The
// broadphase is walked once per substep for all the wheels, around where their rays reach.
struct Raycaster : btVehicleRaycaster {
    BulletPhysics* physics = nullptr;
    const btCollisionObject* chassis = nullptr;
    Handle<Object> root;
    btRaycastVehicle* vehicle = nullptr;
    bool gathered = false;
    btVector3 lo, hi;
    // Borrowed broadphase nodes, which can go stale as the world changes, so the list is rebuilt
    // for a new substep.
    std::vector<const btDbvtNode*> leaves;

    // Before the vehicle's update: its wheels are placed before the first ray goes out.
    void newSubstep() { gathered = false; }
    // Boxes the wheel rays from mount point to the tyre's lowest reach: a suspension of 0.3 and a
    // radius of 0.35 make a ray 0.65 long. It waits for the first ray because Bullet has by then
    // moved the mount points to the current chassis pose.
    void gather() {
        constexpr btScalar kMargin = 0.25f;
        lo = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        hi = -lo;
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            const btWheelInfo& w = vehicle->getWheelInfo(i);
            const btVector3 a = w.m_raycastInfo.m_hardPointWS;
            const btVector3 b =
                a + w.m_raycastInfo.m_wheelDirectionWS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
            lo.setMin(a);
            lo.setMin(b);
            hi.setMax(a);
            hi.setMax(b);
        }
        lo -= btVector3(kMargin, kMargin, kMargin);
        hi += btVector3(kMargin, kMargin, kMargin);
        physics->gatherLeaves(gl(lo), gl(hi), leaves);
        gathered = true;
    }
    bool inside(const btVector3& p) const {
        return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
               p.z() <= hi.z();
    }
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        RayHit hit;
        float fraction = 0.0f;
        const btCollisionObject* co = nullptr;
        if (vehicle && !gathered) gather();
        const bool near = vehicle && inside(from) && inside(to);
        // A box is convex, so a ray with both ends inside needs only the gathered leaves. A ray
        // that leaves the box gets the full query, since the list could lack what it hits.
        const bool found =
            near ? physics->castRayAmong(leaves, gl(from), gl(to), root.get(), chassis, hit, fraction, &co)
                 : physics->castRay(gl(from), gl(to), root.get(), chassis, hit, fraction, &co);
        if (!found) return nullptr;
        result.m_hitPointInWorld = bt(hit.point);
        result.m_hitNormalInWorld = bt(hit.normal);
        // Share of the ray's length, 0 to 1; Bullet multiplies it by that length to find the depth
        // of the hit.
        result.m_distFraction = fraction;
        // Bullet only needs to know something was hit.
        return const_cast<void*>(static_cast<const void*>(co));
    }
};

}  // namespace

struct VehicleRig::Impl {
    // Wheels, then the controller's assist, in every substep; nothing while kinematic.
    struct Action : btActionInterface {
        Impl* impl = nullptr;
        void updateAction(btCollisionWorld*, btScalar h) override {
            if (impl->chassis->isStaticOrKinematicObject()) return;
            // Stored before the callback runs, because a setBrake call made there converts with
            // it.
            impl->substep = h;
            impl->raycaster->newSubstep();
            impl->vehicle->updateVehicle(h);
            if (impl->assist) impl->assist(*impl->owner, h);
        }
        void debugDraw(btIDebugDraw*) override {}
    };

    VehicleRig* owner = nullptr;
    std::weak_ptr<PhysicsBody> body;
    std::weak_ptr<const void> token;
    btDiscreteDynamicsWorld* world = nullptr;
    btRigidBody* chassis = nullptr;
    // Declared before vehicle, which keeps a raw pointer to it, so that vehicle is destroyed
    // first.
    std::unique_ptr<Raycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    Action action;
    Assist assist;
    float substep = 0.01f;

    bool alive() const { return !token.expired() && !body.expired(); }
};

VehicleRig::VehicleRig() : impl_(std::make_unique<Impl>()) {}

// The action must leave the world and the body's list before it is freed, or Bullet would call
// into freed memory. If the world or the body is already gone, the raw pointers are not touched.
VehicleRig::~VehicleRig() {
    if (!impl_->alive()) return;
    auto b = impl_->body.lock();
    impl_->world->removeAction(&impl_->action);
    auto& a = b->actions;
    a.erase(std::remove(a.begin(), a.end(), &impl_->action), a.end());
    b->controllerGravity = false;
}

std::unique_ptr<VehicleRig> VehicleRig::create(Rigidbody& rb, const Tuning& t,
                                               const std::vector<Wheel>& wheels, Assist assist) {
    BulletPhysics* w = Physics::of(rb.runtime());
    // simulated() can let a queued body join, so body_ is locked only after it.
    if (!w || !rb.simulated()) return nullptr;
    std::shared_ptr<PhysicsBody> b = rb.body_.lock();
    auto* chassis = btRigidBody::upcast(b->object.get());
    if (!chassis) return nullptr;

    std::unique_ptr<VehicleRig> rig(new VehicleRig());
    Impl& I = *rig->impl_;
    I.owner = rig.get();
    I.body = b;
    I.token = w->token();
    I.world = w->dynamicsWorld();
    I.chassis = chassis;
    I.assist = std::move(assist);
    I.substep = w->substepLength();
    I.raycaster = std::make_unique<Raycaster>();
    I.raycaster->physics = w;
    I.raycaster->chassis = chassis;
    I.raycaster->root = &rb.object();

    btRaycastVehicle::btVehicleTuning vt;
    vt.m_suspensionStiffness = t.stiffness;
    vt.m_suspensionCompression = t.dampingCompression;
    vt.m_suspensionDamping = t.dampingRelaxation;
    // Bullet takes this travel in centimetres: 0.3 becomes 30.
    vt.m_maxSuspensionTravelCm = t.maxTravel * 100.0f;
    vt.m_frictionSlip = t.frictionSlip;
    vt.m_maxSuspensionForce = t.maxSuspensionForce;
    I.vehicle = std::make_unique<btRaycastVehicle>(vt, chassis, I.raycaster.get());
    I.vehicle->setCoordinateSystem(0, 1, 2);
    I.raycaster->vehicle = I.vehicle.get();
    for (auto& wh : wheels) {
        // Bullet measures from the centre of mass, so the offset is taken off: a wheel at y -0.2
        // with an offset of -0.1 is mounted at -0.1.
        btWheelInfo& info = I.vehicle->addWheel(bt(wh.connection - b->comOffset), btVector3(0, -1, 0),
                                                btVector3(-1, 0, 0), t.restLength, wh.radius, vt, wh.front);
        info.m_rollInfluence = t.rollInfluence;
    }
    I.vehicle->resetSuspension();
    for (int i = 0; i < I.vehicle->getNumWheels(); ++i) I.vehicle->updateWheelTransform(i, false);

    // Steering and engine values are only stored on the wheels and do not wake a sleeping body, so
    // this one may not fall asleep.
    chassis->setActivationState(DISABLE_DEACTIVATION);
    // Marks gravity as the controller's job, which PlanePhysics::assist does in its first step;
    // the destructor clears the flag.
    b->controllerGravity = true;
    I.action.impl = &I;
    I.world->addAction(&I.action);
    b->actions.push_back(&I.action);
    return rig;
}

bool VehicleRig::alive() const {
    return impl_->alive();
}
int VehicleRig::wheelCount() const {
    return impl_->vehicle->getNumWheels();
}

void VehicleRig::setSteer(int i, float radians) {
    impl_->vehicle->setSteeringValue(radians, i);
}
void VehicleRig::setEngineForce(int i, float f) {
    impl_->vehicle->applyEngineForce(f, i);
}

// Bullet's brake is an impulse per substep. A deceleration of 8 shared by 4 wheels, with mass 1000
// and a substep of 0.01, gives 8 * 1000 / 4 * 0.01 = 20 for each. Negative deceleration counts as
// 0, and braked below 1 as 1.
void VehicleRig::setBrake(int i, float decel, int braked) {
    float impulse = std::max(decel, 0.0f) * mass() / static_cast<float>(std::max(braked, 1)) * impl_->substep;
    impl_->vehicle->setBrake(impulse, i);
}

void VehicleRig::setFrictionSlip(int i, float slip) {
    impl_->vehicle->getWheelInfo(i).m_frictionSlip = slip;
}

bool VehicleRig::contact(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

glm::vec3 VehicleRig::contactNormal(int i) const {
    return gl(impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_contactNormalWS);
}

glm::vec3 VehicleRig::contactPoint(int i) const {
    return gl(impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_contactPointWS);
}

// 0 at full reach or in the air, 1 fully pressed: a rest length of 0.3 now at 0.21 gives 0.3.
float VehicleRig::compression(int i) const {
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
    if (!w.m_raycastInfo.m_isInContact) return 0.0f;
    float rest = w.getSuspensionRestLength();
    return std::clamp((rest - w.m_raycastInfo.m_suspensionLength) / std::max(rest, 1e-3f), 0.0f, 1.0f);
}

float VehicleRig::suspensionForce(int i) const {
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
    return w.m_raycastInfo.m_isInContact ? w.m_wheelsSuspensionForce : 0.0f;
}

float VehicleRig::rotation(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_rotation;
}
float VehicleRig::steer(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_steering;
}

// Bullet's skid value is 1 without sliding and falls as the tyre slips; a wheel in the air reports
// 1, so it does not look like a skid.
float VehicleRig::grip(int i) const {
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
    return w.m_raycastInfo.m_isInContact ? std::clamp(static_cast<float>(w.m_skidInfo), 0.0f, 1.0f) : 1.0f;
}

float VehicleRig::sideSlip(int i) const {
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
    if (!w.m_raycastInfo.m_isInContact) return 0.0f;
    const btRigidBody& c = *impl_->chassis;
    // The offset is taken from the centre of mass, so the chassis spin counts towards the speed at
    // the contact point.
    const btVector3 v =
        c.getVelocityInLocalPoint(w.m_raycastInfo.m_contactPointWS - c.getCenterOfMassPosition());
    // The wheel's own x column is its axle, turned with the steering.
    return static_cast<float>(v.dot(w.m_worldTransform.getBasis().getColumn(0)));
}

float VehicleRig::radius(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_wheelsRadius;
}

int VehicleRig::contacts() const {
    int n = 0;
    for (int i = 0; i < wheelCount(); ++i) n += contact(i) ? 1 : 0;
    return n;
}

void VehicleRig::resetSuspension() {
    auto& v = *impl_->vehicle;
    // Bullet's own reset restores the suspension length but leaves forces, steering and the
    // contact flag, which are cleared by hand. The transform is updated last so that it uses the
    // zero steering.
    v.resetSuspension();
    for (int i = 0; i < v.getNumWheels(); ++i) {
        btWheelInfo& w = v.getWheelInfo(i);
        w.m_engineForce = 0;
        w.m_brake = 0;
        w.m_steering = 0;
        w.m_deltaRotation = 0;
        w.m_raycastInfo.m_isInContact = false;
        v.updateWheelTransform(i, false);
    }
}

glm::vec3 VehicleRig::velocity() const {
    return gl(impl_->chassis->getLinearVelocity());
}

// Mass plays no part, so callers pass acceleration times substep.
void VehicleRig::addVelocity(glm::vec3 dv) {
    impl_->chassis->setLinearVelocity(impl_->chassis->getLinearVelocity() + bt(dv));
}

glm::vec3 VehicleRig::angularVelocity() const {
    return gl(impl_->chassis->getAngularVelocity());
}

void VehicleRig::addAngularVelocity(glm::vec3 dw) {
    impl_->chassis->setAngularVelocity(impl_->chassis->getAngularVelocity() + bt(dw));
}

glm::quat VehicleRig::rotation() const {
    btQuaternion q = impl_->chassis->getWorldTransform().getRotation();
    // glm's constructor takes w first, unlike Bullet's x, y, z, w.
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

float VehicleRig::mass() const {
    // Bullet gives static and kinematic bodies an inverse mass of 0; the result is then 0 too, and
    // setBrake yields no impulse.
    float inv = impl_->chassis->getInvMass();
    return inv > 0 ? 1.0f / inv : 0.0f;
}

float VehicleRig::substep() const {
    return impl_->substep;
}

}  // namespace ll
