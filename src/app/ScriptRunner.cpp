/*
 * Loads a script into a list ordered by time and plays it against the clock of the run. runInitial
 * first runs the state-setting commands at time 0 and marks them done; runDue then walks the list
 * forward and skips what is marked. A command that fails is counted and its message kept, and the
 * script goes on.
 */
#include "app/ScriptRunner.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Text3D.hpp"
namespace ll {

bool ScriptRunner::load(const std::string& file, std::string& error, double lastTime) {
    std::error_code ec;
    // The error_code form does not throw; a path that does not exist gives false here and is
    // reported by the open below.
    if (std::filesystem::is_directory(file, ec)) {
        error = file + ": is a folder, not a script";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    // An empty file passes this test, since only ss is marked as failed when nothing is copied,
    // and it loads as a script of no commands.
    if (!in || in.bad()) {
        error = file + ": cannot be read";
        return false;
    }
    if (!loadText(ss.str(), error, lastTime)) {
        error = file + ":" + error;
        return false;
    }
    return true;
}

bool ScriptRunner::loadText(const std::string& text, std::string& error, double lastTime) {
    ScriptParser::Parsed p = ScriptParser::parse(text, lastTime);
    if (!p.error.empty()) {
        error = p.error;
        return false;
    }
    // Reached only after a clean parse, so a script that cannot be read leaves the earlier one in
    // place.
    commands_ = std::move(p.commands);
    // The stable sort keeps file order among commands with the same time.
    std::stable_sort(commands_.begin(), commands_.end(), [](auto& a, auto& b) { return a->at < b->at; });
    done_.assign(commands_.size(), false);
    next_ = 0;
    return true;
}

void ScriptRunner::run(Runtime& rt, ScriptCommand& c) {
    std::string what = c.run(rt);
    if (what.empty()) return;
    ++failures_;
    std::string m = "line " + std::to_string(c.line) + ": " + what;
    std::fprintf(stderr, "FAIL %s\n", m.c_str());
    messages_.push_back(std::move(m));
}

// Sorting puts the commands at 0 first, so the loop can stop at the first later one. next_ stays
// put, which leaves the commands passed over here to runDue.
void ScriptRunner::runInitial(Runtime& rt) {
    for (size_t i = 0; i < commands_.size() && commands_[i]->at == 0; ++i) {
        if (!commands_[i]->setsState()) continue;
        run(rt, *commands_[i]);
        done_[i] = true;
    }
}

bool ScriptRunner::runDue(Runtime& rt, double unscaledTime) {
    // The small margin covers rounding in summed frame times: ten steps of 0.1 add up to
    // 0.9999999999999999, and a command at 1 still runs then.
    while (next_ < commands_.size() && commands_[next_]->at <= unscaledTime + 1e-9) {
        if (!done_[next_]) run(rt, *commands_[next_]);
        done_[next_] = true;
        ++next_;
    }
    return next_ < commands_.size();
}

}  // namespace ll
