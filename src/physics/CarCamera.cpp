/*
 * Exposes the inherited follow settings as fields and snap as an operation; CarCamera itself adds
 * no behaviour to VehicleFollowCamera.
 */
#include "physics/CarCamera.hpp"

#include "engine/core/Registry.hpp"

namespace ll {}  // namespace ll

LL_REFLECT(CarCamera) {
    r.field("target", &CarCamera::target);
    r.field("distance", &CarCamera::distance);
    r.field("height", &CarCamera::height);
    r.field("lookHeight", &CarCamera::lookHeight);
    r.field("rotationDamping", &CarCamera::rotationDamping);
    r.field("upFollow", &CarCamera::upFollow);
    r.op("snap", &CarCamera::snap);
}
