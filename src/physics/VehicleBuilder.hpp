#pragma once
#include "physics/VehicleSpec.hpp"

namespace ll {

class Object;
class Runtime;

// Makes the template of one garage vehicle: the root carries the Rigidbody, the chassis box
// and the kind's controller; child 0 is the camera follow point, child 1 the anchor of the
// fixed view; then the drawn parts. The root's origin sits at wheel-centre height.
class VehicleBuilder {
  public:
    static Object& build(Runtime& rt, const VehicleSpec& spec);
    // Distance from the root's origin down to flat ground with the vehicle at rest.
    static float rideHeight(const VehicleSpec& spec);
};

}  // namespace ll
