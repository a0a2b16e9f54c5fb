#pragma once
#include "game/vehicles/VehicleSpec.hpp"

namespace ll {

class Object;
class Runtime;

// Makes the template of one garage vehicle: the root carries the Rigidbody, the chassis box
// and the kind's controller; child 0 is the camera follow point, child 1 the anchor of the
// fixed view; then the drawn parts. The root's origin sits at wheel-centre height.
class VehicleBuilder {
  public:
    static Object& build(Runtime& rt, const VehicleSpec& spec);
    // The same drawn parts with nothing else (no body, colliders, controller or camera points), as a
    // new child of `parent` named after the vehicle whose origin is the ground under it.
    static Object& buildModel(Runtime& rt, const VehicleSpec& spec, Object& parent);
    // How high buildModel sets the drawn parts over the model's origin: the model placed this far
    // below a driven vehicle's root draws exactly over it.
    static float modelLift(const VehicleSpec& spec);
    // Distance from the root's origin down to flat ground with the vehicle at rest.
    static float rideHeight(const VehicleSpec& spec);
};

}  // namespace ll
