#include "game/menus/GarageModels.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/MeshBuilder.hpp"
#include "engine/MeshRenderer.hpp"
#include "engine/Runtime.hpp"

namespace ll {

namespace {

using nlohmann::json;

bool readVec3(const json& j, glm::vec3& out) {
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number()) {
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }
    if (j.is_object()) {
        auto num = [&](std::initializer_list<const char*> names, float& v) {
            for (const char* n : names)
                if (j.contains(n) && j[n].is_number()) return v = j[n].get<float>(), true;
            return false;
        };
        glm::vec3 v;
        if (num({"x", "width"}, v.x) && num({"y", "height"}, v.y) && num({"z", "length"}, v.z))
            return out = v, true;
    }
    return false;
}

bool readColour(const json& j, glm::vec4& out) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        glm::vec4 c(1.0f);
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[static_cast<int>(i)] = j[i].get<float>();
        }
        // 0..255 components are accepted too.
        if (c.r > 1.0f || c.g > 1.0f || c.b > 1.0f)
            c = glm::vec4(glm::vec3(c) / 255.0f, c.a > 1.0f ? c.a / 255.0f : c.a);
        out = c;
        return true;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() == 7 && s[0] == '#') {
            unsigned v = 0;
            std::istringstream in(s.substr(1));
            if (!(in >> std::hex >> v)) return false;
            out = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
            return true;
        }
    }
    return false;
}

const json* firstOf(const json& j, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (j.contains(n)) return &j[n];
    return nullptr;
}

MeshRenderer& part(Object& parent, const std::string& name, std::shared_ptr<Mesh> mesh, glm::vec3 pos,
                   glm::vec4 colour) {
    return MeshRenderer::addPart(parent, name, std::move(mesh), pos, colour);
}

const glm::vec4 kTyre{0.08f, 0.08f, 0.09f, 1.0f};

}  // namespace

bool GarageModels::parse(const std::string& text, std::vector<Entry>& out, std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return error = "not valid JSON", false;
    const json* list = root.is_array() ? &root : (root.is_object() ? firstOf(root, {"vehicles"}) : nullptr);
    if (!list || !list->is_array()) return error = "no list of vehicles", false;
    std::vector<Entry> entries;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& v = (*list)[i];
        const std::string where = "vehicle " + std::to_string(i);
        if (!v.is_object()) return error = where + ": not an object", false;
        Entry e;
        if (auto* n = firstOf(v, {"name"}); n && n->is_string()) e.name = n->get<std::string>();
        auto* k = firstOf(v, {"kind", "type"});
        if (!k || !k->is_string()) return error = where + ": kind missing", false;
        e.kind = k->get<std::string>();
        if (e.kind != "car" && e.kind != "bus" && e.kind != "bike" && e.kind != "plane")
            return error = where + ": unknown kind \"" + e.kind + "\"", false;
        const json* size = firstOf(v, {"size", "bodySize", "body_size"});
        if (!size) {
            if (auto* body = firstOf(v, {"body"}); body && body->is_object()) size = firstOf(*body, {"size"});
        }
        if (size && !readVec3(*size, e.size)) return error = where + ": size is not three numbers", false;
        if (auto* cs = firstOf(v, {"colours", "colors"})) {
            if (cs->is_array() && !cs->empty() && !cs->at(0).is_number()) {
                readColour(cs->at(0), e.body);
                if (cs->size() > 1) readColour(cs->at(1), e.trim);
            } else if (cs->is_object()) {
                if (auto* b = firstOf(*cs, {"body", "primary", "main"})) readColour(*b, e.body);
                if (auto* t = firstOf(*cs, {"trim", "secondary", "accent", "detail"})) readColour(*t, e.trim);
                if (auto* c = firstOf(*cs, {"cabin", "glass", "windows"})) readColour(*c, e.cabin);
            } else {
                readColour(*cs, e.body);
            }
        } else if (auto* c = firstOf(v, {"colour", "color", "bodyColour", "bodyColor"})) {
            readColour(*c, e.body);
        }
        if (auto* p = firstOf(v, {"price"})) {
            if (!p->is_number()) return error = where + ": price is not a number", false;
            e.price = p->get<int>();
        }
        entries.push_back(std::move(e));
    }
    if (entries.size() < 16)
        return error = "16 vehicles expected, found " + std::to_string(entries.size()), false;
    out = std::move(entries);
    return true;
}

std::vector<GarageModels::Entry> GarageModels::load(Runtime& rt) {
    const auto file = rt.contentDir / "vehicles.json";
    std::ifstream in(file);
    std::string error = "cannot be read";
    std::vector<Entry> entries;
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        if (parse(ss.str(), entries, error)) return entries;
    }
    rt.log().error(file.string() + ": " + error + "; the garage shows its built-in vehicles");
    return builtIn();
}

std::vector<GarageModels::Entry> GarageModels::builtIn() {
    struct Row {
        const char* name;
        const char* kind;
        glm::vec3 size;
        glm::vec4 body;
        int price;
    };
    static const Row rows[16] = {
        {"Runner", "car", {1.8f, 1.2f, 4.0f}, {0.85f, 0.15f, 0.12f, 1}, 0},
        {"City Bus", "bus", {2.5f, 3.0f, 10.0f}, {0.95f, 0.75f, 0.1f, 1}, 1000},
        {"Scrambler", "bike", {0.6f, 1.1f, 2.0f}, {0.1f, 0.45f, 0.9f, 1}, 2000},
        {"Skyhopper", "plane", {1.4f, 1.6f, 7.0f}, {0.9f, 0.9f, 0.95f, 1}, 3000},
        {"Coupe", "car", {1.8f, 1.1f, 4.2f}, {0.2f, 0.7f, 0.3f, 1}, 4000},
        {"Coach", "bus", {2.5f, 3.2f, 11.0f}, {0.2f, 0.3f, 0.8f, 1}, 5000},
        {"Street Bike", "bike", {0.6f, 1.1f, 2.1f}, {0.9f, 0.4f, 0.1f, 1}, 6000},
        {"Pickup", "car", {1.9f, 1.5f, 4.6f}, {0.6f, 0.6f, 0.62f, 1}, 7000},
        {"Double Decker", "bus", {2.5f, 4.2f, 10.0f}, {0.8f, 0.1f, 0.1f, 1}, 8000},
        {"Racer", "bike", {0.6f, 1.0f, 2.0f}, {0.1f, 0.1f, 0.1f, 1}, 9000},
        {"Roadster", "car", {1.8f, 1.0f, 4.0f}, {0.95f, 0.85f, 0.2f, 1}, 10000},
        {"Shuttle", "bus", {2.4f, 2.8f, 8.0f}, {0.9f, 0.9f, 0.9f, 1}, 11000},
        {"Tourer", "bike", {0.7f, 1.2f, 2.2f}, {0.5f, 0.1f, 0.6f, 1}, 12000},
        {"Muscle", "car", {1.9f, 1.2f, 4.5f}, {0.1f, 0.2f, 0.5f, 1}, 13000},
        {"School Bus", "bus", {2.5f, 3.0f, 10.5f}, {1.0f, 0.65f, 0.0f, 1}, 14000},
        {"Super", "car", {1.9f, 1.0f, 4.4f}, {0.0f, 0.75f, 0.8f, 1}, 15000},
    };
    std::vector<Entry> out;
    for (const Row& r : rows) {
        Entry e;
        e.name = r.name;
        e.kind = r.kind;
        e.size = r.size;
        e.body = r.body;
        e.price = r.price;
        out.push_back(e);
    }
    return out;
}

Object& GarageModels::buildHolder(Runtime& rt, const std::vector<Entry>& entries, const std::string& name) {
    Object& holder = rt.createTemplate(name);
    for (size_t k = 0; k < entries.size(); ++k) buildModel(holder, entries[k]);
    return holder;
}

// Simple shapes standing on y = 0, centred on the turntable, nose toward +z.
void GarageModels::buildModel(Object& parent, const Entry& e) {
    Object& m = parent.addChild(e.name.empty() ? e.kind : e.name);
    const glm::vec3 s = e.size;
    if (e.kind == "plane") {
        const float r = s.x * 0.5f;
        part(m, "Fuselage", MeshBuilder::cylinder(r, s.z, 16, 2), {0, s.y * 0.6f, 0}, e.body);
        part(m, "Wing", MeshBuilder::box({s.z * 1.2f, 0.12f, s.z * 0.18f}), {0, s.y * 0.55f, s.z * 0.08f},
             e.trim);
        part(m, "Tailplane", MeshBuilder::box({s.z * 0.4f, 0.1f, s.z * 0.1f}), {0, s.y * 0.65f, -s.z * 0.45f},
             e.trim);
        part(m, "Fin", MeshBuilder::box({0.1f, s.y * 0.6f, s.z * 0.12f}), {0, s.y * 0.95f, -s.z * 0.45f},
             e.body);
        part(m, "Propeller", MeshBuilder::box({s.x * 1.6f, 0.12f, 0.05f}), {0, s.y * 0.6f, s.z * 0.52f},
             kTyre);
        part(m, "Gear", MeshBuilder::cylinder(0.25f, s.x * 1.4f, 12, 0), {0, 0.25f, s.z * 0.15f}, kTyre);
        return;
    }
    if (e.kind == "bike") {
        const float wheel = s.y * 0.32f;
        part(m, "Frame", MeshBuilder::box({s.x * 0.5f, s.y * 0.35f, s.z * 0.6f}), {0, s.y * 0.55f, 0},
             e.body);
        part(m, "Tank", MeshBuilder::box({s.x * 0.7f, s.y * 0.2f, s.z * 0.25f}), {0, s.y * 0.8f, s.z * 0.1f},
             e.body);
        part(m, "Seat", MeshBuilder::box({s.x * 0.5f, s.y * 0.08f, s.z * 0.3f}),
             {0, s.y * 0.78f, -s.z * 0.15f}, e.trim);
        part(m, "Bars", MeshBuilder::box({s.x * 1.2f, 0.06f, 0.06f}), {0, s.y * 0.95f, s.z * 0.3f}, e.trim);
        part(m, "FrontWheel", MeshBuilder::cylinder(wheel, 0.18f, 16, 0), {0, wheel, s.z * 0.36f}, kTyre);
        part(m, "RearWheel", MeshBuilder::cylinder(wheel, 0.2f, 16, 0), {0, wheel, -s.z * 0.36f}, kTyre);
        return;
    }
    // Cars and buses: a body, a glass house and four wheels.
    const bool bus = e.kind == "bus";
    const float wheel = bus ? 0.55f : s.y * 0.3f;
    const float bodyH = bus ? s.y * 0.85f - wheel * 0.5f : s.y * 0.5f;
    const float bodyY = wheel * 0.9f + bodyH * 0.5f;
    part(m, "Body", MeshBuilder::box({s.x, bodyH, s.z}), {0, bodyY, 0}, e.body);
    if (bus) {
        part(m, "Windows", MeshBuilder::box({s.x + 0.02f, bodyH * 0.3f, s.z * 0.9f}),
             {0, bodyY + bodyH * 0.2f, 0}, e.cabin);
    } else {
        part(m, "Cabin", MeshBuilder::box({s.x * 0.85f, s.y * 0.35f, s.z * 0.5f}),
             {0, bodyY + bodyH * 0.5f + s.y * 0.175f, -s.z * 0.05f}, e.cabin);
    }
    const float wx = s.x * 0.5f, wz = s.z * (bus ? 0.36f : 0.32f);
    int i = 0;
    for (float x : {-wx, wx})
        for (float z : {-wz, wz})
            part(m, "Wheel" + std::to_string(i++), MeshBuilder::cylinder(wheel, 0.3f, 16, 0), {x, wheel, z},
                 kTyre);
}

}  // namespace ll
