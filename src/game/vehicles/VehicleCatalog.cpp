#include "game/vehicles/VehicleCatalog.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace ll {

namespace {

using json = nlohmann::json;

struct Failure {
    std::string message;
};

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

class Entry {
  public:
    Entry(const json& j, const std::string& where) : j_(j), where_(where) {}
    [[noreturn]] void fail(const std::string& field, const std::string& what) const {
        // Worded as the level files word theirs: file, entry, "field", what is wrong.
        throw Failure{where_ + ": \"" + field + "\" " + what};
    }
    const json& need(const char* field) const {
        if (!j_.contains(field)) fail(field, "is missing");
        return j_[field];
    }
    float positive(const char* field) const {
        const json& v = need(field);
        if (!v.is_number() || !(v.get<double>() > 0)) fail(field, "must be a positive number");
        return v.get<float>();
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
    return "car";
}

bool VehicleCatalog::parse(const std::string& text, const std::string& source, std::vector<VehicleSpec>& out,
                           std::string& error) {
    out.clear();
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = source + ": not valid JSON";
        return false;
    }
    try {
        if (!doc.is_object() || !doc.contains("vehicles") || !doc["vehicles"].is_array())
            throw Failure{source + ": expected an object with a \"vehicles\" list"};
        const json& list = doc["vehicles"];
        if (list.size() != kVehicleCount)
            throw Failure{source + ": expected " + std::to_string(kVehicleCount) +
                          " vehicles in garage order, found " + std::to_string(list.size())};
        int lastPrice = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& j = list[i];
            std::string where = source + ": vehicle " + std::to_string(i);
            if (!j.is_object()) throw Failure{where + ": not an object"};
            if (j.contains("name") && j["name"].is_string())
                where += " (\"" + j["name"].get<std::string>() + "\")";
            Entry e(j, where);
            VehicleSpec s;
            const json& name = e.need("name");
            if (!name.is_string() || name.get<std::string>().empty())
                e.fail("name", "must be a non-empty text");
            s.name = name.get<std::string>();
            const json& kind = e.need("kind");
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
            if (i == 0) {
                if (j.contains("price") && !(j["price"].is_number_integer() && j["price"].get<int>() == 0))
                    e.fail("price", "must be 0 or absent: the first vehicle is always open");
            } else {
                const json& p = e.need("price");
                if (!p.is_number_integer() || p.get<long long>() <= 0 || p.get<long long>() > 1000000000)
                    e.fail("price", "must be a positive whole number");
                s.price = p.get<int>();
                if (s.price <= lastPrice) e.fail("price", "must be above the price of the vehicle before it");
                lastPrice = s.price;
            }
            const json& size = e.need("size");
            if (!size.is_array() || size.size() != 3) e.fail("size", "must be [width, height, length]");
            for (int a = 0; a < 3; ++a) {
                if (!size[a].is_number() || !(size[a].get<double>() > 0) || size[a].get<double>() > 100)
                    e.fail("size", "must hold three positive numbers up to 100");
                s.size[a] = size[a].get<float>();
            }
            s.mass = e.positive("mass");
            s.engineForce = e.positive("engine");
            s.topSpeed = e.positive("topSpeed");
            const json& colors = e.need("colors");
            if (!colors.is_object()) e.fail("colors", "must be an object with body, cabin and accent");
            if (!colors.contains("body") || !parseColor(colors["body"], s.bodyColor))
                e.fail("colors.body", "must be a colour like \"#d63a2f\"");
            if (colors.contains("cabin") && !parseColor(colors["cabin"], s.cabinColor))
                e.fail("colors.cabin", "must be a colour like \"#2b2f36\"");
            if (colors.contains("accent") && !parseColor(colors["accent"], s.accentColor))
                e.fail("colors.accent", "must be a colour like \"#202020\"");
            out.push_back(s);
        }
    } catch (const Failure& f) {
        out.clear();
        error = f.message;
        return false;
    }
    return true;
}

bool VehicleCatalog::load(const std::filesystem::path& file, std::vector<VehicleSpec>& out,
                          std::string& error) {
    std::ifstream in(file);
    if (!in) {
        out.clear();
        error = file.filename().string() + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), file.filename().string(), out, error);
}

}  // namespace ll
