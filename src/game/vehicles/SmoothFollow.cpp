/*
 * Keeps a camera behind and above a moving target, easing its heading and height separately and
 * then looking at the target's offset point. Start-up applies the saved resolution, runs the
 * one-time scene reload and fetches the target's Rigidbody; until that handle is set, onFrame
 * leaves the camera alone.
 */
#include "game/vehicles/SmoothFollow.hpp"

#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/vehicles/CameraMath.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// A speed of 10 gives 3 * 0.75 = 2.25.
float SmoothFollow::rotationDampingFor(float s) {
    return 3.0f * std::min(1.0f, 3.0f * s / 40.0f);
}

void SmoothFollow::onStart() {
    startRoutine(startUp());
}

Routine SmoothFollow::startUp() {
    Runtime& rt = runtime();
    const int res = readSaved(rt.prefs(), keys::Resolution);
    if (res == 506 || res == 720 || res == 1080) {
        if (res == 506)
            rt.device().setResolution(900, 506, true);
        else if (res == 720)
            rt.device().setResolution(1280, 720, true);
        else
            rt.device().setResolution(1920, 1080, true);
        if (Camera* cam = object().getComponent<Camera>()) cam->aspect = 1.7777778f;
    }
    // Anything but 3 reloads the scene and stores 3; the start-up after the reload then finds 3
    // and stores 7, which ends the loop and arms the next entry.
    if (readSaved(rt.prefs(), keys::Loaded) == 3) {
        writeSaved(rt.prefs(), keys::Loaded, 7);
    } else {
        rt.loadScene(rt.sceneName());
        writeSaved(rt.prefs(), keys::Loaded, 3);
    }
    co_await EndOfFrame{};
    if (Object* t = target.get()) CarRigidBody = t->getComponent<Rigidbody>();
}

void SmoothFollow::onFrame() {
    Object* t = target.get();
    Rigidbody* body = CarRigidBody.get();
    if (!t || !body) return;
    Object& cam = object();
    const float dt = runtime().time().deltaTime;
    const float wantedHeading = t->heading();
    const glm::vec3 wanted =
        t->position() + glm::angleAxis(glm::radians(wantedHeading), glm::vec3(0, 1, 0)) * offset;
    const float wantedHeight = wanted.y + height;
    const float speed = glm::length(body->velocity());
    rotationDamping = rotationDampingFor(speed);
    // Its own heading and height, so effects laid over the camera later in the frame do not feed
    // back; after a reset it cuts to behind the vehicle.
    const glm::vec3 tp = t->position();
    // The first frame has no earlier target position, so placed_ keeps it from counting as a jump.
    // The test needs last frame's values, so they are updated after it.
    const bool cut = placed_ && cammath::teleported(lastTarget_, tp, lastSpeed_, dt);
    if (!placed_) {
        heading_ = cam.heading();
        height_ = cam.position().y;
        placed_ = true;
    }
    if (cut) {
        // With both values already at their goals, the easing below has nothing left to do.
        heading_ = wantedHeading;
        height_ = wantedHeight;
    }
    lastTarget_ = tp;
    lastSpeed_ = speed;
    heading_ = cammath::lerpAngle(heading_, wantedHeading, cammath::rateStep(rotationDamping, dt));
    height_ = glm::mix(height_, wantedHeight, cammath::rateStep(heightDamping, dt));
    glm::vec3 p = wanted - cammath::headingDir(heading_) * distance;
    // The eased height replaces the y from the line above; height lifts the camera but not the
    // point it looks at.
    p.y = height_;
    cam.setPosition(p);
    cammath::lookAt(cam, wanted);
}

}  // namespace ll

LL_REFLECT(SmoothFollow) {
    r.field("target", &SmoothFollow::target);
    r.field("distance", &SmoothFollow::distance);
    r.field("height", &SmoothFollow::height);
    r.field("heightDamping", &SmoothFollow::heightDamping);
    r.field("rotationDamping", &SmoothFollow::rotationDamping);
    r.field("CarRigidBody", &SmoothFollow::CarRigidBody);
}
