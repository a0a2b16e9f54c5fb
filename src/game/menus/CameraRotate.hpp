#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The garage camera: orbits the vehicle on show while the screen is dragged; two preset views.
class CameraRotate : public ComponentOf<CameraRotate> {
  public:
    LL_CLASS(CameraRotate)
    static constexpr int kViewFrames = 20;

    Handle<Object> targetObject;
    glm::vec3 targetOffset{0.0f};
    float averageDistance = 5.0f;
    float maxDistance = 20.0f;
    float minDistance = 0.6f;
    float xSpeed = 200.0f;
    float ySpeed = 200.0f;
    int yMinLimit = -80;
    int yMaxLimit = 80;
    int zoomSpeed = 40;
    float panSpeed = 0.3f;
    float zoomDampening = 5.0f;
    float rotateOnOff = 1.0f;
    float xDeg = 0.0f;
    float yDeg = 0.0f;
    float zDeg = 0.0f;
    float currentDistance = 0.0f;
    float desiredDistance = 0.0f;
    glm::quat currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat desiredRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    bool isDragging = false;
    // Half the diagonal of the shown vehicle's footprint: the views stand back far enough to keep
    // all of it, turning on the table, clear of the buttons round the screen.
    float viewRadius = 2.5f;
    float idleSmooth = 0.0f;
    static Handle<CameraRotate> instance;

    void onStart() override;
    void onLateFrame() override;
    void OnBeginDrag();
    void OnEndrag();
    void VehicleView();
    void ShowFullBike();
    // A vehicle of this radius is now on show: the view keeps its angles and takes its distance.
    void frameVehicle(float radius);
    // The distances that frame a vehicle of a radius: close and low, or higher and further.
    static float vehicleViewDistance(float radius) { return 3.0f + 1.9f * radius; }
    static float fullViewDistance(float radius) { return 4.0f + 2.5f * radius; }
    Routine SetPos(float x, float y, float z);
    Routine SetcameraPosition(float x, float y, float dd);
    static float ClampAngle(float angle, float min, float max);
    // Rotation of pitch about x and yaw about y, no roll, in the engine's Euler order.
    static glm::quat orbitRotation(float pitchDeg, float yawDeg);
    // Normalised linear blend along the shorter arc.
    static glm::quat blend(const glm::quat& a, const glm::quat& b, float t);

  private:
    void orbit(bool withInput);
    bool settled() const;
    int animations_ = 0;       // view routines still running
    bool followView_ = false;  // a preset view is being taken up without a drag
    bool fullView_ = false;    // the last preset view was the full one
    float viewDistance() const;
};

}  // namespace ll
