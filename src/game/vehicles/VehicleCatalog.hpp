#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/ContentFile.hpp"
#include "game/vehicles/VehicleSpec.hpp"

namespace ll {

// Reads the garage's vehicles. A bad file yields false and a message naming the entry and field.
class VehicleCatalog {
  public:
    static constexpr int kVehicleCount = 16;
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    // What the vehicle physics copes with (every end is driven in a test): a body from a small
    // bike's size to a long coach's, and an engine that pulls from kMinPull to kMaxPull m/s^2 at
    // full throttle ("engine" over "mass").
    static constexpr ContentFile::Range kSize[3] = {{0.5, 8}, {0.5, 5}, {2, 15}};  // width, height, length
    static constexpr ContentFile::Range kMass{50, 50000}, kTopSpeed{5, 100};
    static constexpr double kMinPull = 1, kMaxPull = 15;
    static bool load(const std::filesystem::path& file, std::vector<VehicleSpec>& out, std::string& error);
    // source names the text in messages.
    static bool parse(const std::string& text, const std::string& source, std::vector<VehicleSpec>& out,
                      std::string& error);
    static const char* kindName(VehicleKind k);
};

}  // namespace ll
