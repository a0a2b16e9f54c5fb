/*
 * Turns an option table into a tween and hands it to the target's runner, which does the moving.
 * RotateBy and MoveBy differ only in the kind they pass to start, which reads the whole table,
 * warns about what it can't use and then decides. The target is not changed before that decision,
 * so a refused call leaves its running tweens as they were.
 */
#include "platform/Tweener.hpp"

#include <cmath>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "platform/Tween.hpp"
#include "platform/TweenEasing.hpp"
#include "platform/TweenRunner.hpp"

namespace ll {

namespace {

// False for NaN and infinity as well as for non-numbers. out may already be overwritten by then,
// so use it only on true.
bool finiteNumber(const Value& v, double& out) {
    if (!isNumber(v)) return false;
    out = toNumber(v);
    return std::isfinite(out);
}

// A whole number in [0, count) or a name; anything else is refused.
template <class E, class Parse>
bool enumValue(const Value& v, int count, Parse parse, E& out) {
    if (auto* s = std::get_if<std::string>(&v)) return parse(*s, out);
    double d = 0;
    // A number must be whole and in range before the cast: for ease types 21 passes as linear,
    // while 2.5, -1 and 33 are refused.
    if (!finiteNumber(v, d) || d != std::floor(d) || d < 0 || d >= count) return false;
    out = static_cast<E>(static_cast<int>(d));
    return true;
}

}  // namespace

bool Tweener::RotateBy(Object& target, const TweenOptions& options) {
    return start(target, options, true);
}

bool Tweener::MoveBy(Object& target, const TweenOptions& options) {
    return start(target, options, false);
}

// An object without a runner has no tweens to end, and none is created for it here.
void Tweener::Stop(Object& target) {
    if (auto* runner = target.getComponent<TweenRunner>()) runner->Stop();
}

bool Tweener::start(Object& target, const TweenOptions& options, bool rotate) {
    if (target.destroyed()) return false;
    Log& log = target.runtime().log();
    const std::string what =
        std::string("Tweener.") + (rotate ? "RotateBy" : "MoveBy") + " on \"" + target.name + "\"";

    Tween tw;
    tw.kind = rotate ? Tween::Kind::RotateBy : Tween::Kind::MoveBy;
    bool haveAxis = false, refused = false;
    std::vector<std::string> unknown;
    for (const auto& e : options.entries()) {
        const std::string k = TweenOptions::lower(e.key);
        double d = 0;
        if (k == "x" || k == "y" || k == "z") {
            if (!finiteNumber(e.value, d)) {
                log.warning(what + ": the amount of \"" + k + "\" is not a number; not started");
                refused = true;
                continue;
            }
            // The letters are consecutive, so 'z' - 'x' gives index 2.
            tw.amount[k[0] - 'x'] = static_cast<float>(d);
            haveAxis = true;
        } else if (k == "time" || k == "delay") {
            if (!finiteNumber(e.value, d) || d < 0) {
                log.warning(what + ": \"" + k + "\" must be a number of seconds, 0 or more, not " +
                            toText(e.value) + "; not started");
                refused = true;
                continue;
            }
            (k == "time" ? tw.time : tw.delay) = static_cast<float>(d);
        } else if (k == "easetype") {
            // A wrong curve is not worth stopping the obstacle for: keep the default.
            if (!enumValue(e.value, kEaseTypeCount, TweenEasing::parseEase, tw.ease))
                log.warning(what + ": unknown ease type " + toText(e.value) + "; using linear");
        } else if (k == "looptype") {
            if (!enumValue(e.value, kLoopTypeCount, TweenEasing::parseLoop, tw.loop))
                log.warning(what + ": unknown loop type " + toText(e.value) + "; using none");
        } else {
            unknown.push_back(e.key);
        }
    }
    // Skipped after a refused value, whose own warning already gave the reason. With "w" as the
    // only key, the line ends in (got "w"); not started.
    if (!haveAxis && !refused) {
        // An axis key such as "w" is both unknown and the reason: say it once.
        std::string line = what + ": no axis \"x\", \"y\" or \"z\"";
        for (size_t i = 0; i < unknown.size(); ++i) line += (i ? ", \"" : " (got \"") + unknown[i] + "\"";
        log.warning(line + (unknown.empty() ? "" : ")") + "; not started");
        return false;
    }
    for (const auto& k : unknown) log.warning(what + ": unknown option \"" + k + "\" ignored");
    if (refused) return false;
    // Warns only: the tween is still added below.
    if (tw.loop != LoopType::none && tw.time + tw.delay <= 0.0f)
        log.warning(what + ": a repeating tween needs a time or a delay; it runs once");

    auto* runner = target.getComponent<TweenRunner>();
    if (!runner) runner = &target.addComponent<TweenRunner>();
    // Tweens already on the runner stay, so a second call adds its motion to theirs.
    runner->add(tw);
    return true;
}

}  // namespace ll

LL_REFLECT(Tweener) {}
