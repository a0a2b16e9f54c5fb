/*
 * Shows a bike's speed, gear and engine revs on a dashboard. The bike is looked up once at start,
 * and each frame its state is copied to the texts and the needle; without a bike the frame is
 * skipped, and display parts that aren't set are passed over.
 */
#include "game/vehicles/MeterScript.hpp"

#include "engine/core/Object.hpp"
#include "physics/BikePhysics.hpp"

namespace ll {

namespace {
const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

MeterScript::GearLabel MeterScript::gearLabel(bool automatic, int gear, float speed, bool neutral,
                                              int currentGear) {
    // An automatic at speed 1 or less shows N whatever its gear; above that, gear 0 shows R. A
    // manual ignores speed and lets the neutral flag win over the gear.
    if (automatic) {
        if (gear >= 1 && speed > 1.0f) return {std::to_string(gear), kGreen};
        if (speed > 1.0f) return {"R", kRed};
        return {"N", kWhite};
    }
    if (neutral) return {"N", kWhite};
    if (currentGear != 0) return {std::to_string(gear), kGreen};
    return {"R", kRed};
}

float MeterScript::needleAngle(float rpm) {
    // 0 rpm gives -175, 3500 gives 0, and from 5300 on the needle stays at 90.
    return glm::clamp(rpm / 20.0f - 175.0f, -180.0f, 90.0f);
}

void MeterScript::onStart() {
    bikeScript = runtime().findFirst<BikePhysics>();
}

void MeterScript::onFrame() {
    BikePhysics* bike = bikeScript.get();
    if (!bike) return;
    gearst = bike->currentGear;
    // The cast drops the fraction, so 49.9 shows as 49.
    if (Text3D* t = BikeUI.speedText.get()) t->text = std::to_string(static_cast<int>(bike->speed));
    if (Text3D* g = BikeUI.GearText.get()) {
        GearLabel l = gearLabel(bike->bikeSetting.automaticGear, gearst, bike->speed, bike->NeutralGear,
                                bike->currentGear);
        g->text = l.text;
        g->color = l.color;
    }
    thisAngle = needleAngle(bike->motorRPM);
    if (Object* n = BikeUI.tachometerNeedle.get()) n->setEuler({26.0f, 0.0f, -thisAngle});
}

}  // namespace ll

LL_REFLECT(MeterScript) {
    r.field("bikeScript", &MeterScript::bikeScript);
    r.field("gearst", &MeterScript::gearst);
    r.field("thisAngle", &MeterScript::thisAngle);
}
