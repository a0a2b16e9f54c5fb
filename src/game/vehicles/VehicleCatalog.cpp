/*
 * Turns the garage's JSON text into a list of vehicle specs, accepting the whole file or nothing.
 * load reads the file and hands the text to parse, which checks the document's shape and then each
 * vehicle in garage order. A broken rule throws a Failure from wherever it is found, and parse
 * catches it, empties the list and returns its message. The order of checks counts in two places:
 * prices are compared with the vehicle before, and the engine's range is worked out from the mass
 * just read.
 */
#include "game/vehicles/VehicleCatalog.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/services/ContentFile.hpp"

namespace ll {

namespace {

using json = nlohmann::json;

// Carries a finished message from any depth of the checks to the single catch in parse, and does
// not leave this file.
struct Failure {
    std::string message;
};

// Accepts exactly "#" and six hex digits in either case, and writes out only on success, so a
// rejected colour leaves the old value in place. For example "#d63a2f" gives 214, 58 and 47, which
// become about 0.84, 0.23 and 0.18, with alpha fixed at 1.
bool parseColor(const json& j, glm::vec4& out) {
    if (!j.is_string()) return false;
    std::string s = j.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return false;
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
    return true;
}

using Range = ContentFile::Range;

constexpr Range kMass = VehicleCatalog::kMass, kTopSpeed = VehicleCatalog::kTopSpeed;
constexpr double kMinPull = VehicleCatalog::kMinPull, kMaxPull = VehicleCatalog::kMaxPull;
constexpr size_t kMaxName = 40;
// Fits in a 32-bit int, which the price is read into once its range has been checked.
constexpr long long kMaxPrice = 1000000000;

// Reads the fields of one vehicle and puts the vehicle's place in front of every complaint. It
// keeps a reference to the JSON object, so the parsed document must outlive it.
class Entry {
  public:
    Entry(const json& j, const std::string& where) : j_(j), where_(where) {}
    [[noreturn]] void fail(const std::string& field, const std::string& what) const {
        // Worded as the level files word theirs: file, entry, "field", what is wrong.
        throw Failure{where_ + ": \"" + field + "\" " + what};
    }
    const json& need(const char* field) const {
        // Indexing a const json object with a key it lacks is undefined, so presence is settled
        // first.
        if (!j_.contains(field)) fail(field, "is missing");
        return j_[field];
    }
    float within(const char* field, const Range& r, const std::string& why = {}) const {
        const json& v = need(field);
        if (!r.holds(v)) fail(field, "must be " + r.text() + why);
        return v.get<float>();
    }
    // Takes the object to check as a parameter because it also serves the nested colours, where
    // the prefix makes a message read "colors.trim" instead of just "trim". Refusing unknown keys
    // means that a misspelt optional field is reported and not silently ignored.
    void only(const json& j, std::initializer_list<const char*> keys, const std::string& prefix) const {
        for (auto& item : j.items()) {
            const std::string& k = item.key();  // a named variable: clang 14 cannot capture bindings
            if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return k == key; }))
                fail(prefix + k, "is unknown");
        }
    }
    const json& j_;
    std::string where_;
};

}  // namespace

const char* VehicleCatalog::kindName(VehicleKind k) {
    switch (k) {
        case VehicleKind::Car:
            return "car";
        case VehicleKind::Bus:
            return "bus";
        case VehicleKind::Bike:
            return "bike";
        case VehicleKind::Plane:
            return "plane";
    }
    // Reached only by a value outside the enum, since each listed kind returns above.
    return "car";
}

bool VehicleCatalog::parse(const std::string& text, const std::string& source, std::vector<VehicleSpec>& out,
                           std::string& error) {
    out.clear();
    json doc;
    // load already passes the same limit to its read; this covers callers that hand in text
    // directly.
    if (text.size() > kMaxFileBytes) {
        error = source + ": larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
        return false;
    }
    if (!ContentFile::parse(text, source, doc, error)) return false;
    try {
        if (!doc.is_object() || !doc.contains("vehicles") || !doc["vehicles"].is_array())
            throw Failure{source + ": expected an object with a \"vehicles\" list"};
        for (auto& [k, v] : doc.items())
            if (k != "vehicles") throw Failure{source + ": unknown key \"" + k + "\""};
        const json& list = doc["vehicles"];
        // The position in the list is the vehicle's place in the garage, so a file that is short
        // or long by even one entry is refused.
        if (list.size() != kVehicleCount)
            throw Failure{source + ": expected " + std::to_string(kVehicleCount) +
                          " vehicles in garage order, found " + std::to_string(list.size())};
        int lastPrice = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& j = list[i];
            std::string where = source + ": vehicle " + std::to_string(i);
            if (!j.is_object()) throw Failure{where + ": not an object"};
            // Adds the name to the place before the name itself has been checked, so it is used
            // only if it is text of bounded length. Otherwise messages go by the index alone.
            if (j.contains("name") && j["name"].is_string() &&
                j["name"].get_ref<const std::string&>().size() <= kMaxName)
                where += " (\"" + j["name"].get<std::string>() + "\")";
            Entry e(j, where);
            e.only(j, {"kind", "name", "price", "size", "mass", "engine", "topSpeed", "colors"}, "");
            VehicleSpec s;
            const json& name = e.need("name");
            if (!name.is_string() || name.get<std::string>().empty() ||
                name.get_ref<const std::string&>().size() > kMaxName)
                e.fail("name", "must be a text of 1 to " + std::to_string(kMaxName) + " characters");
            s.name = name.get<std::string>();
            const json& kind = e.need("kind");
            // A kind that is not text matches none of the four names and so ends in the same
            // message as an unknown one.
            std::string k = kind.is_string() ? kind.get<std::string>() : "";
            if (k == "car")
                s.kind = VehicleKind::Car;
            else if (k == "bus")
                s.kind = VehicleKind::Bus;
            else if (k == "bike")
                s.kind = VehicleKind::Bike;
            else if (k == "plane")
                s.kind = VehicleKind::Plane;
            else
                e.fail("kind", "must be one of car, bus, bike, plane");
            // The first vehicle is free: a price may be left out or be the integer 0, while 0.0 is
            // refused because it is not an integer. It leaves lastPrice at 0, so the second
            // vehicle may cost as little as 1.
            if (i == 0) {
                if (j.contains("price") && !(j["price"].is_number_integer() && j["price"].get<int>() == 0))
                    e.fail("price", "must be 0 or absent: the first vehicle is always open");
            } else {
                const json& p = e.need("price");
                const Range price{1, static_cast<double>(kMaxPrice), false, true};
                if (!price.holds(p)) e.fail("price", "must be " + price.text());
                s.price = p.get<int>();
                // Prices must rise strictly along the garage: after a vehicle at 500, another at
                // 500 is refused and 501 is accepted.
                if (s.price <= lastPrice) e.fail("price", "must be above the price of the vehicle before it");
                lastPrice = s.price;
            }
            const json& size = e.need("size");
            if (!size.is_array() || size.size() != 3) e.fail("size", "must be [width, height, length]");
            // Each axis has its own range, and the message names the first one that fails: [2,
            // 1.5, 1] is refused for its length, which must be at least 2.
            for (int a = 0; a < 3; ++a) {
                const Range& r = VehicleCatalog::kSize[a];
                if (!r.holds(size[a]))
                    e.fail("size", std::string("must be [width, height, length] with its ") +
                                       (a == 0   ? "width "
                                        : a == 1 ? "height "
                                                 : "length ") +
                                       r.text());
                s.size[a] = size[a].get<float>();
            }
            s.mass = e.within("mass", kMass);
            // The limits are on pull, meaning force over mass, so they scale with the mass read
            // just above: a mass of 1200 allows an engine from 1200 to 18000.
            const Range engine{kMinPull * s.mass, kMaxPull * s.mass};
            s.engineForce = e.within("engine", engine,
                                     " (" + ContentFile::number(kMinPull) + " to " +
                                         ContentFile::number(kMaxPull) + " times \"mass\")");
            s.topSpeed = e.within("topSpeed", kTopSpeed);
            const json& colors = e.need("colors");
            if (!colors.is_object()) e.fail("colors", "must be an object with body, cabin and accent");
            e.only(colors, {"body", "cabin", "accent"}, "colors.");
            // Only the body colour is required. A missing cabin or accent keeps the default that
            // the spec was created with.
            if (!colors.contains("body") || !parseColor(colors["body"], s.bodyColor))
                e.fail("colors.body", "must be a colour like \"#d63a2f\"");
            if (colors.contains("cabin") && !parseColor(colors["cabin"], s.cabinColor))
                e.fail("colors.cabin", "must be a colour like \"#2b2f36\"");
            if (colors.contains("accent") && !parseColor(colors["accent"], s.accentColor))
                e.fail("colors.accent", "must be a colour like \"#202020\"");
            out.push_back(s);
        }
    } catch (const Failure& f) {
        // Drops the vehicles accepted before the bad one, so a caller never sees part of a garage.
        out.clear();
        error = f.message;
        return false;
    }
    return true;
}

bool VehicleCatalog::load(const std::filesystem::path& file, std::vector<VehicleSpec>& out,
                          std::string& error) {
    out.clear();
    std::string text;
    // Messages name the file without its folders, and a failed read leaves out empty with the
    // error already filled in.
    if (!ContentFile::read(file, file.filename().string(), kMaxFileBytes, text, error)) return false;
    return parse(text, file.filename().string(), out, error);
}

}  // namespace ll
