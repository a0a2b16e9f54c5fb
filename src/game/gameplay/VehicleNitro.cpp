/*
 * Applies a steady forward force on physics steps while the shared isNitro flag is up; "nos"
 * triggers raise and lower the flag, and pointScript changes the strength and limit through
 * instance.
 */
#include "game/gameplay/VehicleNitro.hpp"

#include <glm/glm.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"

namespace ll {

bool VehicleNitro::isNitro = false;
Handle<VehicleNitro> VehicleNitro::instance;

void VehicleNitro::onEnable() {
    m_rigidbody = object().getComponent<Rigidbody>();
    // The flag is static, so a value left by a previously enabled vehicle has to be dropped here.
    isNitro = false;
    instance = this;
}

void VehicleNitro::onPhysicsStep() {
    if (mode != Mode::Acceleration || !isNitro) return;
    Rigidbody* rb = m_rigidbody.get();
    if (!rb) return;
    const float v = glm::length(rb->velocity());
    // The limit gates the push and does not cap speed: at 49.9 the full force still applies.
    if (v < maxVelocity) rb->addRelativeForce({0.0f, 0.0f, minval}, ForceMode::Acceleration);
}

void VehicleNitro::onTriggerEnter(Object& other) {
    if (other.tag == "nos") isNitro = true;
}

void VehicleNitro::onTriggerExit(Object& other) {
    if (other.tag == "nos") isNitro = false;
}

}  // namespace ll

LL_REFLECT(VehicleNitro) {
    r.field("mode", &VehicleNitro::mode, {"Acceleration", "Impulse"});
    r.field("minval", &VehicleNitro::minval);
    r.field("maxVelocity", &VehicleNitro::maxVelocity);
    r.field("m_rigidbody", &VehicleNitro::m_rigidbody);
    r.field("isNitro", &VehicleNitro::isNitro);
    r.field("NitroParticles", &VehicleNitro::NitroParticles);
    r.field("instance", &VehicleNitro::instance);
}
