// The verb "expect": what a script checks of the running game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "app/GameSetup.hpp"
#include "app/NumberText.hpp"
#include "app/ScriptParser.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Text3D.hpp"

namespace ll {

namespace {

using Words = ScriptParser::Words;
using Ptr = std::unique_ptr<ScriptCommand>;

// Same contract as the helper of this name beside the other verbs: message out, null back. Both
// sit in unnamed namespaces, so the two definitions do not clash when linked.
Ptr refuse(std::string& error, const std::string& why) {
    error = why;
    return nullptr;
}

// Six significant digits hide float noise, so 0.1f prints as 0.1. Large values lose digits too:
// 1234567 prints as 1.23457e+06, which is why whole numbers are better printed with
// std::to_string.
std::string fmt(double v) {
    // Negative zero compares equal to 0, so this assignment replaces it with plain zero.
    if (v == 0) v = 0;  // no "-0" in messages
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A wanted number, which may start with <, <=, > or >= to compare instead of matching.
struct Comparison {
    enum class Op { Eq, Lt, Le, Gt, Ge } op = Op::Eq;
    double want = 0;

    static bool parse(const std::string& word, Comparison& out) {
        std::string_view s = word;
        out.op = Op::Eq;
        // The two-character signs must be tried before the one-character ones. Otherwise "<=5"
        // would match "<" and leave "=5", which is not a number. As written it gives Le and 5, and
        // a word without a sign keeps Eq.
        if (s.rfind("<=", 0) == 0)
            out.op = Op::Le, s.remove_prefix(2);
        else if (s.rfind(">=", 0) == 0)
            out.op = Op::Ge, s.remove_prefix(2);
        else if (s.rfind("<", 0) == 0)
            out.op = Op::Lt, s.remove_prefix(1);
        else if (s.rfind(">", 0) == 0)
            out.op = Op::Gt, s.remove_prefix(1);
        return NumberText::finite(s, out.want);
    }
    // A found NaN never holds.
    bool holds(double found, double tol) const {
        if (std::isnan(found)) return false;
        switch (op) {
            case Op::Lt:
                return found < want;
            case Op::Le:
                return found <= want + tol;
            case Op::Gt:
                return found > want;
            case Op::Ge:
                return found >= want - tol;
            case Op::Eq:
                break;
        }
        return std::abs(found - want) <= tol;
    }
};

// The tolerance is the optional last word of a line: when there is no word at index at, the
// fallback stands. Zero is allowed and asks for an exact match; a negative or unreadable word is
// refused.
bool readTolerance(const Words& w, size_t at, double fallback, double& tol, std::string& error) {
    tol = fallback;
    if (w.size() <= at) return true;
    if (NumberText::finite(w[at], tol) && tol >= 0) return true;
    error = "the tolerance " + w[at] + " is not a number from 0";
    return false;
}

// Accepts exactly "true" and "false", so "True" or "1" is refused instead of being read as false.
bool readBool(const std::string& word, bool& out, std::string& error) {
    if (word != "true" && word != "false") {
        error = "expected true or false, found " + word;
        return false;
    }
    out = word == "true";
    return true;
}

// ----------------------------------------------------------------- scene, timescale, keys, log

class SceneExpectation : public ScriptCommand {
  public:
    std::string name;
    std::string run(Runtime& rt) override {
        return rt.sceneName() == name ? "" : "expected scene " + name + ", found " + rt.sceneName();
    }
};

class TimeScaleExpectation : public ScriptCommand {
  public:
    Comparison cmp;
    // The wanted number as the script wrote it, sign included, so that a message can say "<0.5"
    // where cmp holds the parts.
    std::string word;
    std::string run(Runtime& rt) override {
        // The small tolerance lets a float scale such as 0.7f match the decimal 0.7, which it
        // cannot store exactly.
        return cmp.holds(rt.timeScale(), 1e-4)
                   ? ""
                   : "expected time scale " + word + ", found " + fmt(rt.timeScale());
    }
};

class AbsentExpectation : public ScriptCommand {
  public:
    std::string key;
    std::string run(Runtime& rt) override {
        return rt.prefs().hasKey(key) ? "expected no key " + key + ", found one" : "";
    }
};

class KeyExpectation : public ScriptCommand {
  public:
    std::string key, word;
    bool isInt = true;
    Comparison cmp;
    std::string run(Runtime& rt) override {
        PreferenceStore& p = rt.prefs();
        const std::string type = isInt ? "int" : "float";
        // Absence has to be tested first, then the type. The getters below are given 0 as their
        // default, so without this test a missing key could pass for a stored 0.
        if (!p.hasKey(key)) return "expected key " + key + " " + word + ", found it absent";
        if (p.isInt(key) != isInt) return "expected key " + key + " to be " + type + ", found the other type";
        // Each through double: a shared float type would round ints above 2^24.
        const double found =
            isInt ? static_cast<double>(p.getInt(key, 0)) : static_cast<double>(p.getFloat(key, 0));
        // An int must match exactly, a float within 1e-4. The int in the message is read again and
        // printed as an integer, because fmt would shorten 1234567 to 1.23457e+06.
        return cmp.holds(found, isInt ? 0 : 1e-4)
                   ? ""
                   : "expected key " + key + " " + word + ", found " +
                         (isInt ? std::to_string(p.getInt(key, 0)) : fmt(found));
    }
};

// Some log line so far (at the level, when one is named) contains the text, or none does.
class LogExpectation : public ScriptCommand {
  public:
    std::string text;
    bool wanted = true;
    bool anyLevel = true;
    LogLevel level = LogLevel::Info;
    std::string run(Runtime& rt) override {
        bool has = false;
        // The level must be the same one, not merely as severe: a search at level warning passes
        // over an error line. The text may stand anywhere in the line and its case counts.
        for (const Log::Line& l : rt.log().lines())
            if ((anyLevel || l.level == level) && l.text.find(text) != std::string::npos) has = true;
        // One comparison serves both verbs: "log" wants has to be true, "nolog" wants it false.
        // The check covers the lines present at this moment and does not wait for later ones.
        if (has == wanted) return "";
        const std::string at = anyLevel ? "" : std::string(" at level ") + Log::levelName(level);
        return wanted ? "expected a log line" + at + " containing \"" + text + "\", found none"
                      : "expected no log line" + at + " containing \"" + text + "\", found one";
    }
};

// ------------------------------------------------------------------------------ fields

// "Class.field" or "Class.field.3" (an entry of a list).
struct FieldPath {
    std::string cls, field;
    // -1 means that no index was written. A written negative index is refused in parse, so the two
    // cases cannot be confused.
    int index = -1;
    static bool parse(const std::string& s, FieldPath& out) {
        const size_t dot = s.find('.');
        if (dot == std::string::npos || dot == 0) return false;
        out.cls = s.substr(0, dot);
        std::string rest = s.substr(dot + 1);
        // For "Bag.items.3", rest is "items.3" and its dot is at 5, so index becomes 3 and the
        // field "items". "Bag..3" leaves an empty field name, which the last line refuses. On
        // failure out may be partly filled.
        if (const size_t dot2 = rest.find('.'); dot2 != std::string::npos) {
            if (!NumberText::whole(std::string_view(rest).substr(dot2 + 1), out.index) || out.index < 0)
                return false;
            rest = rest.substr(0, dot2);
        }
        out.field = rest;
        return !out.field.empty();
    }
};

// The shorter way round between two headings in degrees, from 0 to 180. For 350 and 10 the
// remainder is 340, which folds to -20 and returns 20; a plain difference would call these
// headings far apart.
float angleDiff(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::abs(d);
}

// Rotation applied z, then x, then y, as the objects' own angles are.
glm::quat fromEuler(const glm::vec3& deg) {
    const glm::vec3 r = glm::radians(deg);
    // A quaternion product applies its rightmost factor first, so the z turn stands last here.
    // Swapping factors gives another rotation as soon as two of the angles are nonzero.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// The angle in degrees between two rotations, so equal rotations written with other angles match.
double angleBetween(const glm::quat& a, const glm::quat& b) {
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    const double d = std::abs(double(glm::dot(glm::normalize(a), glm::normalize(b))));
    // The arc cosine yields half the angle: a 90 degree turn has a dot of 0.7071, giving 45,
    // doubled to 90. Rounding can push the dot past 1, where acos would return NaN, hence the cap.
    // Near zero the result is coarse: one float step below 1 already reads as about 0.04 degrees,
    // so very tight tolerances can fail equal rotations.
    return glm::degrees(2.0 * std::acos(d > 1.0 ? 1.0 : d));  // a NaN stays NaN
}

// Value checks what the field itself holds. The other kinds follow the field to the object it
// names and check something on that object, which is why makeField ties Value to plain fields and
// the rest to references.
enum class FieldKind {
    Value,
    Text,
    Active,
    Fill,
    Alpha,
    Interactable,
    Position,
    Heading,
    Rotation,
    Kinematic,
    Speed
};

// The words a script may write as KIND. "kinematic" and "speed" are also the names under which run
// asks the registry for a probe, so changing either word here means changing the probe's name too.
const std::vector<std::pair<std::string, FieldKind>> kFieldKinds = {
    {"value", FieldKind::Value},       {"text", FieldKind::Text},
    {"active", FieldKind::Active},     {"fill", FieldKind::Fill},
    {"alpha", FieldKind::Alpha},       {"interactable", FieldKind::Interactable},
    {"position", FieldKind::Position}, {"heading", FieldKind::Heading},
    {"rotation", FieldKind::Rotation}, {"kinematic", FieldKind::Kinematic},
    {"speed", FieldKind::Speed}};

class FieldExpectation : public ScriptCommand {
  public:
    // makeField fills these members and run only reads them. The kind, and for Value the type of
    // the field, decides which of cmp, wantBool, wantText and wantVec holds the wanted value; the
    // others keep their defaults.
    FieldPath path;
    std::string pathText, kindWord, wantWord;
    const FieldInfo* info = nullptr;
    FieldKind kind = FieldKind::Value;
    ArgKind valueKind = ArgKind::None;  // of a plain value, or of an entry of a list of them
    Comparison cmp;
    bool wantBool = false;
    std::string wantText;
    glm::vec3 wantVec{0.0f};
    double tol = 0;

    std::string run(Runtime& rt) override {
        Component* comp = nullptr;
        // A static field is read with a null component; otherwise the first live component of the
        // class is looked up anew on each run.
        if (!info->isStatic) {
            comp = rt.findComponent(path.cls);
            if (!comp) return "no live " + path.cls + " for field " + path.field;
        }
        if (kind == FieldKind::Value) return value(comp);
        FieldRef ref = info->ref(comp, path.index);
        // A reference that names nothing fails the check whatever was wanted, so "active false"
        // does not pass on an empty field.
        if (!ref.object) return "expected " + pathText + " to name an object, found none";
        return onObject(*ref.object, ref);
    }

  private:
    std::string expected() const { return "expected " + pathText + " " + kindWord + " " + wantWord; }
    // Shared ending of the numeric kinds: empty when the comparison holds, otherwise the
    // expectation as written followed by what was found.
    std::string number(double found) const {
        return cmp.holds(found, tol) ? "" : expected() + ", found " + fmt(found);
    }
    std::string boolean(bool found) const {
        return found == wantBool ? "" : expected() + ", found " + (found ? "true" : "false");
    }

    std::string value(Component* comp) const {
        // An index picks one entry of a list. Without one, get answers for the whole field, which
        // for a list is its size, as makeField assumes when it reads the wanted value as a number.
        const Value v = path.index >= 0 ? info->listGet(comp, path.index) : info->get(comp);
        if (std::holds_alternative<std::monostate>(v))
            return "expected " + pathText + " " + wantWord + ", found no entry " + std::to_string(path.index);
        // The type actually held by the value picks the comparison here; text and bool are matched
        // exactly, and what remains is compared as a number.
        if (auto* s = std::get_if<std::string>(&v))
            return *s == wantText ? ""
                                  : "expected " + pathText + " \"" + wantText + "\", found \"" + *s + "\"";
        if (auto* b = std::get_if<bool>(&v))
            return *b == wantBool
                       ? ""
                       : "expected " + pathText + " " + wantWord + ", found " + (*b ? "true" : "false");
        const double found = toNumber(v);
        if (cmp.holds(found, tol)) return "";
        std::string shown = fmt(found);
        // Adds the enum name to the number, so with names Idle and Run a found 1 shows as "1
        // (Run)". The test for 0 or more comes before the cast to size_t and keeps out negatives
        // and NaN; a field without names has size 0 and adds nothing.
        if (found >= 0 && found < double(info->enumNames.size()))
            shown += " (" + info->enumNames[size_t(found)] + ")";
        return "expected " + pathText + " " + wantWord + ", found " + shown;
    }

    std::string onObject(Object& o, const FieldRef& ref) const {
        switch (kind) {
            case FieldKind::Active:
                return boolean(o.activeSelf());
            case FieldKind::Text: {
                std::string found;
                // A Text component is preferred when the object has both sorts. An object with
                // neither is a failure of its own, so that it cannot pass as one showing an empty
                // text.
                if (auto* t = o.getComponent<Text>())
                    found = t->text;
                else if (auto* t3 = o.getComponent<Text3D>())
                    found = t3->text;
                else
                    return "expected " + pathText + " to carry a text, found none";
                return found == wantText
                           ? ""
                           : "expected " + pathText + " text \"" + wantText + "\", found \"" + found + "\"";
            }
            case FieldKind::Fill:
            case FieldKind::Alpha: {
                auto* img = o.getComponent<Image>();
                // An object without an image fails with its own message instead of being compared
                // as if its fill or alpha were 0.
                if (!img) return "expected " + pathText + " to be an image, found none";
                return number(kind == FieldKind::Fill ? img->fillAmount : img->color.a);
            }
            case FieldKind::Interactable: {
                auto* b = o.getComponent<Button>();
                if (!b) return "expected " + pathText + " to be a button, found none";
                return boolean(b->interactable);
            }
            case FieldKind::Position: {
                const glm::vec3 found = o.position();
                // The tolerance is a straight-line distance, not a limit per axis. With 0.01,
                // being off by 0.006 in x and y gives 0.0085 and passes; 0.008 in both gives
                // 0.0113 and fails.
                const double d = glm::length(found - wantVec);
                if (d <= tol) return "";  // written so that a NaN position fails
                return "expected " + pathText + " at " + fmt(wantVec.x) + " " + fmt(wantVec.y) + " " +
                       fmt(wantVec.z) + ", found " + fmt(found.x) + " " + fmt(found.y) + " " + fmt(found.z);
            }
            case FieldKind::Heading: {
                const float found = o.heading();
                // Compares around the circle, so 359.8 matches a wanted 0 within the default 0.5.
                // It uses just the number in cmp and not its sign, which is why makeField accepts
                // no comparison sign for a heading.
                if (angleDiff(found, float(cmp.want)) <= tol) return "";
                return expected() + ", found " + fmt(found);
            }
            case FieldKind::Rotation: {
                // Compares the rotations themselves, not their three angles, so 0 360 0 matches 0
                // 0 0. The angles printed on failure come from the object and may be another way
                // of writing a rotation than the script chose.
                if (angleBetween(o.rotation(), fromEuler(wantVec)) <= tol) return "";
                const glm::vec3 e = o.euler();
                return "expected " + pathText + " rotation " + fmt(wantVec.x) + " " + fmt(wantVec.y) + " " +
                       fmt(wantVec.z) + ", found " + fmt(e.x) + " " + fmt(e.y) + " " + fmt(e.z);
            }
            default:
                break;
        }
        // kinematic, speed: answered by the physics layer
        const Registry::Probe* probe = Registry::instance().probe(kindWord);
        Value v;
        if (!probe || !(*probe)(ref, v)) return "expected " + pathText + " to have a rigid body, found none";
        // get_if is tested first because std::get throws when the value holds another type; an
        // answer that is not a bool counts as false.
        if (kind == FieldKind::Kinematic) return boolean(std::get_if<bool>(&v) && std::get<bool>(v));
        return number(toNumber(v));
    }
};

// Turns the words into a finished check in three steps: resolve the path to a known field, match
// the kind with the sort of field, then read the wanted value. Names and numbers are settled here,
// so run has just the live state left to look at.
Ptr makeField(const Words& w, std::string& error) {
    // expect field Class.field[.index] KIND ...
    if (w.size() < 4) return refuse(error, "expected \"expect field Class.field KIND VALUE\"");
    auto c = std::make_unique<FieldExpectation>();
    c->pathText = w[2];
    if (!FieldPath::parse(w[2], c->path))
        return refuse(error, "expected Class.field or Class.field.N, found " + w[2]);
    const ClassInfo* ci = Registry::instance().find(c->path.cls);
    if (!ci) return refuse(error, "unknown class " + c->path.cls);
    c->info = ci->field(c->path.field);
    if (!c->info) return refuse(error, "unknown field " + c->path.cls + "." + c->path.field);
    const FieldInfo& f = *c->info;
    // An index needs a list. A list of objects needs an index in turn, because the kinds look at
    // one object; a list of plain values may go without and is then checked by its size.
    if (c->path.index >= 0 && !f.isList)
        return refuse(error, c->path.field + " is not a list; it takes no index");
    if (c->path.index < 0 && f.isList && f.isReference)
        return refuse(error,
                      c->path.field + " is a list of objects; name an entry as " + c->path.field + ".N");

    c->kindWord = w[3];
    auto k = std::find_if(kFieldKinds.begin(), kFieldKinds.end(), [&](auto& p) { return p.first == w[3]; });
    if (k == kFieldKinds.end()) return refuse(error, "unknown kind " + w[3]);
    c->kind = k->second;
    // These two tests keep Value on plain fields and the other kinds on references, so run can
    // call get or ref by looking at the kind alone.
    if (c->kind == FieldKind::Value && f.isReference)
        return refuse(error, "field " + c->path.field + " names an object; check a kind such as active");
    if (c->kind != FieldKind::Value && !f.isReference)
        return refuse(error, "field " + c->path.field + " holds a value; use the kind value");

    // How many words each kind takes after KIND: wanted values, then an optional tolerance.
    size_t values = 1;
    bool tolerance = false;
    double fallback = 0;
    switch (c->kind) {
        case FieldKind::Position:
        case FieldKind::Rotation:
            // The distance allowed for a position is in scene units and the one for a rotation in
            // degrees, so they need different defaults.
            values = 3, tolerance = true, fallback = c->kind == FieldKind::Position ? 0.01 : 0.5;
            break;
        case FieldKind::Heading:
            tolerance = true, fallback = 0.5;
            break;
        case FieldKind::Fill:
        case FieldKind::Alpha:
            tolerance = true, fallback = 1e-4;
            break;
        case FieldKind::Speed:
            tolerance = true, fallback = 0.05;
            break;
        case FieldKind::Value:
            // For whole numbers and enum values this is far below the step of 1 between
            // neighbours, so they still match exactly unless the script names a wider tolerance.
            // Texts and bools refuse a tolerance further down.
            tolerance = true, fallback = 1e-4;
            break;
        default:
            break;
    }
    // The wanted values start at w[4], after "expect field PATH KIND". A position has 3 values and
    // an optional tolerance, so 7 or 8 words pass; "active" takes exactly 5.
    const size_t first = 4, max = first + values + (tolerance ? 1 : 0);
    if (w.size() < first + values || w.size() > max) {
        std::string usage = "expected \"expect field " + w[2] + " " + w[3];
        usage += values == 3 ? " X Y Z" : " VALUE";
        return refuse(error, usage + (tolerance ? " [tol]\"" : "\""));
    }
    c->wantWord = w[first];
    // Joins several wanted values for the messages, so a rotation of three words becomes one text
    // such as "0 90 0".
    for (size_t i = first + 1; i < first + values; ++i) c->wantWord += " " + w[i];
    std::string why;
    // The tolerance follows directly after the wanted values, and the size test above has made
    // sure that nothing comes after it.
    if (tolerance && !readTolerance(w, first + values, fallback, c->tol, why)) return refuse(error, why);
    const std::string& want = w[first];

    switch (c->kind) {
        case FieldKind::Value: {
            c->valueKind = f.kind;
            // Chooses the reader by the type of the field, except that a list without an index is
            // checked by its size and so wants a number whatever its entries hold.
            switch (f.isList && c->path.index < 0 ? ArgKind::Int
                                                  : f.kind) {  // a list without index: its size
                case ArgKind::String:
                    c->wantText = ScriptParser::textOf(want);
                    // The general word count allowed a tolerance for Value before the type was
                    // known, so it is refused here, where an inexact match makes no sense.
                    if (w.size() > first + 1) return refuse(error, "a text takes no tolerance");
                    break;
                case ArgKind::Bool:
                    if (!readBool(want, c->wantBool, why)) return refuse(error, why);
                    if (w.size() > first + 1) return refuse(error, "true or false takes no tolerance");
                    break;
                case ArgKind::Int:
                case ArgKind::Float:
                    // A number with an optional sign is tried first, then the enum names. With
                    // names Idle and Run, "Run" fails as a number, leaves the operator at Eq and
                    // is stored as 1, its place in the list. "<Run" is found in neither way and is
                    // refused.
                    if (Comparison::parse(want, c->cmp)) break;
                    if (auto e = std::find(f.enumNames.begin(), f.enumNames.end(), want);
                        e != f.enumNames.end()) {
                        c->cmp.want = double(e - f.enumNames.begin());
                        break;
                    }
                    return refuse(error, "the expected value " + want +
                                             " is neither a finite number nor a name of the field");
                default:
                    return refuse(error, "field " + c->path.field + " holds no value a script can read");
            }
            break;
        }
        case FieldKind::Text:
            c->wantText = ScriptParser::textOf(want);
            break;
        case FieldKind::Active:
        case FieldKind::Interactable:
        case FieldKind::Kinematic:
            if (!readBool(want, c->wantBool, why)) return refuse(error, why);
            break;
        case FieldKind::Fill:
        case FieldKind::Alpha:
        case FieldKind::Speed:
            if (!Comparison::parse(want, c->cmp))
                return refuse(error, "the expected value " + want + " is not a finite number");
            break;
        case FieldKind::Heading:
            // Reads the number directly instead of through Comparison::parse, so "<90" is refused;
            // on a circle, less and greater have no fixed meaning.
            if (!NumberText::finite(want, c->cmp.want))
                return refuse(error, "the heading " + want + " is not a finite number");
            break;
        case FieldKind::Position:
        case FieldKind::Rotation:
            for (int i = 0; i < 3; ++i)
                if (!NumberText::finiteFloat(w[first + i], c->wantVec[i]))
                    return refuse(error,
                                  "the " + w[3] + " takes three finite numbers, found " + w[first + i]);
            break;
    }
    return c;
}

// ------------------------------------------------------------------- count, sound

// Live components of a class: in a loaded scene and not destroyed, active or not.
class CountExpectation : public ScriptCommand {
  public:
    // cls is matched against the exact class name of a component, so a component of a derived
    // class with another name is not counted.
    std::string cls, word;
    Comparison cmp;
    std::string run(Runtime& rt) override {
        int n = 0;
        rt.forEachObject([&](Object& o) {
            // Objects and components carry separate destroyed marks, so both are tested. Several
            // components of the class on one object count one by one.
            if (o.destroyed()) return;
            for (auto& comp : o.components())
                if (!comp->destroyed() && comp->classInfo().name == cls) ++n;
        });
        // The tolerance is 0 because counts are whole; a sign still works, so ">=2" holds for 3.
        return cmp.holds(n, 0) ? "" : "expected " + word + " live " + cls + ", found " + std::to_string(n);
    }
};

// A sound is playing when a live source of that clip plays, is active and has some volume.
class SoundExpectation : public ScriptCommand {
  public:
    std::string clip;
    bool playing = true;
    std::string run(Runtime& rt) override {
        // Counts the sources of the clip apart from whether one is heard, so that run can tell a
        // silent clip from one that no source carries.
        int sources = 0;
        bool audible = false;
        rt.forEachObject([&](Object& o) {
            if (o.destroyed()) return;
            for (auto& comp : o.components()) {
                auto* s = dynamic_cast<AudioSource*>(comp.get());
                if (!s || s->destroyed() || s->clip != clip) continue;
                ++sources;
                // One source that is heard is enough for the clip to count as playing, even when
                // others with the same clip are stopped or muted.
                if (s->isPlaying() && s->isActiveAndEnabled() && s->volume > 0) audible = true;
            }
        });
        // A clip without a source fails even when silence was wanted. Otherwise a misspelt clip
        // name would pass as silent.
        if (sources == 0)
            return "expected sound " + clip + (playing ? " playing" : " silent") + ", found no source of it";
        if (audible == playing) return "";
        return playing ? "expected sound " + clip + " playing, found it silent"
                       : "expected sound " + clip + " silent, found it playing";
    }
};

// A screenshot of this run is not blank (varied), or is not the same picture as another.
class PictureExpectation : public ScriptCommand {
  public:
    std::string file, other;  // other empty: varied
    std::string run(Runtime& rt) override {
        // The pictures are read as three bytes per pixel, so the loops below step by 3, and i + 2
        // < size keeps them inside the buffer even if its length is no multiple of 3.
        std::vector<unsigned char> a, b;
        int aw = 0, ah = 0, bw = 0, bh = 0;
        if (!GameSetup::picture(rt, file, a, aw, ah))
            return "expected picture " + file + ", found no such screenshot";
        if (other.empty()) {
            glm::dvec3 sum(0);
            for (size_t i = 0; i + 2 < a.size(); i += 3) sum += glm::dvec3(a[i], a[i + 1], a[i + 2]);
            // The divisor is at least 1, so an empty picture gives a mean of 0 and later a share
            // of 0, which fails the check, instead of dividing by zero.
            const glm::dvec3 mean = sum / std::max<double>(1.0, static_cast<double>(a.size() / 3));
            size_t far = 0;
            for (size_t i = 0; i + 2 < a.size(); i += 3)
                if (glm::length(glm::dvec3(a[i], a[i + 1], a[i + 2]) - mean) > 40.0) ++far;
            const double share =
                static_cast<double>(far) / std::max<double>(1.0, static_cast<double>(a.size() / 3));
            // More than 2 percent of the pixels must stand out: in a 100 by 100 picture 200 are
            // too few and 201 pass. A few stray pixels on a blank screen are therefore not enough.
            if (share > 0.02) return "";
            return "expected picture " + file + " varied, found " + std::to_string(share * 100.0) +
                   "% of it away from its mean colour";
        }
        if (!GameSetup::picture(rt, other, b, bw, bh))
            return "expected picture " + other + ", found no such screenshot";
        // Different sizes already make the pictures unlike. The return also matters to the loop
        // below, which uses the indices of a to read b.
        if (aw != bw || ah != bh) return "";
        size_t diff = 0;
        for (size_t i = 0; i + 2 < a.size(); i += 3)
            if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60)
                ++diff;
        const double share =
            static_cast<double>(diff) / std::max<double>(1.0, static_cast<double>(a.size() / 3));
        // The share needed is above 3 percent, so small changes between two otherwise equal
        // screens do not make them unlike.
        if (share > 0.03) return "";
        return "expected picture " + file + " unlike " + other + ", found " + std::to_string(share * 100.0) +
               "% of it different";
    }
};

// Picks the check by w[1] and reads the rest of the line for it. The first test guarantees w[1]
// and w[2]; a branch that reads further has to test the word count itself.
Ptr makeExpect(const Words& w, std::string& error) {
    if (w.size() < 3) return refuse(error, "expect needs what to check");
    const std::string& what = w[1];
    // Sets the usage message on a wrong word count, so a branch that gets false returns nullptr
    // directly and must not overwrite error.
    auto exactly = [&](size_t n, const char* usage) {
        if (w.size() == n) return true;
        error = std::string("expected \"") + usage + "\"";
        return false;
    };
    if (what == "scene") {
        if (!exactly(3, "expect scene NAME")) return nullptr;
        auto c = std::make_unique<SceneExpectation>();
        c->name = ScriptParser::textOf(w[2]);
        return c;
    }
    if (what == "timescale") {
        if (!exactly(3, "expect timescale VALUE")) return nullptr;
        auto c = std::make_unique<TimeScaleExpectation>();
        c->word = w[2];
        if (!Comparison::parse(w[2], c->cmp))
            return refuse(error, "the time scale " + w[2] + " is not a finite number");
        return c;
    }
    if (what == "picture") {
        auto c = std::make_unique<PictureExpectation>();
        // The count is tested before w[3] in both forms, since the line may have just three words.
        // Leaving other empty is what tells run to do the varied check.
        if (w.size() == 4 && w[3] == "varied") {
            c->file = ScriptParser::textOf(w[2]);
        } else if (w.size() == 5 && w[3] == "unlike") {
            c->file = ScriptParser::textOf(w[2]);
            c->other = ScriptParser::textOf(w[4]);
        } else {
            return refuse(error,
                          "expected \"expect picture FILE.png varied\" or \"expect picture FILE.png unlike "
                          "OTHER.png\"");
        }
        return c;
    }
    if (what == "absent") {
        if (!exactly(3, "expect absent KEY")) return nullptr;
        auto c = std::make_unique<AbsentExpectation>();
        c->key = ScriptParser::textOf(w[2]);
        return c;
    }
    if (what == "key") {
        if (w.size() != 5 || (w[3] != "int" && w[3] != "float"))
            return refuse(error, "expected \"expect key KEY int|float VALUE\"");
        auto c = std::make_unique<KeyExpectation>();
        c->key = ScriptParser::textOf(w[2]);
        c->isInt = w[3] == "int";
        c->word = w[4];
        // The sign belongs to the value word, so "expect key coins int >=10" has five words and
        // holds for a stored 12.
        if (!Comparison::parse(w[4], c->cmp))
            return refuse(error, "the expected value " + w[4] + " is not a finite number");
        return c;
    }
    if (what == "log" || what == "nolog") {
        auto c = std::make_unique<LogExpectation>();
        c->wanted = what == "log";
        size_t at = 2;
        // With four words the third is a level and the text moves to index 3; with three words the
        // text is at index 2 and lines of every level are searched.
        if (w.size() == 4) {
            c->anyLevel = false;
            // Off is turned away even if parseLevel knows the word, because the message offers
            // just the four levels that a line can be searched by.
            if (!Log::parseLevel(w[2], c->level) || c->level == LogLevel::Off)
                return refuse(error, "the log level is debug, info, warning or error, found " + w[2]);
            at = 3;
        }
        // The size test must come before w[at] is read. The text has to be quoted, so "expect log
        // error" with its text forgotten is refused instead of searching for the word error.
        if (w.size() < 3 || w.size() > 4 || !ScriptParser::isText(w[at]))
            return refuse(error, "expect " + what + " takes an optional level and a quoted text");
        c->text = ScriptParser::textOf(w[at]);
        // An empty text is contained in every line, so the check would say nothing about what was
        // logged.
        if (c->text.empty()) return refuse(error, "the text to look for is empty");
        return c;
    }
    if (what == "field") return makeField(w, error);
    if (what == "count") {
        if (!exactly(4, "expect count Class N")) return nullptr;
        auto c = std::make_unique<CountExpectation>();
        c->cls = w[2];
        c->word = w[3];
        // Without this check a misspelt class would count 0 and "expect count Class 0" would pass
        // for the wrong reason.
        if (!Registry::instance().find(c->cls)) return refuse(error, "unknown class " + c->cls);
        // The sign is split off before the number is tested, so ">=2" is accepted, while "2.5" and
        // ">-1" are refused.
        if (!Comparison::parse(w[3], c->cmp) || c->cmp.want < 0 || c->cmp.want != std::floor(c->cmp.want))
            return refuse(error, "the count " + w[3] + " is not a whole number from 0");
        return c;
    }
    if (what == "sound") {
        if (!exactly(4, "expect sound NAME playing|silent")) return nullptr;
        if (w[3] != "playing" && w[3] != "silent")
            return refuse(error, "expected \"expect sound NAME playing|silent\"");
        auto c = std::make_unique<SoundExpectation>();
        // The clip name is not checked here; run reports a name that no source carries.
        c->clip = ScriptParser::textOf(w[2]);
        c->playing = w[3] == "playing";
        return c;
    }
    return refuse(error, "unknown expectation " + what);
}

}  // namespace

// Adds the single verb of this group. The subject in w[1] is told apart inside makeExpect, so a
// new check needs a branch there and no entry here.
void addExpectScriptVerb(ScriptParser::Table& t) {
    t["expect"] = makeExpect;
}

}  // namespace ll
