#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace ll {

class Object;
class Runtime;

// Display models of the garage: the drawn parts of the 16 vehicles of content/vehicles.json, as
// VehicleBuilder makes them for driving but with no physics, under one holder template, and their prices.
class GarageModels {
  public:
    struct Entry {
        std::string name;
        std::string kind;  // "car", "bus", "bike" or "plane"
        glm::vec3 size{1.8f, 1.2f, 4.0f};
        glm::vec4 body{0.8f, 0.2f, 0.2f, 1.0f};
        glm::vec4 trim{0.15f, 0.15f, 0.18f, 1.0f};
        glm::vec4 cabin{0.55f, 0.75f, 0.9f, 1.0f};
        int price = 0;
    };
    // Reads the file; on any fault logs an error naming it and returns the built-in list.
    static std::vector<Entry> load(Runtime& rt);
    static bool parse(const std::string& text, std::vector<Entry>& out, std::string& error);
    static std::vector<Entry> builtIn();
    // A template named `name` whose child k is the model of entry k.
    static Object& buildHolder(Runtime& rt, const std::vector<Entry>& entries,
                               const std::string& name = "Planes");
    static void buildModel(Object& parent, const Entry& e);
};

}  // namespace ll
