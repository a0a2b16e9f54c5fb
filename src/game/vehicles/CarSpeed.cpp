/*
 * Caches car.speed() in a small static table, so repeated calls under unchanged conditions skip
 * the computation. A car without a Rigidbody reads as 0 and takes no slot.
 */
#include "game/vehicles/CarSpeed.hpp"

#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>

#include "engine/core/Runtime.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {
struct Reading {
    const CarPhysics* car = nullptr;
    const Runtime* rt = nullptr;
    uint64_t frame = 0, steps = 0;
    bool inStep = false;
    glm::vec3 velocity{0.0f};
    float speed = 0.0f;
};
// A few cars drive at once (the player's and those behind it): one slot each, by address.
constexpr size_t kSlots = 32;
Reading readings[kSlots];
}  // namespace

float CarSpeed::of(const CarPhysics& car) {
    const Rigidbody* rb = car.object().getComponent<Rigidbody>();
    if (!rb) return 0.0f;
    const Runtime& rt = car.runtime();
    const GameTime& t = rt.time();
    const glm::vec3 v = rb->velocity();
    // Address 0x1230 shifts to 291 and lands in slot 3. Two cars sharing a slot only evict each
    // other: the stored pointer is compared too, so neither gets the other's speed.
    Reading& r = readings[(reinterpret_cast<uintptr_t>(&car) >> 4) % kSlots];
    if (r.car == &car && r.rt == &rt && r.frame == t.frameCount && r.steps == t.physicsSteps &&
        r.inStep == t.inPhysicsStep && std::memcmp(&r.velocity, &v, sizeof v) == 0)
        return r.speed;
    r = {&car, &rt, t.frameCount, t.physicsSteps, t.inPhysicsStep, v, car.speed()};
    return r.speed;
}

}  // namespace ll
