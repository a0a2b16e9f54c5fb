/*
 * Plain chase tuning values; CameraFeel multiplies distance and height at start to fit larger
 * cars.
 */
#pragma once

namespace ll {

// Chase parameters of VehicleCameraController.
struct CameraSmoothFollowSettings {
    float distance = 10.0f;
    float height = 5.0f;
    float viewHeightRatio = 0.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    bool followVelocity = true;
    float velocityDamping = 5.0f;
};

}  // namespace ll
