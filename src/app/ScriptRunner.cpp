#include "app/ScriptRunner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Device.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Text3D.hpp"

namespace ll {

namespace {

struct Extra {
    ScriptRunner::Handler run;
    ScriptRunner::Checker check;
};
std::map<std::string, Extra>& extras() {
    static std::map<std::string, Extra> m;
    return m;
}

bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// "VALUE" may start with <, <=, > or >= to compare instead of matching.
struct Comparison {
    std::string op = "==";
    std::string rest;
    static Comparison parse(const std::string& s) {
        Comparison c;
        for (const char* op : {"<=", ">=", "<", ">"}) {
            if (s.rfind(op, 0) == 0) {
                c.op = op;
                c.rest = s.substr(std::string(op).size());
                return c;
            }
        }
        c.rest = s;
        return c;
    }
    bool numeric(double& v) const { return toDouble(rest, v); }
    bool holds(double found, double want, double tol) const {
        if (op == "<") return found < want;
        if (op == "<=") return found <= want + tol;
        if (op == ">") return found > want;
        if (op == ">=") return found >= want - tol;
        return std::abs(found - want) <= tol;
    }
};

std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::vector<std::string> tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            size_t j = line.find('"', i + 1);
            if (j == std::string::npos) {
                error = "a quoted text is not closed";
                return {};
            }
            out.push_back("\"" + line.substr(i + 1, j - i - 1));  // leading quote marks a text
            i = j + 1;
        } else {
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

bool isText(const std::string& w) { return !w.empty() && w[0] == '"'; }
std::string textOf(const std::string& w) { return isText(w) ? w.substr(1) : w; }

Value argValue(const std::string& w) {
    if (isText(w)) return textOf(w);
    if (w == "true") return true;
    if (w == "false") return false;
    if (w.find_first_of(".eE") == std::string::npos) {
        char* end = nullptr;
        long v = std::strtol(w.c_str(), &end, 10);
        if (end && *end == '\0') return static_cast<int>(v);
    }
    double d;
    if (toDouble(w, d)) return static_cast<float>(d);
    return w;
}

// "Class.field" or "Class.field.3"
struct FieldPath {
    std::string cls, field;
    int index = -1;
    static bool parse(const std::string& s, FieldPath& out) {
        size_t dot = s.find('.');
        if (dot == std::string::npos || dot == 0) return false;
        out.cls = s.substr(0, dot);
        std::string rest = s.substr(dot + 1);
        size_t dot2 = rest.find('.');
        if (dot2 != std::string::npos) {
            out.index = std::atoi(rest.c_str() + dot2 + 1);
            rest = rest.substr(0, dot2);
        }
        out.field = rest;
        return !out.field.empty();
    }
};

float angleDiff(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::abs(d);
}

const std::vector<std::string> kRefKinds = {"text",     "active",  "fill",      "alpha", "interactable",
                                            "position", "heading", "kinematic", "speed"};

}  // namespace

void ScriptRunner::addCommand(const std::string& verb, Handler run, Checker check) {
    extras()[verb] = {std::move(run), std::move(check)};
}

bool ScriptRunner::load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!loadText(ss.str(), error)) {
        error = file + ":" + error;
        return false;
    }
    return true;
}

bool ScriptRunner::loadText(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string tokErr;
        auto words = tokenize(line, tokErr);
        auto bad = [&](const std::string& why) {
            error = std::to_string(n) + ": " + why + ": " + line;
            return false;
        };
        if (!tokErr.empty()) return bad(tokErr);
        if (words.empty()) continue;
        double t;
        if (words.size() < 3 || words[0] != "at" || !toDouble(words[1], t) || t < 0)
            return bad("expected \"at T command\"");
        Command c{n, t, {words.begin() + 2, words.end()}};
        if (std::string why = check(c); !why.empty()) return bad(why);
        commands_.push_back(std::move(c));
    }
    std::stable_sort(commands_.begin(), commands_.end(), [](auto& a, auto& b) { return a.at < b.at; });
    done_.assign(commands_.size(), false);
    return true;
}

std::string ScriptRunner::check(const Command& c) const {
    const auto& w = c.words;
    const std::string& verb = w[0];
    auto need = [&](size_t n) { return w.size() >= n; };
    auto checkClassOp = [&](const std::string& path) -> std::string {
        size_t dot = path.find('.');
        if (dot == std::string::npos) return "expected Class.operation";
        const ClassInfo* ci = Registry::instance().find(path.substr(0, dot));
        if (!ci) return "unknown class " + path.substr(0, dot);
        if (!ci->operation(path.substr(dot + 1))) return "unknown operation " + path;
        return "";
    };
    if (verb == "call") return need(2) ? checkClassOp(w[1]) : "call needs Class.operation";
    if (verb == "try") {
        if (!need(3) || w[1] != "call") return "expected \"try call Class.operation\"";
        return checkClassOp(w[2]);
    }
    if (verb == "set") {
        if (!need(4) || (w[2] != "int" && w[2] != "float")) return "expected \"set KEY int|float VALUE\"";
        double v;
        return toDouble(w[3], v) ? "" : "the value is not a number";
    }
    if (verb == "net") {
        if (!need(2) || (w[1] != "none" && w[1] != "carrier" && w[1] != "local")) return "net takes none, carrier or local";
        return "";
    }
    if (verb == "clock") {
        LocalDate d;
        return need(2) && LocalDate::parse(w[1], d) ? "" : "clock takes a date YYYY-MM-DD";
    }
    if (verb == "key") {
        return need(3) && (w[1] == "down" || w[1] == "up") ? "" : "expected \"key down|up NAME\"";
    }
    if (verb == "touch" || verb == "pointer") {
        double x, y;
        bool phase = verb == "touch" ? (w.size() > 1 && (w[1] == "begin" || w[1] == "move" || w[1] == "end"))
                                     : (w.size() > 1 && (w[1] == "down" || w[1] == "up" || w[1] == "move"));
        if (!phase || !need(4) || !toDouble(w[2], x) || !toDouble(w[3], y)) return "expected \"" + verb + " PHASE X Y\"";
        return "";
    }
    if (verb == "expect") {
        if (!need(3)) return "expect needs what to check";
        const std::string& what = w[1];
        if (what == "scene" || what == "timescale" || what == "absent") return "";
        if (what == "log" || what == "nolog") return isText(w[2]) ? "" : "expect log takes a quoted text";
        if (what == "key") {
            if (!need(5) || (w[3] != "int" && w[3] != "float")) return "expected \"expect key KEY int|float VALUE\"";
            return "";
        }
        if (what == "field") {
            FieldPath p;
            if (!FieldPath::parse(w[2], p)) return "expected Class.field";
            const ClassInfo* ci = Registry::instance().find(p.cls);
            if (!ci) return "unknown class " + p.cls;
            const FieldInfo* f = ci->field(p.field);
            if (!f) return "unknown field " + p.cls + "." + p.field;
            if (!need(5)) return "expected \"expect field Class.field KIND VALUE\"";
            const std::string& kind = w[3];
            bool ref = std::find(kRefKinds.begin(), kRefKinds.end(), kind) != kRefKinds.end();
            if (kind != "value" && !ref) return "unknown kind " + kind;
            if (kind == "value" && f->isReference) return "field " + p.field + " names an object; check a kind such as active";
            if (ref && !f->isReference) return "field " + p.field + " holds a value; use the kind value";
            if (kind == "position" && !need(7)) return "position takes x y z [tol]";
            return "";
        }
        return "unknown expectation " + what;
    }
    auto it = extras().find(verb);
    if (it == extras().end()) {
        if (verb == "move" || verb == "ad" || verb == "screenshot")
            return "the command " + verb + " is not available in this build";
        return "unknown command " + verb;
    }
    return it->second.check ? it->second.check(c) : "";
}

void ScriptRunner::fail(const Command& c, const std::string& what) {
    ++failures_;
    std::string m = "line " + std::to_string(c.line) + ": " + what;
    messages_.push_back(m);
    std::fprintf(stderr, "FAIL %s\n", m.c_str());
}

void ScriptRunner::runInitial(Runtime& rt) {
    for (size_t i = 0; i < commands_.size() && commands_[i].at == 0; ++i) {
        const auto& v = commands_[i].words[0];
        if (v == "set" || v == "net" || v == "clock") {
            run(rt, commands_[i]);
            done_[i] = true;
        }
    }
}

bool ScriptRunner::runDue(Runtime& rt, double unscaledTime) {
    while (next_ < commands_.size() && commands_[next_].at <= unscaledTime + 1e-9) {
        if (!done_[next_]) run(rt, commands_[next_]);
        done_[next_] = true;
        ++next_;
    }
    return next_ < commands_.size();
}

void ScriptRunner::run(Runtime& rt, const Command& c) {
    const auto& w = c.words;
    const std::string& verb = w[0];
    if (verb == "call" || verb == "try") {
        const bool optional = verb == "try";
        const std::string& path = optional ? w[2] : w[1];
        const std::string argWord = w.size() > (optional ? 3u : 2u) ? w[optional ? 3 : 2] : "";
        size_t dot = path.find('.');
        std::string cls = path.substr(0, dot), op = path.substr(dot + 1);
        const ClassInfo* ci = Registry::instance().find(cls);
        const OperationInfo* info = ci->operation(op);
        Value arg = argWord.empty() ? Value{} : argValue(argWord);
        if (info->isStatic) {
            info->fn(nullptr, arg);
            return;
        }
        Component* comp = rt.findComponent(cls);
        if (!comp) {
            if (!optional) fail(c, "no live " + cls + " to call " + op + " on");
            return;
        }
        info->fn(comp, arg);
        return;
    }
    if (verb == "set") {
        double v = std::strtod(w[3].c_str(), nullptr);
        if (w[2] == "int") rt.prefs().setInt(textOf(w[1]), static_cast<int>(v));
        else rt.prefs().setFloat(textOf(w[1]), static_cast<float>(v));
        return;
    }
    if (verb == "net") {
        rt.device().fixReachability(w[1] == "none"      ? Reachability::NotReachable
                                    : w[1] == "carrier" ? Reachability::CarrierData
                                                        : Reachability::LocalNetwork);
        return;
    }
    if (verb == "clock") {
        LocalDate d;
        LocalDate::parse(w[1], d);
        rt.device().fixDate(d);
        return;
    }
    if (verb == "key") {
        rt.input().keyEvent(w[2], w[1] == "down");
        return;
    }
    if (verb == "touch" || verb == "pointer") {
        glm::vec2 p{std::strtof(w[2].c_str(), nullptr), std::strtof(w[3].c_str(), nullptr)};
        if (verb == "touch") {
            rt.input().touchEvent(0, w[1] == "begin" ? TouchPhase::Began : w[1] == "move" ? TouchPhase::Moved : TouchPhase::Ended, p);
        } else if (w[1] == "move") {
            rt.input().pointerMove(p);
        } else {
            rt.input().pointerButton(0, w[1] == "down", p);
        }
        return;
    }
    if (verb == "expect") {
        const std::string& what = w[1];
        if (what == "scene") {
            if (rt.sceneName() != textOf(w[2])) fail(c, "expected scene " + textOf(w[2]) + ", found " + rt.sceneName());
            return;
        }
        if (what == "timescale") {
            Comparison cmp = Comparison::parse(w[2]);
            double want;
            if (!cmp.numeric(want) || !cmp.holds(rt.timeScale(), want, 1e-4))
                fail(c, "expected time scale " + w[2] + ", found " + fmt(rt.timeScale()));
            return;
        }
        if (what == "absent") {
            if (rt.prefs().hasKey(textOf(w[2]))) fail(c, "expected no key " + textOf(w[2]) + ", found one");
            return;
        }
        if (what == "log" || what == "nolog") {
            bool has = rt.log().contains(textOf(w[2]));
            if (what == "log" && !has) fail(c, "expected a log line containing \"" + textOf(w[2]) + "\", found none");
            if (what == "nolog" && has) fail(c, "expected no log line containing \"" + textOf(w[2]) + "\", found one");
            return;
        }
        if (what == "key") {
            const std::string key = textOf(w[2]);
            Comparison cmp = Comparison::parse(w[4]);
            double want;
            if (!cmp.numeric(want)) return fail(c, "the expected value is not a number");
            if (!rt.prefs().hasKey(key)) return fail(c, "expected key " + key + " " + w[4] + ", found it absent");
            const bool isInt = w[3] == "int";
            if (rt.prefs().isInt(key) != isInt)
                return fail(c, "expected key " + key + " to be " + w[3] + ", found the other type");
            double found = isInt ? rt.prefs().getInt(key, 0) : rt.prefs().getFloat(key, 0);
            if (!cmp.holds(found, want, isInt ? 0 : 1e-4))
                fail(c, "expected key " + key + " " + w[4] + ", found " + fmt(found));
            return;
        }
        if (what == "field") {
            FieldPath p;
            FieldPath::parse(w[2], p);
            const ClassInfo* ci = Registry::instance().find(p.cls);
            const FieldInfo* f = ci->field(p.field);
            Component* comp = nullptr;
            if (!f->isStatic) {
                comp = rt.findComponent(p.cls);
                if (!comp) return fail(c, "no live " + p.cls + " for field " + p.field);
            }
            const std::string& kind = w[3];
            const std::string& wantWord = w[4];
            if (kind == "value") {
                Value v = p.index >= 0 && f->listGet ? f->listGet(comp, p.index) : f->get(comp);
                std::string want = textOf(wantWord);
                if (auto* s = std::get_if<std::string>(&v)) {
                    if (*s != want) fail(c, "expected " + w[2] + " \"" + want + "\", found \"" + *s + "\"");
                    return;
                }
                if (auto* b = std::get_if<bool>(&v)) {
                    if ((want == "true") != *b || (want != "true" && want != "false"))
                        fail(c, "expected " + w[2] + " " + want + ", found " + (*b ? "true" : "false"));
                    return;
                }
                double found = toNumber(v);
                Comparison cmp = Comparison::parse(want);
                double wantNum;
                if (!cmp.numeric(wantNum)) {
                    auto it = std::find(f->enumNames.begin(), f->enumNames.end(), cmp.rest);
                    if (it == f->enumNames.end()) return fail(c, "expected value " + want + " is neither a number nor a name");
                    wantNum = double(it - f->enumNames.begin());
                }
                double tol = w.size() > 5 ? std::strtod(w[5].c_str(), nullptr) : 1e-4;
                if (!cmp.holds(found, wantNum, tol)) {
                    std::string shown = fmt(found);
                    if (size_t(found) < f->enumNames.size() && found >= 0) shown += " (" + f->enumNames[size_t(found)] + ")";
                    fail(c, "expected " + w[2] + " " + want + ", found " + shown);
                }
                return;
            }
            FieldRef ref = f->ref(comp, p.index);
            if (!ref.object) return fail(c, "expected " + w[2] + " to name an object, found none");
            Object& o = *ref.object;
            auto number = [&](double found, double tolDefault) {
                Comparison cmp = Comparison::parse(wantWord);
                double want;
                if (!cmp.numeric(want)) return fail(c, "the expected value is not a number");
                double tol = w.size() > 5 ? std::strtod(w[5].c_str(), nullptr) : tolDefault;
                if (!cmp.holds(found, want, tol)) fail(c, "expected " + w[2] + " " + kind + " " + wantWord + ", found " + fmt(found));
            };
            auto boolean = [&](bool found) {
                if ((wantWord == "true") != found)
                    fail(c, "expected " + w[2] + " " + kind + " " + wantWord + ", found " + (found ? "true" : "false"));
            };
            if (kind == "active") return boolean(o.activeSelf());
            if (kind == "text") {
                std::string found;
                if (auto* t = o.getComponent<Text>()) found = t->text;
                else if (auto* t3 = o.getComponent<Text3D>()) found = t3->text;
                else return fail(c, "expected " + w[2] + " to carry a text, found none");
                if (found != textOf(wantWord)) fail(c, "expected " + w[2] + " text \"" + textOf(wantWord) + "\", found \"" + found + "\"");
                return;
            }
            if (kind == "fill" || kind == "alpha") {
                auto* img = o.getComponent<Image>();
                if (!img) return fail(c, "expected " + w[2] + " to be an image, found none");
                return number(kind == "fill" ? img->fillAmount : img->color.a, 1e-4);
            }
            if (kind == "interactable") {
                auto* b = o.getComponent<Button>();
                if (!b) return fail(c, "expected " + w[2] + " to be a button, found none");
                return boolean(b->interactable);
            }
            if (kind == "position") {
                glm::vec3 want{std::strtof(w[4].c_str(), nullptr), std::strtof(w[5].c_str(), nullptr),
                               std::strtof(w[6].c_str(), nullptr)};
                float tol = w.size() > 7 ? std::strtof(w[7].c_str(), nullptr) : 0.01f;
                glm::vec3 found = o.position();
                if (glm::length(found - want) > tol)
                    fail(c, "expected " + w[2] + " at " + fmt(want.x) + " " + fmt(want.y) + " " + fmt(want.z) + ", found " +
                                fmt(found.x) + " " + fmt(found.y) + " " + fmt(found.z));
                return;
            }
            if (kind == "heading") {
                double want = std::strtod(wantWord.c_str(), nullptr);
                double tol = w.size() > 5 ? std::strtod(w[5].c_str(), nullptr) : 0.5;
                float found = o.heading();
                if (angleDiff(found, float(want)) > tol) fail(c, "expected " + w[2] + " heading " + wantWord + ", found " + fmt(found));
                return;
            }
            // kinematic, speed: answered by the physics layer
            const Registry::Probe* probe = Registry::instance().probe(kind);
            Value v;
            if (!probe || !(*probe)(ref, v)) return fail(c, "expected " + w[2] + " to have a rigid body, found none");
            if (kind == "kinematic") return boolean(std::get_if<bool>(&v) && std::get<bool>(v));
            return number(toNumber(v), 0.05);
        }
        return;
    }
    auto it = extras().find(verb);
    if (it != extras().end()) {
        if (std::string err = it->second.run(rt, c); !err.empty()) fail(c, err);
    }
}

}  // namespace ll
