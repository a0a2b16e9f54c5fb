// The two content loaders word a bad entry alike: file, entry, "field", what is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/LevelLoader.hpp"
#include "game/vehicles/VehicleCatalog.hpp"

namespace ll {
namespace {

std::string shippedVehicles() {
    std::ifstream in(std::string(LOOPLINE_CONTENT_DIR) + "/vehicles.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ContentErrors, VehiclesAndLevelsNameFileEntryAndFieldTheSameWay) {
    nlohmann::json doc = nlohmann::json::parse(shippedVehicles());
    // The name comes from the shipped file, so the expected message follows a renamed vehicle.
    // Indexes count from 0, which makes this the fourth entry.
    const std::string name = doc["vehicles"][3]["name"];
    // Taking out one field leaves the rest of the entry as shipped, so the error can be pinned
    // word for word.
    doc["vehicles"][3].erase("mass");
    std::vector<VehicleSpec> specs;
    std::string vehicleError;
    EXPECT_FALSE(VehicleCatalog::parse(doc.dump(), "vehicles.json", specs, vehicleError));
    EXPECT_EQ(vehicleError, "vehicles.json: vehicle 3 (\"" + name + "\"): \"mass\" is missing");

    // Piece 0 is complete and the ramp after it lacks its height, so the message must carry index
    // 1 and the piece's type.
    const std::string level = R"({"reward": 100, "timeLimit": 60, "start": {"position": [0,0,0]},
        "spawn": {"position": [0,1,0]}, "pieces": [{"type": "finish", "position": [0,0,50]},
        {"type": "ramp", "width": 8, "length": 10}]})";
    LevelData data;
    std::string levelError;
    EXPECT_FALSE(LevelLoader::parse(level, "bad.json", data, levelError));
    EXPECT_EQ(levelError, "bad.json: piece 1 (ramp): \"height\" is missing");
}

}  // namespace
}  // namespace ll
