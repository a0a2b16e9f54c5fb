// The verbs that act on the game: call, try call, set, net, clock, key, touch, pointer.
#include <glm/glm.hpp>

#include "app/NumberText.hpp"
#include "app/ScriptParser.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace ll {

namespace {

using Words = ScriptParser::Words;
using Ptr = std::unique_ptr<ScriptCommand>;

// Stores the message and returns null in one expression, so a check in the makers below can fail
// with a single return. A maker that succeeds leaves error untouched, so the null pointer is what
// marks a refused line.
Ptr refuse(std::string& error, const std::string& why) {
    error = why;
    return nullptr;
}

// "Class.member" into its two names.
bool splitPath(const std::string& path, std::string& cls, std::string& member) {
    // Only the first dot separates, so "Door.Open" gives "Door" and "Open", while "A.b.c" gives
    // the member "b.c" and is left to the name lookup. A missing dot, a leading dot or nothing
    // after the dot returns false with both outputs unchanged.
    const size_t dot = path.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) return false;
    cls = path.substr(0, dot);
    member = path.substr(dot + 1);
    return true;
}

// Calls an operation on the first live component of its class, or on the class when static.
class CallCommand : public ScriptCommand {
  public:
    std::string cls, op;
    // Borrowed from the registry when the command is made and used again in run, so the registry
    // entry has to outlive the command.
    const OperationInfo* info = nullptr;
    Value arg;
    bool optional = false;  // "try call": nothing when no component is live

    std::string run(Runtime& rt) override {
        if (info->isStatic) {
            info->fn(nullptr, arg);
            return "";
        }
        // The component is looked up at run time, not when the line is read, because it may appear
        // or vanish while the script plays. An empty result means success, so "try call" turns a
        // missing component into a quiet pass.
        Component* comp = rt.findComponent(cls);
        if (!comp) return optional ? "" : "no live " + cls + " to call " + op + " on";
        info->fn(comp, arg);
        return "";
    }

    // words: Class.operation [ARG]
    static Ptr make(const Words& w, size_t at, bool optional, std::string& error) {
        const std::string usage = optional ? "expected \"try call Class.operation [ARG]\""
                                           : "expected \"call Class.operation [ARG]\"";
        // at is the index of the Class.operation word: 1 after "call", 2 after "try call". For
        // "call Door.Open 3" there are 3 words, which is at + 2, so the argument counts as given;
        // 2 words mean no argument, and other counts are refused.
        if (w.size() <= at || w.size() > at + 2) return refuse(error, usage);
        auto c = std::make_unique<CallCommand>();
        c->optional = optional;
        if (!splitPath(w[at], c->cls, c->op)) return refuse(error, usage);
        // Class, operation and argument are settled here, so a misspelt name is refused before run
        // is reached and run can use info without a null check.
        const ClassInfo* ci = Registry::instance().find(c->cls);
        if (!ci) return refuse(error, "unknown class " + c->cls);
        c->info = ci->operation(c->op);
        if (!c->info) return refuse(error, "unknown operation " + w[at]);
        const bool given = w.size() == at + 2;
        if (c->info->arg == ArgKind::None) {
            if (given) return refuse(error, w[at] + " takes no argument, found " + w[at + 1]);
            return c;
        }
        if (!given) return refuse(error, w[at] + " takes " + ScriptParser::kindName(c->info->arg));
        std::string why;
        // The empty list stands where a field would pass its enum names, so an operation's
        // argument gets no names to match against.
        if (!ScriptParser::readValue(c->info->arg, w[at + 1], {}, c->arg, why))
            return refuse(error, w[at] + " takes " + ScriptParser::kindName(c->info->arg) + ": " + why);
        return c;
    }
};

// Writes a stored key.
class SetKeyCommand : public ScriptCommand {
  public:
    std::string key;
    bool isInt = true;
    int intValue = 0;
    float floatValue = 0;
    std::string run(Runtime& rt) override {
        if (isInt)
            rt.prefs().setInt(key, intValue);
        else
            rt.prefs().setFloat(key, floatValue);
        return "";
    }
    // The key, net and clock commands answer true here; the other commands in this file keep the
    // answer of the base class.
    bool setsState() const override { return true; }
};

// Writes a plain field (or static) of the first live component of a class.
class SetFieldCommand : public ScriptCommand {
  public:
    std::string cls, field;
    const FieldInfo* info = nullptr;
    Value value;
    std::string run(Runtime& rt) override {
        // Stays null for a static field, whose setter needs no component.
        Component* comp = nullptr;
        if (!info->isStatic) {
            comp = rt.findComponent(cls);
            if (!comp) return "no live " + cls + " to set " + field + " on";
        }
        // The setter can still turn the value down, and its false becomes the failure message of
        // the script line.
        return info->set(comp, value) ? "" : "the field " + cls + "." + field + " did not take the value";
    }
};

// Serves both forms of "set". "set field Hud.lives 3" writes a field, but "set field int 3" writes
// a key called field, because "int" or "float" in third place has no dot and so cannot be a
// Class.field path.
Ptr makeSet(const Words& w, std::string& error) {
    // set field Class.field VALUE (a key named "field" is written "field" in quotes)
    if (w.size() >= 2 && w[1] == "field" && !(w.size() >= 3 && (w[2] == "int" || w[2] == "float"))) {
        if (w.size() != 4) return refuse(error, "expected \"set field Class.field VALUE\"");
        auto c = std::make_unique<SetFieldCommand>();
        if (!splitPath(w[2], c->cls, c->field)) return refuse(error, "expected Class.field, found " + w[2]);
        const ClassInfo* ci = Registry::instance().find(c->cls);
        if (!ci) return refuse(error, "unknown class " + c->cls);
        c->info = ci->field(c->field);
        if (!c->info) return refuse(error, "unknown field " + w[2]);
        // References and lists have no single value to write, and a field without a setter is
        // refused here because run calls set without testing it.
        if (c->info->isReference || c->info->isList || c->info->kind == ArgKind::None || !c->info->set)
            return refuse(error, w[2] + " is not a plain value a script can set");
        std::string why;
        if (!ScriptParser::readValue(c->info->kind, w[3], c->info->enumNames, c->value, why))
            return refuse(error, w[2] + " holds " + ScriptParser::kindName(c->info->kind) + ": " + why);
        return c;
    }
    if (w.size() != 4 || (w[2] != "int" && w[2] != "float"))
        return refuse(error, "expected \"set KEY int|float VALUE\"");
    auto c = std::make_unique<SetKeyCommand>();
    // Takes the text of the word, so a quoted key and a bare one both work. The emptiness test has
    // to follow, since a pair of quotes with nothing inside is still a word.
    c->key = ScriptParser::textOf(w[1]);
    if (c->key.empty()) return refuse(error, "the key is empty");
    c->isInt = w[2] == "int";
    // The type named in the line picks the reader, so "set coins int 2.5" is refused instead of
    // being rounded into the int.
    if (c->isInt ? !NumberText::whole(w[3], c->intValue) : !NumberText::finiteFloat(w[3], c->floatValue))
        return refuse(error, c->isInt ? w[3] + " is not a whole number from -2147483648 to 2147483647"
                                      : w[3] + " is not a finite number a float can hold");
    return c;
}

class NetCommand : public ScriptCommand {
  public:
    Reachability reach = Reachability::NotReachable;
    std::string run(Runtime& rt) override {
        rt.device().fixReachability(reach);
        return "";
    }
    bool setsState() const override { return true; }
};

Ptr makeNet(const Words& w, std::string& error) {
    auto c = std::make_unique<NetCommand>();
    // The word count is tested in each branch, which guards the read of w[1] and sends "net none
    // extra" to the usage message.
    if (w.size() == 2 && w[1] == "none")
        c->reach = Reachability::NotReachable;
    else if (w.size() == 2 && w[1] == "carrier")
        c->reach = Reachability::CarrierData;
    else if (w.size() == 2 && w[1] == "local")
        c->reach = Reachability::LocalNetwork;
    else
        return refuse(error, "expected \"net none|carrier|local\"");
    return c;
}

class ClockCommand : public ScriptCommand {
  public:
    LocalDate date;
    std::string run(Runtime& rt) override {
        rt.device().fixDate(date);
        return "";
    }
    bool setsState() const override { return true; }
};

Ptr makeClock(const Words& w, std::string& error) {
    auto c = std::make_unique<ClockCommand>();
    // The count comes first so that w[1] is read only when it exists.
    if (w.size() != 2 || !LocalDate::parse(w[1], c->date))
        return refuse(error, "expected \"clock YYYY-MM-DD\"");
    return c;
}

class KeyCommand : public ScriptCommand {
  public:
    std::string key;
    bool down = false;
    std::string run(Runtime& rt) override {
        rt.input().keyEvent(key, down);
        return "";
    }
};

Ptr makeKey(const Words& w, std::string& error) {
    if (w.size() != 3 || (w[1] != "down" && w[1] != "up"))
        return refuse(error, "expected \"key down|up NAME\"");
    auto c = std::make_unique<KeyCommand>();
    c->down = w[1] == "down";
    // The name is not checked here; run hands it to the input service as written.
    c->key = ScriptParser::textOf(w[2]);
    return c;
}

// The caller must have made sure that words at and at + 1 exist. When y cannot be read, x may
// already be written, which does no harm because the callers then drop the command.
bool readPoint(const Words& w, size_t at, glm::vec2& p) {
    return NumberText::finiteFloat(w[at], p.x) && NumberText::finiteFloat(w[at + 1], p.y);
}

// A finger on the screen; several fingers act at once, as on a phone.
class TouchCommand : public ScriptCommand {
  public:
    // One command carries one phase of one finger, so a tap takes a begin line and an end line
    // with the same finger number.
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 pos{0.0f};
    int finger = 0;
    std::string run(Runtime& rt) override {
        rt.input().touchEvent(finger, phase, pos);
        return "";
    }
};

// Finger numbers run from 0 to one less than this; the check and its message in makeTouch both
// follow from it.
constexpr int kFingers = 10;

Ptr makeTouch(const Words& w, std::string& error) {
    const std::string usage = "expected \"touch begin|move|end X Y [FINGER]\"";
    if (w.size() < 4 || w.size() > 5) return refuse(error, usage);
    auto c = std::make_unique<TouchCommand>();
    if (w[1] == "begin")
        c->phase = TouchPhase::Began;
    else if (w[1] == "move")
        c->phase = TouchPhase::Moved;
    else if (w[1] == "end")
        c->phase = TouchPhase::Ended;
    else
        return refuse(error, usage);
    if (!readPoint(w, 2, c->pos)) return refuse(error, "the touch position is not two finite numbers");
    // A fifth word is optional and finger 0 stands in for it. The number is read before its range
    // is tested, so "touch begin 10 20 9" passes and a last word of 10 is refused.
    if (w.size() == 5 && (!NumberText::whole(w[4], c->finger) || c->finger < 0 || c->finger >= kFingers))
        return refuse(error,
                      "the finger is a number from 0 to " + std::to_string(kFingers - 1) + ", found " + w[4]);
    return c;
}

class PointerCommand : public ScriptCommand {
  public:
    enum class Act { Down, Up, Move } act = Act::Move;
    glm::vec2 pos{0.0f};
    std::string run(Runtime& rt) override {
        // A move sends just the position. Down and up share one call for button 0, told apart by
        // the flag, and bring their own position along.
        if (act == Act::Move)
            rt.input().pointerMove(pos);
        else
            rt.input().pointerButton(0, act == Act::Down, pos);
        return "";
    }
};

Ptr makePointer(const Words& w, std::string& error) {
    const std::string usage = "expected \"pointer down|up|move X Y\"";
    if (w.size() != 4) return refuse(error, usage);
    auto c = std::make_unique<PointerCommand>();
    if (w[1] == "down")
        c->act = PointerCommand::Act::Down;
    else if (w[1] == "up")
        c->act = PointerCommand::Act::Up;
    else if (w[1] == "move")
        c->act = PointerCommand::Act::Move;
    else
        return refuse(error, usage);
    if (!readPoint(w, 2, c->pos)) return refuse(error, "the pointer position is not two finite numbers");
    return c;
}

}  // namespace

// Ties each verb to the maker that turns its words into a command. The words still include the
// verb itself as w[0], which is why the makers start reading at w[1].
void addBasicScriptVerbs(ScriptParser::Table& t) {
    t["call"] = [](const Words& w, std::string& e) { return CallCommand::make(w, 1, false, e); };
    t["try"] = [](const Words& w, std::string& e) -> Ptr {
        // Only "call" may follow "try". The size test protects the read of w[1] when the line is
        // just "try".
        if (w.size() < 2 || w[1] != "call") return refuse(e, "expected \"try call Class.operation [ARG]\"");
        return CallCommand::make(w, 2, true, e);
    };
    t["set"] = makeSet;
    t["net"] = makeNet;
    t["clock"] = makeClock;
    t["key"] = makeKey;
    t["touch"] = makeTouch;
    t["pointer"] = makePointer;
}

}  // namespace ll
