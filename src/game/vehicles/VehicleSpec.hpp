#pragma once
#include <glm/glm.hpp>
#include <string>

namespace ll {

enum class VehicleKind { Car, Bus, Bike, Plane };

// One garage entry of content/vehicles.json.
struct VehicleSpec {
    VehicleKind kind = VehicleKind::Car;
    std::string name;
    int price = 0;                     // 0 for the first vehicle, which is always open
    glm::vec3 size{2.0f, 1.3f, 4.2f};  // width, height, length of the body
    float mass = 1200.0f;
    float engineForce = 9000.0f;
    float topSpeed = 42.0f;  // units/s
    glm::vec4 bodyColor{0.8f, 0.2f, 0.2f, 1.0f};
    glm::vec4 cabinColor{0.15f, 0.17f, 0.2f, 1.0f};
    glm::vec4 accentColor{0.1f, 0.1f, 0.1f, 1.0f};
};

}  // namespace ll
