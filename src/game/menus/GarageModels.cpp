/*
 * Supplies the garage with its vehicle list and turns that list into display models. The list
 * comes from the content file through the catalog, or from a table in the code when that fails.
 * Either way the position of an entry is the vehicle's index, and the holder's models are built in
 * that same order. Parsing and model building are both handed on to the vehicle code, so the
 * garage and the driving game agree.
 */
#include "game/menus/GarageModels.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleCatalog.hpp"

namespace ll {

// The garage reads the same list, with the same rules, as the vehicles that are driven.
bool GarageModels::parse(const std::string& text, std::vector<Entry>& out, std::string& error) {
    return VehicleCatalog::parse(text, "vehicles.json", out, error);
}

std::vector<GarageModels::Entry> GarageModels::load(Runtime& rt) {
    std::vector<Entry> specs;
    std::string error;
    // Entries are returned only when the whole load succeeds. After a failure, whatever specs may
    // hold is dropped and the complete built-in list is used, so the two sources never mix.
    if (VehicleCatalog::load(rt.contentDir / "vehicles.json", specs, error)) return specs;
    rt.log().error(error + "; the garage shows its built-in vehicles");
    return builtIn();
}

std::vector<GarageModels::Entry> GarageModels::builtIn() {
    struct Row {
        const char* name;
        VehicleKind kind;
        glm::vec3 size;
        glm::vec4 body;
        int price;
    };
    // Row order matters: the row number is the vehicle index under which the garage flow looks up
    // the saved unlock state. Row 0 is free, matching the rule that vehicle 0 is open from the
    // start, and each later row costs 1000 more, so row 7, the Pickup, costs 7000.
    static const Row rows[16] = {
        {"Runner", VehicleKind::Car, {1.8f, 1.2f, 4.0f}, {0.85f, 0.15f, 0.12f, 1}, 0},
        {"City Bus", VehicleKind::Bus, {2.5f, 3.0f, 10.0f}, {0.95f, 0.75f, 0.1f, 1}, 1000},
        {"Scrambler", VehicleKind::Bike, {0.6f, 1.1f, 2.0f}, {0.1f, 0.45f, 0.9f, 1}, 2000},
        {"Skyhopper", VehicleKind::Plane, {1.4f, 1.6f, 7.0f}, {0.9f, 0.9f, 0.95f, 1}, 3000},
        {"Coupe", VehicleKind::Car, {1.8f, 1.1f, 4.2f}, {0.2f, 0.7f, 0.3f, 1}, 4000},
        {"Coach", VehicleKind::Bus, {2.5f, 3.2f, 11.0f}, {0.2f, 0.3f, 0.8f, 1}, 5000},
        {"Street Bike", VehicleKind::Bike, {0.6f, 1.1f, 2.1f}, {0.9f, 0.4f, 0.1f, 1}, 6000},
        {"Pickup", VehicleKind::Car, {1.9f, 1.5f, 4.6f}, {0.6f, 0.6f, 0.62f, 1}, 7000},
        {"Double Decker", VehicleKind::Bus, {2.5f, 4.2f, 10.0f}, {0.8f, 0.1f, 0.1f, 1}, 8000},
        {"Racer", VehicleKind::Bike, {0.6f, 1.0f, 2.0f}, {0.1f, 0.1f, 0.1f, 1}, 9000},
        {"Roadster", VehicleKind::Car, {1.8f, 1.0f, 4.0f}, {0.95f, 0.85f, 0.2f, 1}, 10000},
        {"Shuttle", VehicleKind::Bus, {2.4f, 2.8f, 8.0f}, {0.9f, 0.9f, 0.9f, 1}, 11000},
        {"Tourer", VehicleKind::Bike, {0.7f, 1.2f, 2.2f}, {0.5f, 0.1f, 0.6f, 1}, 12000},
        {"Muscle", VehicleKind::Car, {1.9f, 1.2f, 4.5f}, {0.1f, 0.2f, 0.5f, 1}, 13000},
        {"School Bus", VehicleKind::Bus, {2.5f, 3.0f, 10.5f}, {1.0f, 0.65f, 0.0f, 1}, 14000},
        {"Super", VehicleKind::Car, {1.9f, 1.0f, 4.4f}, {0.0f, 0.75f, 0.8f, 1}, 15000},
    };
    std::vector<Entry> out;
    // Only these five fields are set; everything else in the entry keeps the defaults of
    // VehicleSpec.
    for (const Row& r : rows) {
        Entry e;
        e.name = r.name;
        e.kind = r.kind;
        e.size = r.size;
        e.bodyColor = r.body;
        e.price = r.price;
        out.push_back(e);
    }
    return out;
}

Object& GarageModels::buildHolder(Runtime& rt, const std::vector<Entry>& entries, const std::string& name) {
    Object& holder = rt.createTemplate(name);
    // Built strictly in list order, because callers find the model of entry k as child k of the
    // holder.
    for (size_t k = 0; k < entries.size(); ++k) buildModel(holder, entries[k]);
    return holder;
}

// The drawn parts of the vehicle as it is driven, standing on y = 0, nose toward +z.
void GarageModels::buildModel(Object& parent, const Entry& e) {
    VehicleBuilder::buildModel(parent.runtime(), e, parent);
}

}  // namespace ll
