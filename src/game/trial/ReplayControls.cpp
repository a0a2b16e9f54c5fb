/*
 * Gives a pressed control a name that can be stored in a replay, and finds the control again from
 * that name. pathOf climbs from an object to its root while find descends from the world's roots;
 * both number same-named siblings by one rule, so a change to one must be matched in the other.
 * The other two functions build a level's file path and hash the content a run depends on.
 */
#include "game/trial/ReplayControls.hpp"

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {

// The first of a name stays bare: three siblings called Wheel give Wheel, Wheel#1 and Wheel#2, so
// adding or reordering such siblings changes their paths.
std::string step(const Object& o, const std::vector<std::unique_ptr<Object>>* siblings) {
    int same = 0;
    if (siblings)
        for (const auto& s : *siblings) {
            if (s.get() == &o) break;
            if (s->name == o.name) ++same;
        }
    return same ? o.name + "#" + std::to_string(same) : o.name;
}

// Reverses step: Wheel#2 passes over two siblings called Wheel and returns the third. The count
// drops only on a name match, since && stops before skip-- otherwise.
const Object* childNamed(const std::vector<std::unique_ptr<Object>>& list, const std::string& part) {
    std::string name = part;
    int skip = 0;
    if (size_t hash = part.rfind('#'); hash != std::string::npos) {
        name = part.substr(0, hash);
        skip = std::atoi(part.c_str() + hash + 1);
    }
    for (const auto& o : list)
        if (o->name == name && skip-- == 0) return o.get();
    return nullptr;
}

}  // namespace

std::string ReplayControls::pathOf(const Object& o) {
    std::string path;
    for (const Object* at = &o; at; at = at->parent()) {
        const auto* siblings = at->parent() ? &at->parent()->children() : nullptr;
        std::string part = siblings ? step(*at, siblings) : at->name;
        path = path.empty() ? part : part + "/" + path;
    }
    return path;
}

Component* ReplayControls::find(Runtime& rt, const Replay::Control& c) {
    std::vector<std::string> parts;
    std::stringstream ss(c.path);
    for (std::string p; std::getline(ss, p, '/');) parts.push_back(p);
    if (parts.empty()) return nullptr;
    // Top-level objects: the first of that name that is in the world.
    const Object* at = nullptr;
    std::string top = parts[0];
    int skip = 0;
    if (size_t hash = top.rfind('#'); hash != std::string::npos) {
        skip = std::atoi(top.c_str() + hash + 1);
        top = top.substr(0, hash);
    }
    for (const auto& r : rt.roots())
        if (r->inWorld() && r->name == top && skip-- == 0) {
            at = r.get();
            break;
        }
    for (size_t i = 1; at && i < parts.size(); ++i) at = childNamed(at->children(), parts[i]);
    if (!at) return nullptr;
    for (const auto& comp : at->components())
        if (comp->className() == c.className && !comp->destroyed()) return comp.get();
    return nullptr;
}

std::string ReplayControls::levelFile(const std::string& mode, int level) {
    if (mode == "free") return "levels/free.json";
    return "levels/" + mode + "/" + (level < 10 ? "0" : "") + std::to_string(level) + ".json";
}

uint64_t ReplayControls::contentChecksum(const std::filesystem::path& contentDir,
                                         const std::string& trackChecksum) {
    std::ifstream in(contentDir / "vehicles.json", std::ios::binary);
    std::stringstream s;
    s << trackChecksum << '\n' << in.rdbuf();
    uint64_t h = 1469598103934665603ull;
    // The cast stops bytes above 127 from sign-extending, so the hash does not depend on whether
    // char is signed.
    for (char ch : s.str()) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return h;
}

}  // namespace ll
