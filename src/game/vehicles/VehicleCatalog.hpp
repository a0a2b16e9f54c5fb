#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "game/vehicles/VehicleSpec.hpp"

namespace ll {

// Reads the garage's vehicles. A bad file yields false and a message naming the entry and field.
class VehicleCatalog {
  public:
    static constexpr int kVehicleCount = 16;
    static bool load(const std::filesystem::path& file, std::vector<VehicleSpec>& out, std::string& error);
    // source names the text in messages.
    static bool parse(const std::string& text, const std::string& source, std::vector<VehicleSpec>& out,
                      std::string& error);
    static const char* kindName(VehicleKind k);
};

}  // namespace ll
