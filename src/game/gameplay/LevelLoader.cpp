/*
 * Turns the JSON text of a level into a checked LevelData, and that into a template object tree.
 * LevelLoader::parse runs every piece through checkPiece, which compares its keys with the rules()
 * table; build then walks the same pieces through buildPiece, sharing meshes through one
 * MeshCache, and adds scenery last. The building half reads the JSON without checking it again, so
 * it must be given data that parse accepted. A ladder keeps its templates, rewards, data and
 * readable flags in parallel lists under one zero-based index, and buildLevel fills in a template
 * when it is first asked for.
 */
#include "game/gameplay/LevelLoader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <sstream>
#include <string_view>

#include "engine/core/ClassInfo.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/ContentFile.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Text3D.hpp"
#include "game/core/GameMode.hpp"
#include "game/gameplay/GateBurst.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/LevelScenery.hpp"
#include "game/gameplay/TrackMarkings.hpp"
#include "game/gameplay/TrackPath.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/MeshCollider.hpp"
#include "physics/Rigidbody.hpp"

#if __has_include("game/props/HurdleRotation.hpp")
#include "engine/services/Input.hpp"
#include "game/props/DandaScript.hpp"
#include "game/props/ExampleClass.hpp"
#include "game/props/HurdleRotation.hpp"
#include "game/props/JhulaScript.hpp"
#include "game/props/MoveHurdleScript.hpp"
#include "game/props/Rotate.hpp"
#include "game/props/Rotate1.hpp"
#include "game/props/Rotate2.hpp"
#include "game/props/RotateSample1.hpp"
#include "game/props/RotatorScript.hpp"
// Without the prop headers the movers() table is empty. A level with a mover then still parses,
// but its build fails with an unknown mover class.
#define LL_HAVE_PROPS 1
#endif

namespace ll {

using nlohmann::json;

namespace {

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- checking

using Range = ContentFile::Range;

// Limits of every number of a level file; the README lists them.
const Range kCoord{-10000, 10000};
const Range kAngle{-360, 360};
const Range kColour{0, 1};
// Sizes have to be above 0, as with above0, because a box with a zero side has no volume to draw
// or collide with.
const Range kSize{0, 1000, true};
const Range kTimeLimit{0, 3600};
const Range kMoverValue{-1e6, 1e6};
constexpr long long kMaxReward = 1000000;
// Compared with std::string::size(), so the unit is bytes: a letter outside ASCII uses two or more
// of them in UTF-8.
constexpr size_t kMaxName = 100, kMaxObjective = 1000;

// One key of a piece: a number within its range, a [x, y, z] size, a mover or a flag.
struct Key {
    // The kind picks the branch of the switch in checkPiece. Only Number and Size read the range
    // there, and only Choice reads the list of words.
    enum Kind { Number, Size, Mover, Flag, Choice } kind;
    std::string name;
    Range range{};
    std::vector<std::string> choices{};
};
Key number(const char* name, Range r) {
    return {Key::Number, name, r};
}
Key size() {
    return {Key::Size, "size", kSize};
}
Key mover() {
    return {Key::Mover, "mover", {}};
}
Key flag(const char* name) {
    return {Key::Flag, name, {}};
}
// For lengths, angles and the like that may reach max but must not be 0, where the mesh formulas
// would divide by zero or collapse.
Range above0(double max) {
    return {0, max, true};
}
Key choice(const char* name, std::vector<std::string> words) {
    return {Key::Choice, name, {}, std::move(words)};
}
const Range kRise{-500, 500};
const Range kBank{-60, 60};

// Every piece type with its required and optional keys; anything else in a piece is a typo.
struct PieceRule {
    // A key's place in one list or the other is what makes it required; checkPiece goes through
    // both and accepts nothing beyond them and commonKeys().
    std::vector<Key> required, optional;
};
// Built on the first call and shared afterwards. A new type needs an entry here to get through
// parse and a branch in buildPiece as well: without that branch the piece becomes an empty object
// and no error is raised.
const std::map<std::string, PieceRule>& rules() {
    static const std::map<std::string, PieceRule> r = {
        {"road", {{size()}, {}}},
        {"platform", {{size()}, {mover()}}},
        {"ramp",
         {{number("width", above0(500)), number("length", above0(500)), number("height", above0(500))}, {}}},
        {"megaramp",
         {{number("width", above0(500)), number("height", above0(500)), number("length", above0(500))},
          {number("top", above0(500)), number("bottom", above0(500)), number("kicker", above0(90)),
           number("kickerRadius", above0(500))}}},
        {"loop",
         {{number("radius", above0(200)), number("width", above0(100))},
          {number("offset", above0(1000)), choice("side", {"left", "right"}), flag("volume")}}},
        {"curve",
         {{number("radius", above0(1000)), number("angle", above0(360)), number("width", above0(100))},
          {choice("turn", {"left", "right"}), number("bank", kBank), number("rise", kRise),
           number("thickness", above0(20)), flag("rails")}}},
        {"spiral",
         {{number("radius", above0(1000)), number("angle", above0(1440)), number("width", above0(100)),
           number("rise", kRise)},
          {choice("turn", {"left", "right"}), number("bank", kBank), number("thickness", above0(20)),
           flag("rails")}}},
        {"slope",
         {{number("width", above0(100)), number("length", above0(1000)), number("rise", kRise)},
          {number("thickness", above0(20))}}},
        {"jump",
         {{number("width", above0(100)), number("height", above0(100)), number("length", above0(500)),
           number("gap", above0(500))},
          {number("landing", above0(500)), number("landingHeight", above0(100)),
           number("thickness", above0(20))}}},
        {"halfpipe",
         {{number("width", above0(100)), number("length", above0(1000))},
          {number("radius", above0(50)), number("wall", above0(90)),
           choice("side", {"both", "left", "right"}), number("thickness", above0(20))}}},
        {"beam",
         {{number("width", above0(4)), number("length", above0(1000))}, {number("thickness", above0(20))}}},
        {"bridge", {{size(), mover()}, {choice("hinge", {"start", "middle", "end"})}}},
        {"checkpoint", {{}, {number("width", above0(500)), number("height", above0(500))}}},
        {"finish", {{}, {number("width", above0(500)), number("height", above0(500))}}},
        {"hurdle", {{size()}, {mover()}}},
        {"mirror",
         {{},
          {number("width", above0(500)), number("height", above0(500)),
           number("columns", {1, LevelLoader::kMaxMirrorGrid, false, true}),
           number("rows", {1, LevelLoader::kMaxMirrorGrid, false, true}), number("depth", above0(50))}}},
        {"nos", {{size()}, {}}},
        {"loopzone", {{size()}, {}}},
    };
    return r;
}
// Allowed on every type without being listed in its rule. checkPiece checks their values by hand,
// so a key added here needs its own check there.
const std::vector<std::string>& commonKeys() {
    static const std::vector<std::string> k = {"type", "name", "position", "heading", "rotation", "color"};
    return k;
}

// Collects the first complaint about one part of the file. Each check returns true when all is
// well, so calls can be chained with || and stop at the first failure.
struct Checker {
    std::string where;  // "file: piece 3 (ramp)"
    std::string error;
    // Keeps the first message if called again, and returns false so that a check can report and
    // leave in one statement.
    bool fail(const std::string& what) {
        if (error.empty()) error = where + ": " + what;
        return false;
    }
    static std::string q(const std::string& key) { return "\"" + key + "\""; }
    // Three numbers, each within `r`.
    bool vec3(const json& j, const std::string& key, bool required, const Range& r) {
        // An absent optional key counts as correct; the reader functions of the building half
        // supply its default.
        if (!j.contains(key)) return required ? fail(q(key) + " is missing") : true;
        const json& v = j[key];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return fail(q(key) + " must be three numbers [x, y, z]");
        // Indexing the literal names the axis in the message: i = 1 gives "y", as in "position" y
        // must be within its range.
        for (int i = 0; i < 3; ++i)
            if (!r.holds(v[i])) return fail(q(key) + " " + "xyz"[i] + " must be " + r.text());
        return true;
    }
    bool number(const json& j, const std::string& key, bool required, const Range& r) {
        if (!j.contains(key)) return required ? fail(q(key) + " is missing") : true;
        if (!j[key].is_number()) return fail(q(key) + " must be a number " + r.text());
        if (!r.holds(j[key])) return fail(q(key) + " must be " + r.text());
        return true;
    }
    // Texts are optional everywhere this is used, so a missing key passes. A caller that needs the
    // key, such as checkMover, tests for it first.
    bool text(const json& j, const std::string& key, size_t max) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string() || j[key].get_ref<const std::string&>().size() > max)
            return fail(q(key) + " must be a text of at most " + std::to_string(max) + " characters");
        return true;
    }
    // Only the listed keys.
    bool known(const json& j, const std::vector<std::string>& keys) {
        for (auto& [k, v] : j.items())
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) return fail("unknown key " + q(k));
        return true;
    }
};

// Checks only the form of a mover. Whether the class exists and has these fields is found out in
// addMover, when the piece is built.
bool checkMover(const json& m, Checker& c) {
    if (!m.is_object() || !m.contains("class") || !m["class"].is_string())
        return c.fail("\"mover\" must be an object with a \"class\"");
    if (!c.text(m, "class", kMaxName)) return false;
    for (auto& [k, v] : m.items()) {
        if (k == "class") continue;
        // Tried in this order, the range is asked last and receives whatever is left, including
        // null, lists and objects, so it has to turn down values that are not numbers.
        const bool ok = v.is_boolean() ||
                        (v.is_string() && v.get_ref<const std::string&>().size() <= kMaxName) ||
                        kMoverValue.holds(v);
        if (!ok)
            return c.fail("\"mover\" field " + Checker::q(k) + " must be true, false, a text of at most " +
                          std::to_string(kMaxName) + " characters or a number " + kMoverValue.text());
    }
    return true;
}

// The conversion throws when the value is not a number, so the key must have passed its check
// before this is called.
float numOr(const json& j, const char* key, float def) {
    return j.contains(key) ? j[key].get<float>() : def;
}

// Limits that tie one key of a piece to another, so the piece can be built and driven.
bool checkShape(const json& p, const std::string& type, Checker& c) {
    // The defaults given to n() have to match those buildPiece uses for the same keys, or the
    // limits would be worked out for a different shape from the one built.
    auto n = [&](const char* k, float def) { return numOr(p, k, def); };
    auto f = [](double v) { return ContentFile::number(v); };
    if (type == "curve" || type == "spiral") {
        // Keeps the inner edge of the road at least 1 away from the centre of the turn. A width of
        // 10 needs a radius of 6, which leaves the inner edge at 6 - 5 = 1.
        const float least = n("width", 0) * 0.5f + 1.0f;
        if (n("radius", 0) < least)
            return c.fail("\"radius\" must be at least \"width\" / 2 + 1 (" + f(least) + ")");
    }
    if (type == "spiral") {
        // The slab of the turn above takes its thickness out of the gap, so that is added to the
        // headroom a vehicle needs.
        const float room = TrackPath::kSpiralHeadroom + n("thickness", 1);
        // Tested before the clearance, so a flat spiral is told about its rise and not about a gap
        // between turns.
        if (n("rise", 0) == 0.0f) return c.fail("\"rise\" must not be 0");
        if (TrackPath::turnClearance(p) < room)
            return c.fail("\"rise\" leaves " + f(std::round(TrackPath::turnClearance(p) * 10) / 10) +
                          " between one turn and the next; at least " + f(room));
    }
    if (type == "slope") {
        // The limit applies upwards and downwards: a length of 40 allows a rise from -20 to 20,
        // except 0.
        const float half = n("length", 0) * 0.5f;
        if (n("rise", 0) == 0.0f || std::abs(n("rise", 0)) > half)
            return c.fail("\"rise\" must not be 0 and at most half the \"length\" either way (" + f(half) +
                          ")");
    }
    if (type == "jump") {
        // jumpMesh takes the angle of its arc from asin, which ends at 90 degrees. Length 10 and
        // height 10 give radius 10 and exactly that quarter circle; a higher lip would lie past it
        // and asin would return the wrong angle.
        if (n("height", 0) > n("length", 0)) return c.fail("\"height\" must be at most the \"length\"");
        // With no landing keys the landing is twice the take-off's length and just as high as its
        // lip, so the check above already makes this one pass. With length 10 and height 8 the
        // landing is 20 and may be up to 10 high.
        const float landing = n("landing", 2.0f * n("length", 0));
        if (n("landingHeight", n("height", 0)) > landing * 0.5f)
            return c.fail("\"landingHeight\" must be at most half the \"landing\" (" + f(landing * 0.5f) +
                          ")");
    }
    return true;
}

// The order matters: the type has to be known before its keys can be judged, and each value must
// have the right kind before checkShape calculates with it.
bool checkPiece(const json& p, Checker& c) {
    if (!p.is_object()) return c.fail("a piece must be an object");
    if (!p.contains("type") || !p["type"].is_string()) return c.fail("\"type\" is missing");
    const std::string type = p["type"];
    auto it = rules().find(type);
    if (it == rules().end()) return c.fail("unknown type \"" + type + "\"");
    const PieceRule& rule = it->second;
    for (auto& item : p.items()) {
        const std::string& k = item.key();  // a named variable: clang 14 cannot capture bindings
        auto has = [&](const std::vector<Key>& l) {
            return std::any_of(l.begin(), l.end(), [&](const Key& key) { return key.name == k; });
        };
        // A key that belongs to another type is refused too: "radius" is fine on a loop but
        // unknown on a road.
        if (std::find(commonKeys().begin(), commonKeys().end(), k) == commonKeys().end() &&
            !has(rule.required) && !has(rule.optional))
            return c.fail("unknown key \"" + k + "\"");
    }
    // A piece may hold both "rotation" and "heading"; both are checked here although buildPiece
    // then uses only the rotation.
    if (!c.vec3(p, "position", false, kCoord) || !c.vec3(p, "rotation", false, kAngle)) return false;
    if (!c.number(p, "heading", false, kAngle)) return false;
    if (p.contains("color")) {
        const json& col = p["color"];
        bool ok = col.is_array() && (col.size() == 3 || col.size() == 4);
        // The loop ends at the first bad part. Its values are passed on without a look at their
        // kind, so the range test also has to refuse a text or null.
        for (size_t i = 0; ok && i < col.size(); ++i) ok = kColour.holds(col[i]);
        if (!ok) return c.fail("\"color\" must be [r, g, b] or [r, g, b, a], each from 0 to 1");
    }
    if (!c.text(p, "name", kMaxName)) return false;
    // Required keys go first, so a piece that lacks one hears about that before any mistake in its
    // optional keys.
    for (int pass = 0; pass < 2; ++pass)
        for (const Key& k : pass == 0 ? rule.required : rule.optional) {
            const bool required = pass == 0;
            switch (k.kind) {
                case Key::Size:
                    if (!c.vec3(p, k.name, required, k.range)) return false;
                    break;
                case Key::Number:
                    if (!c.number(p, k.name, required, k.range)) return false;
                    break;
                case Key::Mover:
                    // Only the bridge requires a mover; on a platform or hurdle its absence means
                    // the piece stands still.
                    if (!p.contains(k.name)) {
                        if (required) return c.fail(Checker::q(k.name) + " is missing");
                    } else if (!checkMover(p[k.name], c)) {
                        return false;
                    }
                    break;
                case Key::Flag:
                    if (p.contains(k.name) && !p[k.name].is_boolean())
                        return c.fail(Checker::q(k.name) + " must be true or false");
                    break;
                case Key::Choice:
                    if (p.contains(k.name) && (!p[k.name].is_string() ||
                                               std::find(k.choices.begin(), k.choices.end(),
                                                         p[k.name].get<std::string>()) == k.choices.end())) {
                        // Joins the allowed words with commas and a final "or": three choices read
                        // "both", "left" or "right", and two read "left" or "right".
                        std::string words;
                        for (size_t i = 0; i < k.choices.size(); ++i)
                            words += (i == 0                      ? ""
                                      : i + 1 == k.choices.size() ? " or "
                                                                  : ", ") +
                                     Checker::q(k.choices[i]);
                        return c.fail(Checker::q(k.name) + " must be " + words);
                    }
                    break;
            }
        }
    // Comes last because it reads numbers directly and relies on the required ones being present
    // and within range.
    return checkShape(p, type, c);
}

// ---------------------------------------------------------------- building

glm::vec3 v3(const json& j, const char* key, glm::vec3 def) {
    // Indexes three entries without looking, which holds only for a list that Checker::vec3 has
    // accepted.
    if (!j.contains(key)) return def;
    return {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
}
float num(const json& j, const char* key, float def) {
    return j.contains(key) ? j[key].get<float>() : def;
}
// A colour of three parts takes its alpha from the default, so a mirror coloured [1, 0, 0] keeps
// the 0.6 of the default glass.
glm::vec4 colour(const json& j, glm::vec4 def) {
    if (!j.contains("color")) return def;
    const json& c = j["color"];
    return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
            c.size() > 3 ? c[3].get<float>() : def.a};
}

// Meshes shared by the pieces of one build, so twenty equal boxes are one mesh.
struct MeshCache {
    // Keyed by the exact float sizes, so two boxes share a mesh only when all three sides are
    // equal bit for bit or compare equal.
    std::map<std::tuple<float, float, float>, std::shared_ptr<Mesh>> boxes;
    std::shared_ptr<Mesh> box(glm::vec3 s) {
        // A size not seen before inserts an empty pointer here, which the next line fills through
        // the reference. The mesh returned is shared, so callers that need it shifted append it to
        // a mesh of their own.
        auto& m = boxes[{s.x, s.y, s.z}];
        if (!m) m = MeshBuilder::box(s);
        return m;
    }
};

// Profile of a mega ramp in its own yz plane: a flat top, a smooth drop, a flat run and a kicker,
// as centre points with their surface normals; the kicker starts at point kickerFrom.
struct RampPath {
    // The two lists run in parallel, one normal for each centre point, as the sweep expects them.
    std::vector<glm::vec3> centre, normal;
    size_t kickerFrom = 0;
};
// Makes 1 + 33 + 17 = 51 points. With top 14, length 60 and bottom 10 the drop runs from z = 14 to
// 74 and the kicker starts at z = 84; an angle of 25 degrees and a radius of 24 then lift the end
// by about 2.25.
RampPath megaRampPath(float height, float length, float top, float bottom, float kickerDeg,
                      float kickerRadius) {
    RampPath path;
    std::vector<glm::vec3>& centre = path.centre;
    const int drop = 32, kick = 16;
    centre.push_back({0, height, 0});
    for (int i = 0; i <= drop; ++i) {
        const float s = static_cast<float>(i) / drop;
        // Half a cosine wave: the full height at s = 0, half of it at s = 0.5 and 0 at s = 1. It
        // is level at both ends, so the drop joins the flat parts without a crease.
        centre.push_back({0, height * 0.5f * (1.0f + std::cos(kPi * s)), top + s * length});
    }
    // The flat run needs no points of its own: it is the stretch between the last point of the
    // drop and the first of the kicker.
    const float z0 = top + length + bottom;
    const float a = kickerDeg * kPi / 180.0f;
    // Taken before the kicker's points are added, so it is the index of the first one, 34 with the
    // present step counts.
    path.kickerFrom = centre.size();
    for (int i = 0; i <= kick; ++i) {
        const float t = a * static_cast<float>(i) / kick;
        // An arc that begins level at y = 0 and steepens to the full kicker angle, so the wheels
        // meet no edge at its foot.
        centre.push_back({0, kickerRadius * (1.0f - std::cos(t)), z0 + kickerRadius * std::sin(t)});
    }
    path.normal.resize(centre.size());
    for (size_t i = 0; i < centre.size(); ++i) {
        // The direction at a point comes from its two neighbours; the first and last points use
        // themselves in place of the missing one. Neighbours must not coincide, as normalising a
        // zero vector gives no valid direction.
        const glm::vec3 t =
            glm::normalize(centre[std::min(i + 1, centre.size() - 1)] - centre[i > 0 ? i - 1 : 0]);
        // A quarter turn within the yz plane: a level run along z, (0, 0, 1), gets the normal (0,
        // 1, 0), straight up.
        path.normal[i] = glm::normalize(glm::vec3(0, t.z, -t.y));
    }
    return path;
}

// A mesh made for drawing alone, beside the collider's own.
std::shared_ptr<Mesh> drawOnly(std::shared_ptr<Mesh> mesh) {
    // Marks the very mesh passed in and makes no copy, so hand it a freshly made one and not a
    // cached box or a mesh that a collider also uses.
    mesh->drawOnly = true;
    return mesh;
}
// Adds a new renderer at each call, so use it once per object. Callers that want a texture or glow
// set it afterwards on that component.
void draw(Object& o, std::shared_ptr<const Mesh> mesh, glm::vec4 c) {
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.color = c;
}
// The centre is relative to the object. Trigger boxes report contact without stopping the vehicle,
// which is why gates, hurdles, boost strips and loop volumes use them and roads do not.
BoxCollider& boxCollider(Object& o, glm::vec3 size, glm::vec3 centre, bool trigger) {
    auto& b = o.addComponent<BoxCollider>();
    b.size = size;
    b.center = centre;
    b.isTrigger = trigger;
    return b;
}
void meshCollider(Object& o, std::shared_ptr<const Mesh> mesh) {
    o.addComponent<MeshCollider>().mesh = std::move(mesh);
}

// Mover components by class name; their fields are set by name through the registry.
using Factory = std::function<Component&(Object&)>;
// A mover class becomes usable in level files through its entry here. Its fields must also be
// registered under the names used in the JSON, because addMover finds them that way.
const std::map<std::string, Factory>& movers() {
    static const std::map<std::string, Factory> m = {
#ifdef LL_HAVE_PROPS
        {"HurdleRotation", [](Object& o) -> Component& { return o.addComponent<HurdleRotation>(); }},
        {"RotatorScript", [](Object& o) -> Component& { return o.addComponent<RotatorScript>(); }},
        {"JhulaScript", [](Object& o) -> Component& { return o.addComponent<JhulaScript>(); }},
        {"DandaScript", [](Object& o) -> Component& { return o.addComponent<DandaScript>(); }},
        {"Rotate", [](Object& o) -> Component& { return o.addComponent<Rotate>(); }},
        {"MoveHurdleScript", [](Object& o) -> Component& { return o.addComponent<MoveHurdleScript>(); }},
        {"Rotate1", [](Object& o) -> Component& { return o.addComponent<Rotate1>(); }},
        {"Rotate2", [](Object& o) -> Component& { return o.addComponent<Rotate2>(); }},
        {"RotateSample1", [](Object& o) -> Component& { return o.addComponent<RotateSample1>(); }},
        {"ExampleClass", [](Object& o) -> Component& { return o.addComponent<ExampleClass>(); }},
#endif
    };
    return m;
}

// On failure the component stays on the object, partly set. The error travels up through
// buildPiece to LevelLoader::build, which destroys the whole template.
bool addMover(Object& o, const json& m, std::string& error) {
    const std::string cls = m["class"];
    auto it = movers().find(cls);
    if (it == movers().end()) return error = "unknown mover class \"" + cls + "\"", false;
    Component& c = it->second(o);
    for (auto& [key, v] : m.items()) {
        if (key == "class") continue;
        // A field that is registered without a setter is treated like one that does not exist.
        const FieldInfo* f = c.classInfo().field(key);
        if (!f || !f->set) return error = "mover " + cls + " has no field \"" + key + "\"", false;
        Value val;
        if (v.is_string()) {
            const std::string s = v;
            // A text naming one of the field's enum values is stored as that value's position in
            // the list, so the third name becomes 2. Other texts are passed on as they are.
            auto e = std::find(f->enumNames.begin(), f->enumNames.end(), s);
            if (e != f->enumNames.end())
                val = static_cast<int>(e - f->enumNames.begin());
            else
                val = s;
        } else if (v.is_boolean()) {
            val = v.get<bool>();
        } else if (v.is_number_integer()) {
            // Whole numbers are told apart by how they are written: 90 arrives as an int, 90.0 and
            // 90.5 as floats. checkMover has limited them to a million either way, so the int
            // cannot overflow.
            val = v.get<int>();
        } else if (v.is_number()) {
            val = v.get<float>();
        } else {
            return error = "mover field \"" + key + "\" must be a number, a text or true/false", false;
        }
        // The setter has the last word on whether the kind of value fits the field, and refuses
        // with false.
        if (!f->set(&c, val)) return error = "mover field \"" + key + "\" has the wrong kind of value", false;
    }
    return true;
}

// A gate's frame: two round posts on feet and a flat arch over a road `width` wide, its top
// `height` over the road.
std::shared_ptr<Mesh> gateMesh(float width, float height) {
    auto m = std::make_shared<Mesh>();
    // The arch takes 30 percent of the height but at most 2. A gate 6 high has posts of 4.2 and an
    // arch of 1.8; one 10 high has 8 and 2.
    const float rise = std::min(2.0f, height * 0.3f), postH = height - rise;
    auto post = MeshBuilder::cylinder(0.45f, postH, 12, 1);
    auto foot = MeshBuilder::box({1.4f, 0.5f, 1.4f});
    for (float s : {-1.0f, 1.0f}) {
        // The post mesh is centred on its own middle, so it is raised by half its height to stand
        // on the road at y = 0; the foot, 0.5 high, goes up 0.25 for the same reason.
        MeshBuilder::append(*m, *post, {s * width * 0.5f, postH * 0.5f, 0});
        MeshBuilder::append(*m, *foot, {s * width * 0.5f, 0.25f, 0});
    }
    // The arch: short bars along half an ellipse from post to post.
    const int n = 14;
    for (int i = 0; i < n; ++i) {
        auto at = [&](float t) {
            // From t = 0 to 1 the point travels from the top of the left post, over the middle at
            // the gate's full height, to the top of the right post.
            const float a = kPi * t;
            return glm::vec3(-std::cos(a) * width * 0.5f, postH + std::sin(a) * rise, 0);
        };
        const glm::vec3 p0 = at(static_cast<float>(i) / n), p1 = at(static_cast<float>(i + 1) / n);
        const glm::vec3 d = p1 - p0;
        // Applied from right to left: the bar is first turned about its own middle to the slope of
        // the chord, then moved to the midpoint between its two ends.
        glm::mat4 t = glm::translate(glm::mat4(1.0f), 0.5f * (p0 + p1));
        t = glm::rotate(t, std::atan2(d.y, d.x), glm::vec3(0, 0, 1));
        // The extra 0.15 makes neighbouring bars overlap, which closes the wedge that would open
        // between them on the outside of the bend.
        MeshBuilder::append(*m, *MeshBuilder::box({glm::length(d) + 0.15f, 0.7f, 0.8f}), t);
    }
    return m;
}

// The road's top: asphalt with edge lines and a dashed centre, a strip `width` by `length`
// just over the surface at y = 0, its texture repeating every 8 m.
std::shared_ptr<Mesh> roadTop(float width, float length) {
    auto m = std::make_shared<Mesh>();
    const float x = width * 0.5f, z = length * 0.5f, y = 0.03f;
    m->positions = {{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}};
    m->normals.assign(4, glm::vec3(0, 1, 0));
    // The texture spans the width once and repeats along the length: a strip of 40 m gets v = 5,
    // so five repeats.
    m->uvs = {{0, 0}, {1, 0}, {1, length / 8.0f}, {0, length / 8.0f}};
    // This order turns both triangles' front upwards, in agreement with the normals.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// Red and white kerb blocks along both edges of a strip; `odd` picks which of the two colours.
std::shared_ptr<Mesh> kerbs(float width, float length, bool odd) {
    auto m = std::make_shared<Mesh>();
    const float block = 2.0f;
    // Rounds the number of blocks down and stretches them to fit: 9 m gives 4 blocks of 2.25. A
    // strip under 4 m gets a single block, and the mesh for the odd colour is then empty.
    const int n = std::max(1, static_cast<int>(length / block));
    const float step = length / static_cast<float>(n);
    auto piece = MeshBuilder::box({0.7f, 0.08f, step});
    for (int i = 0; i < n; ++i) {
        // Even blocks go to the mesh with odd false and uneven ones to the other, so two calls
        // together cover the edge once.
        if ((i % 2 == 1) != odd) continue;
        const float z = -length * 0.5f + step * (static_cast<float>(i) + 0.5f);
        for (float s : {-1.0f, 1.0f}) MeshBuilder::append(*m, *piece, {s * (width * 0.5f - 0.35f), 0.04f, z});
    }
    return m;
}

// Works on a surface at y = 0 centred on the object, as roads and platforms are built.
void roadDressing(Object& o, glm::vec3 s, bool road, glm::vec4 base) {
    // Markings and kerbs are only drawn: the box under them is what the car drives on.
    Object& top = o.addChild("RoadTop");
    auto& r = top.addComponent<MeshRenderer>();
    // Narrower by 1.4, the two kerbs of 0.7, so asphalt and kerbs lie side by side instead of
    // overlapping.
    r.mesh = drawOnly(roadTop(s.x - 1.4f, s.z));
    r.texture = "road";
    r.castShadows = false;
    r.edges = false;
    // Platforms keep their own colour under the markings; roads are plain asphalt.
    r.color = road ? glm::vec4(1.0f) : glm::vec4(glm::min(glm::vec3(base) * 1.8f, glm::vec3(1.0f)), 1.0f);
    // A renderer has one colour for its whole mesh, hence a separate child for each of the two
    // kerb colours.
    for (bool odd : {false, true}) {
        Object& k = o.addChild(odd ? "KerbWhite" : "KerbRed");
        auto& kr = k.addComponent<MeshRenderer>();
        kr.mesh = drawOnly(kerbs(s.x, s.z, odd));
        kr.color = odd ? glm::vec4(0.95f, 0.95f, 0.95f, 1) : glm::vec4(0.85f, 0.12f, 0.1f, 1);
        kr.castShadows = false;
        kr.edges = false;
        kr.detailDistance = TrackMarkings::kDetailDistance;
    }
}

// A road along a centre line: the slab, its markings and kerbs, and rails when asked.
std::shared_ptr<Mesh> pathSlab(const std::vector<TrackPath::Sample>& line, float width, float thickness) {
    // The sweep wants separate lists, so each sample is split into its centre, up and forward at
    // the same index.
    std::vector<glm::vec3> c, n, t;
    for (const auto& s : line) {
        c.push_back(s.centre);
        n.push_back(s.up);
        t.push_back(s.forward);
    }
    // The samples lie on the driving surface, and the thickness is added to its other side.
    return MeshBuilder::sweep(c, n, t, width, thickness);
}

// The centre line as drawn: samples about a metre apart instead of the collider's fine spacing
// (a spiral's rails were 14k triangles). On a 36 m radius the chords stray 5 mm from the arc.
std::vector<TrackPath::Sample> drawnLine(const std::vector<TrackPath::Sample>& line) {
    // With fewer than three samples there is nothing between the ends to leave out.
    if (line.size() < 3) return line;
    std::vector<TrackPath::Sample> out{line.front()};
    // The ends are handled outside the loop and are kept, so the drawn road begins and stops
    // exactly where the collider does.
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        // Distances and angles are measured from the last sample kept, not the previous one, so
        // small steps add up until one of them is due.
        const TrackPath::Sample& last = out.back();
        const bool far = glm::distance(line[i].centre, last.centre) >= 1.2f;
        // A dot product of 0.9994 is an angle of about 2 degrees, so tight bends and twists keep
        // more samples than straights.
        const bool turned =
            glm::dot(line[i].up, last.up) < 0.9994f || glm::dot(line[i].forward, last.forward) < 0.9994f;
        if (far || turned) out.push_back(line[i]);
    }
    out.push_back(line.back());
    return out;
}

// Points to +x for a road that runs along +z with its up along +y; a negative side in the callers
// is therefore -x.
glm::vec3 lateralOf(const TrackPath::Sample& s) {
    return glm::normalize(glm::cross(s.up, s.forward));
}

// Low walls just outside both edges, from under the surface to 1.2 over it.
std::shared_ptr<Mesh> pathRails(const std::vector<TrackPath::Sample>& line, float width) {
    auto m = std::make_shared<Mesh>();
    // The wall's middle lies 1.5 / 2 - 0.3 = 0.45 over the surface, which puts its foot at -0.3
    // and its top at 1.2.
    const float height = 1.5f, sink = 0.3f;
    for (float side : {-1.0f, 1.0f}) {
        std::vector<glm::vec3> c, n, t;
        for (const auto& s : line) {
            const glm::vec3 l = lateralOf(s);
            c.push_back(s.centre + l * (side * width * 0.5f) + s.up * (height * 0.5f - sink));
            n.push_back(-side * l);  // facing the road, so the thickness lies outside it
            t.push_back(s.forward);
        }
        // The swept strip stands on its side here: what the sweep takes as width is the wall's
        // height, and the 0.4 is how thick it is.
        MeshBuilder::append(*m, *MeshBuilder::sweep(c, n, t, height, 0.4f));
    }
    return m;
}

// The take-off and the landing of a jump, solid down to the road's underside.
std::shared_ptr<Mesh> jumpMesh(float width, float height, float length, float gap, float landing,
                               float landingHeight, float thickness) {
    std::vector<glm::vec2> up, down;
    // A circular arc from level to the lip: radius from the chord. A take-off of a hair's height
    // is drawn a centimetre high so the radius stays a number.
    height = std::max(height, 0.01f);
    // Length 10 and height 2 give (100 + 4) / 4 = 26, and the lip angle asin(10 / 26) is about
    // 22.6 degrees.
    const float r = (length * length + height * height) / (2.0f * height);
    // When height and length are equal, rounding could push the ratio just above 1, where asin
    // gives no number.
    const float lip = std::asin(std::clamp(length / r, 0.0f, 1.0f));
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const float a = lip * static_cast<float>(i) / n;
        up.push_back({r * std::sin(a), r * (1.0f - std::cos(a))});
    }
    // Replaces the rounded end of the arc by the exact lip, so the solid is as long and high as
    // the level says.
    up.back() = {length, height};
    const float z0 = length + gap;
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / n;
        // The same half cosine as the mega ramp's drop: level at the crest and level again where
        // it meets the road.
        down.push_back({z0 + landing * t, landingHeight * 0.5f * (1.0f + std::cos(kPi * t))});
    }
    // Clears what rounding leaves of the cosine, so that no tiny step remains at the foot.
    down.back().y = 0.0f;
    // The points are pairs of distance along the track and height. Take-off and landing are two
    // separate solids, so nothing spans the gap.
    auto m = MeshBuilder::solidProfile(width, up, -thickness);
    MeshBuilder::append(*m, *MeshBuilder::solidProfile(width, down, -thickness));
    return m;
}

// A floor with curved walls rising from its edges on the chosen sides.
std::shared_ptr<Mesh> halfPipeMesh(float width, float length, float radius, float wallDeg, bool left,
                                   bool right, float thickness) {
    // The floor starts at the object and runs forward to z = length; it is not centred on it.
    auto m = MeshBuilder::sweep({{0, 0, 0}, {0, 0, length}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
                                width, thickness);
    const float wall = glm::radians(wallDeg);
    // One step for every 5 degrees at most, and never fewer than four: a wall of 90 degrees gets
    // 18, one of 10 degrees gets 4.
    const int n = std::max(4, static_cast<int>(std::ceil(wallDeg / 5.0f)));
    for (float s : {-1.0f, 1.0f}) {
        if ((s < 0 && !left) || (s > 0 && !right)) continue;
        std::vector<glm::vec3> c, nn, t;
        for (int i = 0; i <= n; ++i) {
            const float a = wall * static_cast<float>(i) / n;
            // The wall is swept up its curve with the pipe's length as the width of the strip, so
            // its centre line lies at half that length. At a = 0 it meets the floor's edge; at 90
            // degrees it is one radius further out and one radius up.
            c.push_back(
                {s * (width * 0.5f + radius * std::sin(a)), radius * (1.0f - std::cos(a)), length * 0.5f});
            // Faces the inside of the pipe: straight up at the floor's edge, turning towards the
            // middle as the wall steepens.
            nn.push_back({-s * std::sin(a), std::cos(a), 0});
            t.push_back({s * std::cos(a), std::sin(a), 0});
        }
        MeshBuilder::append(*m, *MeshBuilder::sweep(c, nn, t, length, thickness));
    }
    return m;
}

// A banner across the top of a gate with its word on both faces.
void gateBanner(Object& o, float width, float height, bool finish, glm::vec4 c) {
    // The same split as in gateMesh, and it has to stay the same, or the banner would no longer
    // hang just under the top of the posts. A gate 6 high has its banner centred at 4.2 - 0.9 =
    // 3.3.
    const float rise = std::min(2.0f, height * 0.3f), postH = height - rise;
    Object& b = o.addChild("Banner");
    b.setLocalPosition({0, postH - 0.9f, 0});
    auto& r = b.addComponent<MeshRenderer>();
    r.mesh = MeshBuilder::box({width - 0.9f, 1.5f, 0.2f});
    r.color = finish ? glm::vec4(1.0f) : glm::vec4(glm::vec3(c) * 0.35f, 1.0f);
    r.texture = finish ? "flag" : "";
    r.edges = false;
    if (finish) return;  // the chequers say it
    for (float side : {-1.0f, 1.0f}) {
        Object& t = b.addChild("Word");
        // The banner is 0.2 thick, so 0.12 from its middle puts the word 0.02 in front of either
        // face.
        t.setLocalPosition({0, 0, side * 0.12f});
        auto& w = t.addComponent<Text3D>();
        w.text = "CHECKPOINT";
        w.characterSize = 0.11f;
        w.color = c;
    }
}

// Expects a piece that passed checkPiece. Returns false only when a mover cannot be added, and
// then leaves a half-built object under root for the caller to remove.
bool buildPiece(Runtime& rt, Object& root, const json& p, int index, MeshCache& meshes, std::string& error) {
    const std::string type = p["type"];
    // Unnamed pieces are called by type and place in the list, such as ramp3; the name is also the
    // base for a checkpoint's burst object.
    const std::string name = p.contains("name") ? p["name"].get<std::string>() : type + std::to_string(index);
    Object& o = root.addChild(name);
    o.setLocalPosition(v3(p, "position", glm::vec3(0.0f)));
    // A "rotation" replaces the heading altogether; the two are not added up.
    if (p.contains("rotation"))
        o.setLocalEuler(v3(p, "rotation", glm::vec3(0.0f)));
    else
        o.setLocalEuler({0, num(p, "heading", 0), 0});

    if (type == "road" || type == "platform") {
        const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
        // Position is the centre of the top surface.
        auto mesh = std::make_shared<Mesh>();
        // The cached box is centred on its middle and shared, so a shifted copy goes into a mesh
        // of this piece's own instead of moving the original.
        MeshBuilder::append(*mesh, *meshes.box(s), {0, -s.y * 0.5f, 0});
        const glm::vec4 base =
            colour(p, type == "road" ? glm::vec4(0.26f, 0.27f, 0.3f, 1) : glm::vec4(0.3f, 0.55f, 0.35f, 1));
        draw(o, mesh, base);
        // Under 3 m there would be little asphalt left between the kerbs, and very thin slabs are
        // left plain as well.
        if (s.x >= 3.0f && s.y >= 0.2f) roadDressing(o, s, type == "road", base);
        boxCollider(o, s, {0, -s.y * 0.5f, 0}, false);
        if (p.contains("mover")) {
            // A moving platform is a kinematic body so it carries the vehicle.
            auto& rb = o.addComponent<Rigidbody>();
            rb.useGravity = false;
            rb.setKinematic(true);
            if (!addMover(o, p["mover"], error)) return false;
        }
    } else if (type == "ramp") {
        auto mesh = MeshBuilder::ramp(num(p, "width", 8), num(p, "length", 10), num(p, "height", 2));
        draw(o, mesh, colour(p, {0.95f, 0.55f, 0.12f, 1}));
        o.getComponent<MeshRenderer>()->texture = "arrows";  // chevrons up the slope
        // Drawing and collision share one mesh, so what is seen is exactly what is driven on.
        meshCollider(o, mesh);
        TrackMarkings::rampLip(o, num(p, "width", 8), num(p, "length", 10), num(p, "height", 2));
    } else if (type == "megaramp") {
        const float w = num(p, "width", 10), h = num(p, "height", 30), len = num(p, "length", 60);
        const float top = num(p, "top", 14), bottom = num(p, "bottom", 10);
        const RampPath path =
            megaRampPath(h, len, top, bottom, num(p, "kicker", 25), num(p, "kickerRadius", 24));
        // The ramp itself is a sheet 0.6 thick; the tower below is what holds up its flat top to
        // the eye.
        auto mesh = MeshBuilder::sweep(path.centre, path.normal, w, 0.6f);
        draw(o, mesh, colour(p, {0.88f, 0.28f, 0.2f, 1}));
        meshCollider(o, mesh);
        TrackMarkings::dress(o, path.centre, path.normal, w, path.kickerFrom, true);
        Object& tower = o.addChild("Tower");
        // Fills the space from the ground to 0.6 under the flat top, which is the thickness of the
        // ramp. A height of 30 gives a box of 29.4 centred at 14.7.
        tower.setLocalPosition({0, (h - 0.6f) * 0.5f, top * 0.5f});
        const glm::vec3 ts{w, h - 0.6f, top};
        draw(tower, meshes.box(ts), {0.45f, 0.45f, 0.5f, 1});
        boxCollider(tower, ts, glm::vec3(0.0f), false);
    } else if (type == "loop") {
        const float r = num(p, "radius", 8), w = num(p, "width", 8);
        const bool left = p.contains("side") && p["side"] == "left";
        // The way out lies beside the way in by this much. A width of 8 gives 1.5 * 8 + 2 = 14 by
        // default, and -14 for a loop to the left.
        const float off = num(p, "offset", 1.5f * w + 2.0f) * (left ? -1.0f : 1.0f);
        auto mesh = MeshBuilder::loop(r, w, off);
        draw(o, mesh, colour(p, {0.2f, 0.6f, 0.95f, 1}));
        meshCollider(o, mesh);
        // Asphalt round the inside between the rails; the loop keeps its colour outside.
        std::vector<glm::vec3> centre, normal;
        MeshBuilder::loopPath(r, off, 96, centre, normal);
        TrackMarkings::dress(o, centre, normal, w - 0.6f, centre.size(), false);
        // The trigger is on unless the level says "volume": false, which leaves room for a
        // loopzone piece with the same tag to take its place.
        if (!p.contains("volume") || p["volume"].get<bool>()) {
            Object& v = o.addChild("LoopVolume");
            v.tag = "loop";
            // Covers the whole loop with 1 to spare. Radius 8, width 8 and offset 14 give 24 by 18
            // by 18, centred 7 to the side and 9 up, so the box starts level with the road.
            const glm::vec3 size{std::abs(off) + w + 2.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f};
            v.setLocalPosition({off * 0.5f, r + 1.0f, 0.0f});
            boxCollider(v, size, glm::vec3(0.0f), true);
        }
    } else if (TrackPath::hasCentreLine(type)) {
        // The full line makes the collider, so wheels roll on the fine shape; the thinned one is
        // for drawing and the markings.
        const auto line = TrackPath::centreLine(p);
        const float w = num(p, "width", 10), t = num(p, "thickness", 1);
        const auto shown = drawnLine(line);
        auto mesh = pathSlab(line, w, t);
        // When the thinning dropped nothing, the collider's mesh is drawn as it is and no second
        // copy is made.
        draw(o, shown.size() < line.size() ? drawOnly(pathSlab(shown, w, t)) : mesh,
             colour(p, {0.26f, 0.27f, 0.3f, 1}));
        meshCollider(o, mesh);
        std::vector<glm::vec3> centre, normal;
        for (const auto& at : shown) centre.push_back(at.centre), normal.push_back(at.up);
        if (w >= 3.0f)
            TrackMarkings::dress(o, centre, normal, w, centre.size(), true);
        else
            TrackMarkings::hazardEdges(o, centre, normal, w);
        // A spiral has rails unless told otherwise and other shapes have none unless asked. By the
        // rules only curves and spirals may carry the key.
        if (p.contains("rails") ? p["rails"].get<bool>() : type == "spiral") {
            Object& rails = o.addChild("Rails");
            auto rm = pathRails(line, w);
            draw(rails, shown.size() < line.size() ? drawOnly(pathRails(shown, w)) : rm,
                 {0.75f, 0.76f, 0.8f, 1});
            meshCollider(rails, rm);
        }
    } else if (type == "jump") {
        const float len = num(p, "length", 10), h = num(p, "height", 2), w = num(p, "width", 10);
        // The same default as in checkShape, which has tested the landing's height against it.
        const float gap = num(p, "gap", 10), landing = num(p, "landing", 2.0f * len);
        auto mesh = jumpMesh(w, h, len, gap, landing, num(p, "landingHeight", h), num(p, "thickness", 1));
        draw(o, mesh, colour(p, {0.95f, 0.55f, 0.12f, 1}));
        o.getComponent<MeshRenderer>()->texture = "arrows";
        meshCollider(o, mesh);
        TrackMarkings::jumpEdges(o, w, h, len, gap, landing, num(p, "landingHeight", h));
    } else if (type == "halfpipe") {
        const std::string side = p.contains("side") ? p["side"].get<std::string>() : "both";
        const float w = num(p, "width", 10), len = num(p, "length", 40), r = num(p, "radius", 6);
        const float wall = num(p, "wall", 90);
        // The word names the wall that stays: "left" turns off the right one and "right" the left
        // one.
        auto mesh = halfPipeMesh(w, len, r, wall, side != "right", side != "left", num(p, "thickness", 0.6f));
        draw(o, mesh, colour(p, {0.55f, 0.6f, 0.68f, 1}));
        meshCollider(o, mesh);
        TrackMarkings::halfPipe(o, w, len, r, wall, side != "right", side != "left");
    } else if (type == "beam") {
        const glm::vec3 s{num(p, "width", 2), num(p, "thickness", 0.5f), num(p, "length", 20)};
        // A beam starts at its position and runs forward from there, unlike a road, whose position
        // is its middle.
        const glm::vec3 centre{0, -s.y * 0.5f, s.z * 0.5f};
        auto mesh = std::make_shared<Mesh>();
        MeshBuilder::append(*mesh, *meshes.box(s), centre);
        // Dark steel, so the hazard bands along its edges stand out.
        draw(o, mesh, colour(p, {0.34f, 0.36f, 0.4f, 1}));
        boxCollider(o, s, centre, false);
        TrackMarkings::openSpan(o, s.x, 0.0f, s.z, glm::vec4(1.0f));
    } else if (type == "bridge") {
        const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
        const std::string hinge = p.contains("hinge") ? p["hinge"].get<std::string>() : "start";
        // The object sits on the hinge, so the mover turns the span about it.
        const float at = hinge == "start" ? 0.0f : hinge == "middle" ? 0.5f : 1.0f;
        // The position in the file is the start of the deck. With a length of 20 and the hinge in
        // the middle the object moves 10 forward along its own heading, which needs the rotation
        // set earlier.
        o.translateLocal(o.localRotation() * glm::vec3(0, 0, s.z * at));
        Object& span = o.addChild("Span");
        // Undoes that shift for the deck: its centre lies at +10, 0 or -10 for the three hinges,
        // so it covers the same stretch whichever is chosen.
        span.setLocalPosition({0, 0, s.z * (0.5f - at)});
        auto mesh = std::make_shared<Mesh>();
        MeshBuilder::append(*mesh, *meshes.box(s), {0, -s.y * 0.5f, 0});
        const glm::vec4 base = colour(p, {0.5f, 0.36f, 0.22f, 1});
        draw(span, mesh, base);
        TrackMarkings::openSpan(span, s.x, -s.z * 0.5f, s.z * 0.5f,
                                glm::vec4(glm::min(glm::vec3(base) * 1.8f, glm::vec3(1.0f)), 1.0f));
        boxCollider(span, s, {0, -s.y * 0.5f, 0}, false);
        // The body and the mover are on the hinge object and the collider on the span below it, so
        // the deck the vehicle stands on swings along.
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        rb.setKinematic(true);
        if (!addMover(o, p["mover"], error)) return false;
    } else if (type == "checkpoint" || type == "finish") {
        const bool finish = type == "finish";
        const float w = num(p, "width", 12), h = num(p, "height", 6);
        // The object sits on the road: a reset puts the vehicle 1.6 above it.
        o.tag = finish ? "Finish" : "Checkpoint";
        const glm::vec4 gc =
            colour(p, finish ? glm::vec4(0.1f, 0.9f, 0.3f, 1) : glm::vec4(1, 0.85f, 0.1f, 1));
        draw(o, gateMesh(w, h), gc);
        // Fills the opening from the road to the gate's full height and 2 deep; as a trigger it
        // lets the vehicle through.
        boxCollider(o, {w, h, 2.0f}, {0, h * 0.5f, 0}, true);
        if (finish) {
            // The first child: what the finish switches on when reached.
            Object& fx = o.addChild("FinishEffect");
            // This burst has no gate to watch, so it fires as soon as it is enabled. It therefore
            // has to stay off until the finish is reached.
            fx.setActive(false);
            fx.setLocalPosition({0, h * 0.8f, 0});
            auto& burst = fx.addComponent<GateBurst>();
            burst.pieces = 48;
            burst.speed = 12.0f;
        } else {
            // Beside the gate, which goes away once passed.
            Object& fx = root.addChild(name + "Burst");
            // The burst hangs under the root, in the same space as the gate, so the gate's
            // position can be copied. The offset goes straight up in the level even when the gate
            // is tilted.
            fx.setLocalPosition(o.localPosition() + glm::vec3(0, h * 0.8f, 0));
            fx.addComponent<GateBurst>().gate = &o;
        }
        // Added after the finish effect, because the banner is a child as well and the effect has
        // to remain the first one.
        gateBanner(o, w, h, finish, gc);
    } else if (type == "hurdle") {
        const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
        o.tag = "hurdle";
        draw(o, meshes.box(s), colour(p, {1.0f, 0.78f, 0.08f, 1}));
        o.getComponent<MeshRenderer>()->texture = "stripes";  // hazard bands
        // Centred on the position in every direction, unlike roads and gates, which are placed by
        // their surface or foot.
        boxCollider(o, s, glm::vec3(0.0f), true);
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        rb.setKinematic(true);
        if (p.contains("mover") && !addMover(o, p["mover"], error)) return false;
    } else if (type == "mirror") {
        const float w = num(p, "width", 8), h = num(p, "height", 4), d = num(p, "depth", 0.4f);
        // These defaults of 4 by 2 are repeated in parse, where it counts the panes of the level;
        // change both together.
        const int cols = p.contains("columns") ? p["columns"].get<int>() : 4;
        const int rows = p.contains("rows") ? p["rows"].get<int>() : 2;
        o.tag = "mirror";
        // The volume reaches well in front of the wall so the pieces are loose before the hit.
        boxCollider(o, {w + 2.0f, h + 1.0f, d + 8.0f}, {0, h * 0.5f, 0}, true);
        // A wall 8 wide and 4 high with the default grid has panes of 2 by 2.
        const glm::vec3 ps{w / cols, h / rows, d};
        const glm::vec4 c = colour(p, {0.6f, 0.85f, 1.0f, 0.6f});
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                Object& piece = o.addChild("Piece" + std::to_string(row * cols + col));
                // Counts from the left and from the bottom: with panes of 2 in a wall 8 wide,
                // column 0 is centred at -3 and row 0 at a height of 1.
                piece.setLocalPosition({-w * 0.5f + ps.x * (col + 0.5f), ps.y * (row + 0.5f), 0});
                draw(piece, meshes.box(ps * 0.98f), c);
                // Like the drawn pane this is 2 percent smaller than its cell, so neighbours do
                // not touch and push each other apart.
                boxCollider(piece, ps * 0.98f, glm::vec3(0.0f), false);
                auto& rb = piece.addComponent<Rigidbody>();
                rb.mass = 3.0f;
                // Kinematic bodies ignore gravity, so the panes hang in place as a wall until
                // something lets them go.
                rb.setKinematic(true);
            }
    } else if (type == "nos") {
        const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
        o.tag = "nos";
        auto strip = std::make_shared<Mesh>();
        // Solid and thin, under the tyre marks (5 cm up): see-through it would be drawn over them.
        MeshBuilder::append(*strip, *meshes.box({s.x, 0.02f, s.z}), {0, 0.035f, 0});
        glm::vec4 glowColour = colour(p, {0.1f, 0.8f, 1.0f, 1.0f});
        // Drops any transparency the level asked for, since the strip has to be drawn as a solid.
        glowColour.a = 1.0f;
        draw(o, strip, glowColour);
        auto& glowing = *o.getComponent<MeshRenderer>();
        glowing.glow = 1.0f;
        glowing.texture = "arrows";
        glowing.edges = false;
        // The trigger is as high as the size says and stands on the road, although the strip drawn
        // is only 2 cm thick.
        boxCollider(o, s, {0, s.y * 0.5f, 0}, true);
    } else if (type == "loopzone") {
        const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
        // The same tag as a loop's own volume, and nothing is drawn.
        o.tag = "loop";
        boxCollider(o, s, {0, s.y * 0.5f, 0}, true);
    }
    (void)rt;
    return true;
}

}  // namespace

bool LevelLoader::parse(const std::string& text, const std::string& shownName, LevelData& out,
                        std::string& error) {
    // Starts from an empty result, so nothing of an earlier level remains. After a failure it may
    // be partly filled and only its file name is of use.
    out = LevelData{};
    out.file = shownName;
    if (text.size() > kMaxFileBytes)
        return error = shownName + ": larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB", false;
    json j;
    if (!ContentFile::parse(text, shownName, j, error)) return false;
    if (!j.is_object()) return error = shownName + ": the level must be a JSON object", false;
    Checker c{shownName, {}};
    if (!c.known(j, {"name", "reward", "timeLimit", "objective", "start", "spawn", "fallHeight", "pieces",
                     "medals"}) ||
        !c.text(j, "name", kMaxName) || !c.text(j, "objective", kMaxObjective))
        return error = c.error, false;
    if (j.contains("name")) out.name = j["name"];
    if (j.contains("objective")) out.objective = j["objective"];
    // Taken from the raw text and not from the parsed values, so a change of spacing alters it as
    // well.
    out.trackChecksum = trackChecksumOf(text);
    if (j.contains("medals")) {
        const json& m = j["medals"];
        Checker mc{shownName + ": medals", {}};
        if (!m.is_object() || !m.contains("track") || !m["track"].is_string())
            return error = shownName + ": \"medals\" must hold the times and the \"track\" they belong to",
                   false;
        const Range seconds{0, 86400, true, false};
        // A medals block must hold all four times, each above 0 and at most 86400 seconds, which
        // is a day.
        for (const char* k : {"author", "gold", "silver", "bronze"})
            if (!mc.number(m, k, true, seconds)) return error = mc.error, false;
        out.authorTime = m["author"];
        out.goldTime = m["gold"];
        out.silverTime = m["silver"];
        out.bronzeTime = m["bronze"];
        // Stored beside the checksum worked out above; the two are not compared here, so medals of
        // a changed track still load.
        out.medalTrack = m["track"];
        // Equal neighbours are allowed: 30, 30, 35, 40 passes, while 30, 29, 35, 40 does not.
        if (!(out.authorTime <= out.goldTime && out.goldTime <= out.silverTime &&
              out.silverTime <= out.bronzeTime))
            return error = shownName + ": medal times must rise from author to bronze", false;
    }
    const Range reward{0, static_cast<double>(kMaxReward), false, true};
    if (!j.contains("reward")) return error = shownName + ": \"reward\" is missing", false;
    // Tested before the conversion below, so the amount is known to be whole and small enough for
    // an int.
    if (!reward.holds(j["reward"]))
        return error = shownName + ": \"reward\" must be a whole amount from 0 to " +
                       ContentFile::number(static_cast<double>(kMaxReward)),
               false;
    if (!c.number(j, "timeLimit", true, kTimeLimit)) return error = c.error, false;
    out.reward = j["reward"].get<int>();
    out.timeLimit = j["timeLimit"].get<float>();
    // Both points are required and need a position; a missing heading means 0.
    for (const char* k : {"start", "spawn"}) {
        Checker pc{shownName + ": " + k, {}};
        if (!j.contains(k) || !j[k].is_object())
            return error = shownName + ": \"" + k + "\" is missing", false;
        if (!pc.known(j[k], {"position", "heading"}) || !pc.vec3(j[k], "position", true, kCoord) ||
            !pc.number(j[k], "heading", false, kAngle))
            return error = pc.error, false;
    }
    out.startPosition = v3(j["start"], "position", glm::vec3(0.0f));
    out.startHeading = num(j["start"], "heading", 0);
    out.spawnPosition = v3(j["spawn"], "position", glm::vec3(0.0f));
    out.spawnHeading = num(j["spawn"], "heading", 0);
    if (!j.contains("pieces") || !j["pieces"].is_array() || j["pieces"].empty())
        return error = shownName + ": \"pieces\" must be a list of at least one piece", false;
    if (j["pieces"].size() > kMaxPieces)
        return error = shownName + ": \"pieces\" holds " + std::to_string(j["pieces"].size()) +
                       " pieces; at most " + std::to_string(kMaxPieces),
               false;
    // The lowest and highest points of the track are gathered over the pieces and give the default
    // fall height and the ceiling.
    float lowest = std::min(out.startPosition.y, out.spawnPosition.y);
    float highest = out.spawnPosition.y;
    bool finish = false;
    int panes = 0;
    for (size_t i = 0; i < j["pieces"].size(); ++i) {
        const json& p = j["pieces"][i];
        // Read ahead of the checks just to name the piece in messages, hence the care with its
        // kind and the "?" when there is none.
        std::string type =
            p.is_object() && p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "?";
        // Keeps an error line short even if the file holds a huge text here.
        if (type.size() > kMaxName) type = type.substr(0, kMaxName) + "...";
        Checker pc{shownName + ": piece " + std::to_string(i) + " (" + type + ")", {}};
        if (!checkPiece(p, pc)) return error = pc.error, false;
        const float y = v3(p, "position", glm::vec3(0.0f)).y;
        // How far the piece reaches above its position: 16 for a loop of radius 8, and the height
        // for ramps, gates and mirrors. Pieces with neither key count as flat.
        float top = type == "loop" ? 2.0f * num(p, "radius", 0) : num(p, "height", 0);
        const float rise = num(p, "rise", 0);
        if (type == "jump") top = std::max(top, num(p, "landingHeight", top));
        if (type == "halfpipe")
            top = num(p, "radius", 6) * (1.0f - std::cos(glm::radians(num(p, "wall", 90))));
        // A rise may be negative, so it can move either limit: a slope at y = 5 with a rise of -12
        // lowers the lowest point to -7.
        lowest = std::min({lowest, y, y + rise});
        highest = std::max({highest, y + top, y + rise});
        finish = finish || type == "finish";
        if (type == "mirror") {
            panes += (p.contains("columns") ? p["columns"].get<int>() : 4) *
                     (p.contains("rows") ? p["rows"].get<int>() : 2);
            // The sum runs over all mirrors of the level and is tested after each, so the message
            // names the piece that went over the limit.
            if (panes > kMaxMirrorPanes)
                return error = pc.where + ": \"columns\" x \"rows\" brings the level to " +
                               std::to_string(panes) + " mirror pieces; at most " +
                               std::to_string(kMaxMirrorPanes),
                       false;
        }
    }
    // Without a finish the level could not be completed, so it is refused as a whole.
    if (!finish) return error = shownName + ": the level has no finish piece", false;
    if (j.contains("fallHeight")) {
        if (!c.number(j, "fallHeight", false, kCoord)) return error = c.error, false;
        out.fallHeight = j["fallHeight"];
        // At or above either point the vehicle would crash as soon as it is put there.
        const float below = std::min(out.startPosition.y, out.spawnPosition.y);
        if (!(out.fallHeight < below))
            return error = shownName + ": \"fallHeight\" must be below the start and spawn points (y " +
                           ContentFile::number(below) + ")",
                   false;
    } else {
        // Leaves 15 below the lowest point: a track that goes down to -5 gets a fall height of
        // -20.
        out.fallHeight = lowest - 15.0f;
    }
    // Room over the tallest piece to fly a loop's height again, and no more.
    out.ceiling = highest + 25.0f;
    // Takes the list out of the parsed document, so this has to stay after the last use of
    // j["pieces"].
    out.pieces = std::move(j["pieces"]);
    return true;
}

// Hashes the text byte by byte but skips the line that starts with the medals key, so storing
// medal times does not change the track they belong to. The whole medals object must therefore
// stand on one line: further lines of it would be hashed.
std::string LevelLoader::trackChecksumOf(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Each line includes its line break, and a last line without one ends with the text.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        const size_t lead = line.find_first_not_of(" \t");
        // Nine characters cover the key, its quotes and the colon, so the colon must follow the
        // key directly. The cast to unsigned keeps bytes above 127 from being widened as negative
        // numbers, and the multiplication is meant to wrap at 64 bits.
        if (lead == std::string_view::npos || line.substr(lead, 9) != "\"medals\":")
            for (char ch : line) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        at = end;
    }
    // Sixteen hex digits, padded with zeros, and the end mark.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool LevelLoader::read(const std::filesystem::path& path, const std::string& shownName, LevelData& out,
                       std::string& error) {
    std::string text;
    if (!ContentFile::read(path, shownName, kMaxFileBytes, text, error)) {
        // Leaves the same state as a failed parse: an empty level that still knows its file name.
        out = LevelData{};
        out.file = shownName;
        return false;
    }
    return parse(text, shownName, out, error);
}

// Returns the root of the new template, or null with the reason in error. The runtime owns the
// template, so it is removed through rt.destroy.
Object* LevelLoader::build(Runtime& rt, const LevelData& data, std::string& error) {
    Object& root = rt.createTemplate(data.name.empty() ? data.file : data.name);
    auto& info = root.addComponent<LevelInfo>();
    info.levelName = data.name;
    info.file = data.file;
    info.reward = data.reward;
    info.timeLimit = data.timeLimit;
    info.fallHeight = data.fallHeight;
    info.ceiling = data.ceiling;
    info.objective = data.objective;
    info.authorTime = data.authorTime;
    info.goldTime = data.goldTime;
    info.silverTime = data.silverTime;
    info.bronzeTime = data.bronzeTime;
    info.trackChecksum = data.trackChecksum;
    // Lives for this one build; the meshes survive it through the pointers that the components
    // hold.
    MeshCache meshes;
    for (size_t i = 0; i < data.pieces.size(); ++i) {
        const json& p = data.pieces[i];
        std::string why;
        if (!buildPiece(rt, root, p, static_cast<int>(i), meshes, why)) {
            error = data.file + ": piece " + std::to_string(i) + " (" + p["type"].get<std::string>() +
                    "): " + why;
            // Removes everything built so far, so a failed level leaves no half-finished template
            // behind.
            rt.destroy(root);
            return nullptr;
        }
    }
    LevelScenery::build(root, data);
    return &root;
}

// Reads 01.json, 02.json and so on up to the first number that is absent: with 01, 02 and 04
// present the ladder has two levels. A file that is there but does not load keeps its place, so
// the levels after it keep their numbers.
LevelLoader::Ladder LevelLoader::loadLadder(Runtime& rt, const std::string& folder, int maxLevels,
                                            bool buildAll) {
    Ladder out;
    for (int n = 1; n <= maxLevels; ++n) {
        // Room for the longest int, ten digits, with ".json" and the end mark.
        char file[16];
        std::snprintf(file, sizeof file, "%02d.json", n);
        const std::filesystem::path path = rt.contentDir / "levels" / folder / file;
        const std::string shown = "levels/" + folder + "/" + file;
        std::string error;
        const auto there = ContentFile::look(path, shown, error);
        if (there == ContentFile::Presence::Absent) break;
        LevelData d;
        d.file = shown;
        // A file that cannot even be looked at counts as one that did not load.
        const bool ok = there == ContentFile::Presence::Present && read(path, shown, d, error);
        if (!ok) rt.log().error("Level file " + error);
        // An empty handle, to be filled by buildLevel. All four lists must grow by one in each
        // round to stay in step.
        out.templates.emplace_back();
        out.rewards.push_back(ok ? d.reward : 0);
        out.data.push_back(std::move(d));
        out.readable.push_back(ok);
        // The files count from 1 and the lists from 0. This comes after the lists have grown, as
        // buildLevel looks the level up in them.
        if (ok && buildAll) buildLevel(rt, out, n - 1);
    }
    return out;
}

// Takes the zero-based index. Returns the template already built if there is one, and null for an
// index outside the ladder or a level that did not load.
Object* LevelLoader::buildLevel(Runtime& rt, Ladder& ladder, int index) {
    if (index < 0 || static_cast<size_t>(index) >= ladder.templates.size()) return nullptr;
    const size_t i = static_cast<size_t>(index);
    if (Object* t = ladder.templates[i].get()) return t;
    if (!ladder.readable[i]) return nullptr;
    std::string error;
    Object* t = build(rt, ladder.data[i], error);
    if (!t) {
        rt.log().error("Level file " + error);
        // Marks the level as failed, so later calls return null at once and do not build and log
        // the same error again. Its reward goes to 0, as for a file that did not load.
        ladder.readable[i] = false;
        ladder.rewards[i] = 0;
    }
    ladder.templates[i] = t;
    return t;
}

// Gives a ladder of exactly one entry even when the file fails, so callers can look at index 0 and
// its readable flag. The reward is 0 whatever the file says.
LevelLoader::Ladder LevelLoader::loadFree(Runtime& rt) {
    Ladder out;
    LevelData d;
    std::string error;
    Object* t = nullptr;
    // The build is tried only after a successful read, and either step leaves its reason in the
    // same error text.
    if (read(rt.contentDir / "levels" / "free.json", "levels/free.json", d, error)) t = build(rt, d, error);
    if (!t) rt.log().error("Level file " + error);
    out.templates.push_back(t);
    out.rewards.push_back(0);
    out.data.push_back(std::move(d));
    out.readable.push_back(t != nullptr);
    return out;
}

// Returns a level number counted from 1, so subtract 1 before calling buildLevel. A stored number
// outside the ladder, for instance after levels were removed, falls back to 1, and so does an
// empty ladder.
int LevelLoader::chosenLevel(Runtime& rt, int levelCount) {
    auto& prefs = rt.prefs();
    const int level = storedLevel(prefs, 1);
    return level >= 1 && level <= levelCount ? level : 1;
}

}  // namespace ll
