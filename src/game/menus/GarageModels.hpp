#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/vehicles/VehicleSpec.hpp"

namespace ll {

class Object;
class Runtime;

// Display models of the garage: the drawn parts of the 16 vehicles of content/vehicles.json, as
// VehicleBuilder makes them for driving but with no physics, under one holder template, and their prices.
class GarageModels {
  public:
    // One vehicle of the list, as the driving game reads it.
    using Entry = VehicleSpec;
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
