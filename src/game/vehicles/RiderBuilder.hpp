#pragma once

namespace ll {

class Object;

// Dresses the vehicle templates with their game parts: a motorbike gets its rider (jointed
// parts, animator, ragdoll), pin points, crash probe, crash sound and dashboard; the plane gets
// its wheel and propeller spinner.
class RiderBuilder {
  public:
    static void equipBike(Object& bike);
    static void equipPlane(Object& plane);
};

}  // namespace ll
