#include "platform/Tween.hpp"

#include <cmath>

#include "platform/TweenEasing.hpp"

namespace ll {

namespace {
// The curve value `into` seconds after the pass itself began (its delay already waited).
float passValue(const Tween& tw, double into, bool backward) {
    double f = tw.time > 0.0f ? into / tw.time : 1.0;
    if (f > 1.0) f = 1.0;
    if (backward) f = 1.0 - f;
    return TweenEasing::evaluate(tw.ease, static_cast<float>(f));
}
}  // namespace

bool Tween::finishedAt(double elapsed) const {
    const double cycle = static_cast<double>(delay) + time;
    // A repeating tween with no time and no delay would repeat endlessly in no time; it runs once.
    if (loop == LoopType::none || cycle <= 0.0) return elapsed >= cycle;
    return false;
}

float Tween::progressAt(double elapsed) const {
    if (elapsed < 0.0) elapsed = 0.0;
    const double cycle = static_cast<double>(delay) + time;
    if (loop == LoopType::none || cycle <= 0.0) {
        if (elapsed < delay) return 0.0f;
        return passValue(*this, elapsed - delay, false);
    }
    const double k = std::floor(elapsed / cycle);
    const double r = elapsed - k * cycle;
    const bool backward = loop == LoopType::pingPong && std::fmod(k, 2.0) != 0.0;
    if (r < delay) {
        // Waiting before a pass: a looping tween is back at its start; a ping-pong tween rests
        // at the end it reached.
        return backward ? TweenEasing::endValue(ease) : 0.0f;
    }
    return passValue(*this, r - delay, backward);
}

float Tween::advance(double dt) {
    if (dt > 0.0) elapsed_ += dt;
    const float now = progressAt(elapsed_);
    const float delta = now - applied_;
    applied_ = now;
    return delta;
}

}  // namespace ll
