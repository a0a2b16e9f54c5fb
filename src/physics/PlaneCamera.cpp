/*
 * Exposes the follow settings of PlaneCamera by name, the same six fields and snap operation that
 * CarCamera lists, and defines no behaviour here.
 */
#include "physics/PlaneCamera.hpp"

#include "engine/core/Registry.hpp"

namespace ll {}  // namespace ll

LL_REFLECT(PlaneCamera) {
    r.field("target", &PlaneCamera::target);
    r.field("distance", &PlaneCamera::distance);
    r.field("height", &PlaneCamera::height);
    r.field("lookHeight", &PlaneCamera::lookHeight);
    r.field("rotationDamping", &PlaneCamera::rotationDamping);
    r.field("upFollow", &PlaneCamera::upFollow);
    r.op("snap", &PlaneCamera::snap);
}
