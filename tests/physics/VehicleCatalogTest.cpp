/*
 * Checks the garage file from its text to vehicles standing in the world. The shipped file must
 * load with its sixteen entries in rising price order, and copies of it spoiled in one place must
 * be refused with a message naming the entry and field. Unreadable and cut-off input has to fail
 * with a plain error too. Finally each shipped entry is built, instantiated and left to settle on
 * its wheels.
 */
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "physics/BikePhysics.hpp"
#include "engine/core/Object.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/VehicleCatalog.hpp"

namespace ll::test {
namespace {

// A failed load is recorded but does not stop the caller, because a function that returns a value
// cannot use a fatal check. Callers get whatever the list then holds.
std::vector<VehicleSpec> shipped() {
    std::vector<VehicleSpec> v;
    std::string error;
    EXPECT_TRUE(VehicleCatalog::load(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "vehicles.json", v, error))
        << error;
    return v;
}

TEST(VehicleCatalog, ShippedGarageHasSixteenVehiclesOfEveryKindWithRisingPrices) {
    auto v = shipped();
    // Fatal, since the lines below index into the list.
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].kind, VehicleKind::Car);
    EXPECT_EQ(v[0].price, 0);
    // Indexed by the kind's number, which relies on the kinds being numbered from 0 to 3.
    int count[4] = {};
    for (size_t i = 0; i < v.size(); ++i) {
        ++count[static_cast<int>(v[i].kind)];
        if (i > 0) {
            // Strictly greater, so two vehicles at the same price fail as well.
            EXPECT_GT(v[i].price, v[i - 1].price) << v[i].name;
        }
    }
    EXPECT_GE(count[static_cast<int>(VehicleKind::Car)], 1);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Bus)], 1);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Bike)], 2);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Plane)], 1);
}

// The spoiler edits the parsed document in place. Each test reads the file afresh, so one case's
// damage never reaches another.
struct BadCase {
    const char* name;
    std::function<void(nlohmann::json&)> spoil;
    std::vector<std::string> message;  // every part must appear
};

class BadCatalog : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCatalog, FailsNamingTheEntryAndField) {
    std::ifstream in(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "vehicles.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    GetParam().spoil(doc);
    // Starts with one entry so that the check for an empty list proves a failed parse clears what
    // was there.
    std::vector<VehicleSpec> out{VehicleSpec{}};
    std::string error;
    EXPECT_FALSE(VehicleCatalog::parse(doc.dump(), "vehicles.json", out, error));
    EXPECT_TRUE(out.empty());
    for (auto& part : GetParam().message) EXPECT_NE(error.find(part), std::string::npos) << error;
}

// The indices are positions in the shipped file, so reordering it breaks these cases: entry 3 has
// to be the Dirt Rider, and entry 6 has to cost at least 100 for a price of 100 at entry 7 to be
// refused.
const BadCase kBad[] = {
    {"MissingMass",
     [](auto& d) { d["vehicles"][3].erase("mass"); },
     {"vehicles.json: vehicle 3 (\"Dirt Rider\")", "\"mass\" is missing"}},
    {"NegativeEngine",
     [](auto& d) { d["vehicles"][5]["engine"] = -1; },
     {"vehicle 5", "\"engine\"", "positive"}},
    {"UnknownKind", [](auto& d) { d["vehicles"][2]["kind"] = "boat"; }, {"vehicle 2", "\"kind\""}},
    {"PriceNotRising", [](auto& d) { d["vehicles"][7]["price"] = 100; }, {"vehicle 7", "\"price\"", "above"}},
    {"FirstVehicleWithPrice", [](auto& d) { d["vehicles"][0]["price"] = 50; }, {"vehicle 0", "\"price\""}},
    {"BadColour", [](auto& d) { d["vehicles"][9]["colors"]["body"] = "red"; }, {"vehicle 9", "colors.body"}},
    {"ShortSize",
     [](auto& d) {
         // Two numbers where a size has three.
         d["vehicles"][1]["size"] = {2, 1};
     },
     {"vehicle 1", "\"size\""}},
    {"FifteenVehicles", [](auto& d) { d["vehicles"].erase(15); }, {"expected 16", "found 15"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadCatalog, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VehicleCatalog, UnreadableOrBrokenFileIsAClearError) {
    std::vector<VehicleSpec> out;
    std::string error;
    EXPECT_FALSE(VehicleCatalog::load("/nonexistent/vehicles.json", out, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    // The array is never closed, so this fails as JSON before any vehicle is looked at. The second
    // argument is the name that the message starts with.
    EXPECT_FALSE(VehicleCatalog::parse("{\"vehicles\": [", "vehicles.json", out, error));
    EXPECT_EQ(error, "vehicles.json: not valid JSON");
}

TEST_F(PhysicsTest, EveryGarageVehicleBuildsAndStandsAtRestOnItsWheels) {
    ground();
    auto specs = shipped();
    std::vector<Object*> spawned;
    for (size_t i = 0; i < specs.size(); ++i) {
        Object& tpl = VehicleBuilder::build(rt, specs[i]);
        // Fatal, because the first two children are read by index next.
        ASSERT_GE(tpl.childCount(), 3u) << specs[i].name;
        EXPECT_EQ(tpl.child(0)->name, "CameraTarget");
        EXPECT_EQ(tpl.child(1)->name, "FixedView");
        EXPECT_NE(tpl.getComponent<Rigidbody>(), nullptr);
        // Bikes and planes have controllers of their own; cars and buses share CarPhysics, the
        // last branch.
        bool controller = specs[i].kind == VehicleKind::Bike    ? tpl.getComponent<BikePhysics>() != nullptr
                          : specs[i].kind == VehicleKind::Plane ? tpl.getComponent<PlanePhysics>() != nullptr
                                                                : tpl.getComponent<CarPhysics>() != nullptr;
        EXPECT_TRUE(controller) << specs[i].name;
        Object& v = rt.instantiate(tpl);
        // 15 units apart so that neighbours do not touch, and 0.05 above ride height so that each
        // drops slightly onto its wheels.
        v.localPosition = {static_cast<float>(i) * 15.0f, VehicleBuilder::rideHeight(specs[i]) + 0.05f, 0};
        spawned.push_back(&v);
    }
    // Time for the drop to settle before tilt, speed and height are measured.
    run(3.0f);
    for (size_t i = 0; i < spawned.size(); ++i) {
        SCOPED_TRACE(specs[i].name);
        EXPECT_GT(upright(*spawned[i]), 0.99f);
        EXPECT_LT(glm::length(spawned[i]->getComponent<Rigidbody>()->velocity()), 0.3f);
        EXPECT_NEAR(spawned[i]->position().y, VehicleBuilder::rideHeight(specs[i]), 0.15f);
    }
}

}  // namespace
}  // namespace ll::test
