/*
 * Checks the vehicle catalog from the file to the road. The shipped vehicles.json is loaded and
 * tested for its rules, then spoiled one field at a time to see that parsing fails with a message
 * naming the place. The last two tests hand the parsed specs to the builder and run the vehicles
 * on the physics fixture, first as shipped and then with sizes, masses, engines and top speeds at
 * the ends of the catalog's ranges. Those ends are read from the catalog's constants, so a widened
 * range is driven as well.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Object.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PhysicsFixture.hpp"
#include "physics/PlanePhysics.hpp"

namespace ll::test {
namespace {

// Uses EXPECT because ASSERT works only in functions that return void. After a failed load the
// caller still gets the list, so the size check in the garage test is what stops it from indexing
// an empty one.
std::vector<VehicleSpec> shipped() {
    std::vector<VehicleSpec> v;
    std::string error;
    EXPECT_TRUE(VehicleCatalog::load(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "vehicles.json", v, error))
        << error;
    return v;
}

TEST(VehicleCatalog, ShippedGarageHasSixteenVehiclesOfEveryKindWithRisingPrices) {
    auto v = shipped();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].kind, VehicleKind::Car);
    EXPECT_EQ(v[0].price, 0);
    // Indexed by the enum's integer value, so the kinds must stay within 0 to 3; a fifth kind
    // needs a larger array.
    int count[4] = {};
    for (size_t i = 0; i < v.size(); ++i) {
        ++count[static_cast<int>(v[i].kind)];
        if (i > 0) {
            // Strictly greater, so two vehicles at the same price fail too. Together with the free
            // first car this makes the list order the price order.
            EXPECT_GT(v[i].price, v[i - 1].price) << v[i].name;
        }
    }
    EXPECT_GE(count[static_cast<int>(VehicleKind::Car)], 1);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Bus)], 1);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Bike)], 2);
    EXPECT_GE(count[static_cast<int>(VehicleKind::Plane)], 1);
}

struct BadCase {
    const char* name;
    // Changes the parsed shipped document in place, so a case differs from a valid file only by
    // its one fault.
    std::function<void(nlohmann::json&)> spoil;
    std::vector<std::string> message;  // every part must appear
};

class BadCatalog : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCatalog, FailsNamingTheEntryAndField) {
    std::ifstream in(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "vehicles.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    GetParam().spoil(doc);
    // Starts with one entry on purpose: the list must be empty after a failure, which shows that
    // parse clears old content and leaves no half-read garage behind.
    std::vector<VehicleSpec> out{VehicleSpec{}};
    std::string error;
    EXPECT_FALSE(VehicleCatalog::parse(doc.dump(), "vehicles.json", out, error));
    EXPECT_TRUE(out.empty());
    // Looks for fragments, so the wording around them may change as long as the entry, the field
    // and the limits are still named.
    for (auto& part : GetParam().message) EXPECT_NE(error.find(part), std::string::npos) << error;
}

// Vehicle numbers in the messages count from 0, like the array index used to spoil the entry. The
// engine limits differ per vehicle, 5500 to 82500 for one and 1200 to 18000 for another, because
// they scale with mass; the upper limit is 15 times the lower in both. Values such as 1e39 are
// valid JSON doubles but exceed the largest float, about 3.4e38, and 3000000000 does not fit a
// signed 32-bit integer.
const BadCase kBad[] = {
    {"MissingMass",
     [](auto& d) { d["vehicles"][3].erase("mass"); },
     {"vehicles.json: vehicle 3 (\"Dirt Rider\")", "\"mass\" is missing"}},
    {"NegativeEngine",
     [](auto& d) { d["vehicles"][5]["engine"] = -1; },
     {"vehicle 5", "\"engine\"", "from 5500 to 82500"}},
    {"UnknownKind", [](auto& d) { d["vehicles"][2]["kind"] = "boat"; }, {"vehicle 2", "\"kind\""}},
    {"PriceNotRising", [](auto& d) { d["vehicles"][7]["price"] = 100; }, {"vehicle 7", "\"price\"", "above"}},
    {"FirstVehicleWithPrice", [](auto& d) { d["vehicles"][0]["price"] = 50; }, {"vehicle 0", "\"price\""}},
    {"BadColour", [](auto& d) { d["vehicles"][9]["colors"]["body"] = "red"; }, {"vehicle 9", "colors.body"}},
    {"ShortSize",
     [](auto& d) {
         // Two numbers where the size needs three: the length is left out.
         d["vehicles"][1]["size"] = {2, 1};
     },
     {"vehicle 1", "\"size\""}},
    {"FifteenVehicles", [](auto& d) { d["vehicles"].erase(15); }, {"expected 16", "found 15"}},
    // Numbers that the physics cannot use: NaN speeds, a body that falls through the road or one
    // that flies off.
    {"HugeEngine",
     [](auto& d) { d["vehicles"][0]["engine"] = 1e30; },
     {"vehicle 0", "\"engine\"", "from 1200 to 18000"}},
    {"HugeTopSpeed",
     [](auto& d) { d["vehicles"][4]["topSpeed"] = 1e39; },
     {"vehicle 4", "\"topSpeed\"", "from 5 to 100"}},
    {"HugeMass",
     [](auto& d) { d["vehicles"][2]["mass"] = 1e39; },
     {"vehicle 2", "\"mass\"", "from 50 to 50000"}},
    {"TinyMass",
     [](auto& d) { d["vehicles"][3]["mass"] = 1e-39; },
     {"vehicle 3", "\"mass\"", "from 50 to 50000"}},
    {"HugeSize",
     [](auto& d) { d["vehicles"][6]["size"][2] = 1e39; },
     {"vehicle 6", "\"size\"", "length from 2 to 15"}},
    {"PriceOutOfRange",
     [](auto& d) { d["vehicles"][15]["price"] = 3000000000LL; },
     {"vehicle 15", "\"price\"", "to 1000000000"}},
    {"LongName",
     [](auto& d) { d["vehicles"][8]["name"] = std::string(41, 'x'); },
     {"vehicle 8", "\"name\"", "1 to 40"}},
    {"UnknownField", [](auto& d) { d["vehicles"][5]["wheels"] = 6; }, {"vehicle 5", "\"wheels\" is unknown"}},
    {"UnknownColour",
     [](auto& d) { d["vehicles"][5]["colors"]["shade"] = "#000000"; },
     {"vehicle 5", "\"colors.shade\" is unknown"}},
    {"UnknownTopKey",
     [](auto& d) { d["trucks"] = nlohmann::json::array(); },
     {"vehicles.json", "unknown key \"trucks\""}},
};

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, BadCatalog, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VehicleCatalog, UnreadableOrBrokenFileIsAClearError) {
    std::vector<VehicleSpec> out;
    std::string error;
    EXPECT_FALSE(VehicleCatalog::load("/nonexistent/vehicles.json", out, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    EXPECT_FALSE(VehicleCatalog::parse("{\"vehicles\": [", "vehicles.json", out, error));
    // Compared as a whole, unlike the other messages: the text holds the file name and no detail
    // from the JSON parser.
    EXPECT_EQ(error, "vehicles.json: not valid JSON");
}

// Builds the whole shipped garage in one world and lets it settle for 3 s.
TEST_F(PhysicsTest, EveryGarageVehicleBuildsAndStandsAtRestOnItsWheels) {
    ground();
    auto specs = shipped();
    std::vector<Object*> spawned;
    for (size_t i = 0; i < specs.size(); ++i) {
        Object& tpl = VehicleBuilder::build(rt, specs[i]);
        // An ASSERT, because the next lines index the children. CameraTarget and FixedView must
        // stay children 0 and 1, in that order.
        ASSERT_GE(tpl.childCount(), 3u) << specs[i].name;
        EXPECT_EQ(tpl.child(0)->name, "CameraTarget");
        EXPECT_EQ(tpl.child(1)->name, "FixedView");
        EXPECT_NE(tpl.getComponent<Rigidbody>(), nullptr);
        // Cars and buses share CarPhysics, so only bikes and planes have a branch of their own.
        bool controller = specs[i].kind == VehicleKind::Bike    ? tpl.getComponent<BikePhysics>() != nullptr
                          : specs[i].kind == VehicleKind::Plane ? tpl.getComponent<PlanePhysics>() != nullptr
                                                                : tpl.getComponent<CarPhysics>() != nullptr;
        EXPECT_TRUE(controller) << specs[i].name;
        Object& v = rt.instantiate(tpl);
        // A gap of 15 in x keeps neighbours from touching, and each starts 0.05 above its own ride
        // height to drop onto its wheels.
        v.setLocalPosition({static_cast<float>(i) * 15.0f, VehicleBuilder::rideHeight(specs[i]) + 0.05f, 0});
        spawned.push_back(&v);
    }
    run(3.0f);
    for (size_t i = 0; i < spawned.size(); ++i) {
        SCOPED_TRACE(specs[i].name);
        EXPECT_GT(upright(*spawned[i]), 0.99f);
        EXPECT_LT(glm::length(spawned[i]->getComponent<Rigidbody>()->velocity()), 0.3f);
        // Catches a vehicle that has sunk into the road or hangs above it, which the checks for
        // tilt and speed would let pass.
        EXPECT_NEAR(spawned[i]->position().y, VehicleBuilder::rideHeight(specs[i]), 0.15f);
    }
}

// Every end of the ranges the file allows gives a vehicle that stands on its wheels and drives at
// a finite speed under its top speed: what the file accepts, the physics can use.
TEST_F(PhysicsTest, VehiclesAtTheEndsOfTheAllowedRangesStandAndDrive) {
    ground();
    std::ifstream in(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "vehicles.json");
    const nlohmann::json shippedDoc = nlohmann::json::parse(in);
    using C = VehicleCatalog;
    // The three ranges follow the order of the "size" field, whose last number is the length.
    const nlohmann::json smallest = {C::kSize[0].min, C::kSize[1].min, C::kSize[2].min};
    const nlohmann::json largest = {C::kSize[0].max, C::kSize[1].max, C::kSize[2].max};
    struct End {
        nlohmann::json size;
        // Pull is engine divided by mass. Storing it this way keeps the engine value inside its
        // limits for either mass.
        double mass, pull, top;
    };
    // Not every combination, but the harsh ones: light and strong, heavy and weak, then size and
    // mass crossed, so that a tiny body carries the greatest mass and a huge one the least.
    const End ends[] = {
        {smallest, C::kMass.min, C::kMaxPull, C::kTopSpeed.max},
        {largest, C::kMass.max, C::kMinPull, C::kTopSpeed.min},
        {smallest, C::kMass.max, C::kMaxPull, C::kTopSpeed.max},
        {largest, C::kMass.min, C::kMaxPull, C::kTopSpeed.max},
    };
    struct Run {
        VehicleSpec spec;
        Object* v;
    };
    std::vector<Run> runs;
    // Vehicle 1 of the file takes each kind in turn: car, bus, bike and plane.
    for (size_t k = 0; k < 4; ++k)
        for (size_t e = 0; e < std::size(ends); ++e) {
            // A fresh copy for each run, so changes do not pile up. Only entry 1 is altered and
            // its price stays, so the count of 16 and the rising prices still hold.
            nlohmann::json doc = shippedDoc;
            auto& j = doc["vehicles"][1];
            j["kind"] = std::vector<std::string>{"car", "bus", "bike", "plane"}[k];
            j["size"] = ends[e].size;
            j["mass"] = ends[e].mass;
            j["engine"] = ends[e].pull * ends[e].mass;
            j["topSpeed"] = ends[e].top;
            std::vector<VehicleSpec> specs;
            std::string error;
            ASSERT_TRUE(VehicleCatalog::parse(doc.dump(), "vehicles.json", specs, error)) << error;
            // Gives each of the 16 runs its own lane, 40 apart: the bike (k = 2) with the last end
            // (e = 3) stands at x = (2 * 4 + 3) * 40 = 440.
            const glm::vec3 at{static_cast<float>(k * std::size(ends) + e) * 40.0f, 0, 0};
            runs.push_back({specs[1], &vehicle(specs[1], at)});
        }
    // Each controller takes its throttle through a different member, and a vehicle responds
    // through whichever controller it has.
    auto drive = [&](float throttle) {
        for (auto& r : runs) {
            if (auto* car = r.v->getComponent<CarPhysics>()) car->throttleInput = throttle;
            if (auto* bike = r.v->getComponent<BikePhysics>()) bike->accelFwd = throttle;
            if (auto* plane = r.v->getComponent<PlanePhysics>()) plane->SetThrottle(throttle);
        }
    };
    // Settles with the throttle held at zero, so the standing checks are not mixed with the drive
    // that follows.
    runWhile(1.5f, [&] { drive(0.0f); });
    for (auto& r : runs) {
        SCOPED_TRACE(std::string(VehicleCatalog::kindName(r.spec.kind)) + " of mass " +
                     std::to_string(r.spec.mass));
        EXPECT_GT(upright(*r.v), 0.95f);
        EXPECT_LT(glm::length(r.v->getComponent<Rigidbody>()->velocity()), 0.5f);
    }
    runWhile(4.0f, [&] { drive(1.0f); });
    for (auto& r : runs) {
        SCOPED_TRACE(std::string(VehicleCatalog::kindName(r.spec.kind)) + " of mass " +
                     std::to_string(r.spec.mass));
        // A short bike at full pull from rest may tip over: handling, not a broken number. What
        // must hold for all: finite, on the road, gone forward, and never past the top speed.
        const glm::vec3 vel = r.v->getComponent<Rigidbody>()->velocity();
        const glm::vec3 at = r.v->position();
        // ASSERT ends the test at the first NaN or infinity, since the comparisons below would say
        // nothing useful about such a number.
        ASSERT_TRUE(std::isfinite(vel.x) && std::isfinite(vel.y) && std::isfinite(vel.z));
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        // Leaves a tenth plus 1 for overshoot: a top speed of 5 allows up to 6.5, and 100 allows
        // up to 111.
        EXPECT_LT(glm::length(vel), r.spec.topSpeed * 1.1f + 1.0f);
        EXPECT_GT(at.y, 0.0f);
        // The runs start at z = 0, so this asks for real progress in 4 s, yet stays within reach
        // of the slowest top speed of 5.
        EXPECT_GT(at.z, 5.0f);
    }
}

}  // namespace
}  // namespace ll::test
