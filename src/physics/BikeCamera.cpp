/*
 * Registers the bike camera's settings and its snap operation for reflection; the following itself
 * is left to the VehicleFollowCamera base class.
 */
#include "physics/BikeCamera.hpp"

#include "engine/core/Registry.hpp"

namespace ll {}  // namespace ll

LL_REFLECT(BikeCamera) {
    r.field("target", &BikeCamera::target);
    r.field("distance", &BikeCamera::distance);
    r.field("height", &BikeCamera::height);
    r.field("lookHeight", &BikeCamera::lookHeight);
    r.field("rotationDamping", &BikeCamera::rotationDamping);
    r.field("upFollow", &BikeCamera::upFollow);
    r.op("snap", &BikeCamera::snap);
}
