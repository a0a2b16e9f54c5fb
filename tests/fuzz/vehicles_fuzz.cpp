// The vehicle list, as the garage and the spawner read it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/vehicles/VehicleCatalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ll::VehicleSpec> specs;
    std::string error;
    ll::VehicleCatalog::parse(text, "vehicles.json", specs, error);
    return 0;
}
