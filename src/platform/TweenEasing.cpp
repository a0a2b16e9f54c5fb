/*
 * Turns the fraction of a pass into an eased fraction, and matches curve and loop names to their
 * enum values. evaluate() clamps its input, picks a curve by type and works in double until the
 * final cast. Out and in/out curves come from an "in" function through outOf() and inOut(), except
 * that bounce starts from its out curve and elastic in/out has its own formula. The name tables
 * are indexed by enum value, so their order must follow the enums.
 */
#include "platform/TweenEasing.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace ll {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;

double power(double t, int n) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

// Each family is written as its "in" curve; out and in/out follow from it, so every pair
// mirrors exactly: out(t) = 1 - in(1 - t), inOut is in() squeezed into each half.
double outOf(double (*in)(double), double t) {
    // With inQuad at t = 0.25 this gives 1 - 0.75^2 = 0.4375.
    return 1.0 - in(1.0 - t);
}
double inOut(double (*in)(double), double t) {
    return t < 0.5 ? in(2.0 * t) / 2.0 : 1.0 - in(2.0 - 2.0 * t) / 2.0;
}

double inQuad(double t) {
    return power(t, 2);
}
double inCubic(double t) {
    return power(t, 3);
}
double inQuart(double t) {
    return power(t, 4);
}
double inQuint(double t) {
    return power(t, 5);
}
double inSine(double t) {
    return 1.0 - std::cos(t * kPi / 2.0);
}
// Scaled so the curve really starts at 0 and ends at 1 instead of jumping by 2^-10 at one end.
double inExpo(double t) {
    return (std::exp2(10.0 * t) - 1.0) / 1023.0;
}
double inCirc(double t) {
    // The floor at 0 keeps sqrt from giving NaN should t ever pass 1.
    return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
}
// Four parabolas of the same steepness, each shifted to the middle of its own stretch and lifted
// so that it reaches 1 at the edges. As n is d squared, the first hits 1 at t = 1/2.75. The second
// is 0.5/d from its middle at either edge, which gives 0.25 + 0.75 = 1. Changing one constant
// alone makes the curve jump between stretches.
double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    // At t = 1 this is 0.125/d from the middle: 0.015625 + 0.984375 = 1.
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) {
    return 1.0 - outBounce(1.0 - t);
}
// Dips to about -0.1 near t = 0.42 before it climbs to 1, so a tween first pulls back by a tenth
// of its amount.
double inBack(double t) {
    return (kBack + 1.0) * t * t * t - kBack * t * t;
}
// The in/out back curve overshoots further than the one-sided ones, as is customary.
double inBackStrong(double t) {
    // Dips to about -0.2 near t = 0.48. inOut() halves that, so the finished curve goes about 0.1
    // below 0 and, mirrored, about 0.1 above 1.
    return (kBackInOut + 1.0) * t * t * t - kBackInOut * t * t;
}
double inElastic(double t) {
    // The formula alone gives about -0.0005 at t = 0, so the start is pinned to keep the object
    // from jumping.
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    return -std::exp2(10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (2.0 * kPi / 3.0));
}
double inOutElastic(double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    const double c = 2.0 * kPi / 4.5;
    if (t < 0.5) return -(std::exp2(20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * c)) / 2.0;
    return std::exp2(-20.0 * t + 10.0) * std::sin((20.0 * t - 11.125) * c) / 2.0 + 1.0;
}

// Spring: a damped oscillation about the target (peak about 1.16 near t = 0.27, then settling),
// multiplied by (1 - t) so it lands exactly on the target at the end of the pass.
double spring(double t) {
    return 1.0 - (1.0 - t) * std::exp(-6.0 * t) * std::cos(3.5 * kPi * t);
}

// Punch: a knock out to the full amount (peak 1 at t = 0.141) that wobbles back through a
// smaller opposite swing and settles at the start: (1 - t)^2 sin(3 pi t), scaled to peak at 1.
double punch(double t) {
    constexpr double kPeak = 0.716396854705491;
    return (1.0 - t) * (1.0 - t) * std::sin(3.0 * kPi * t) / kPeak;
}

// The size is fixed by the enum count, so a list that is too short still compiles and leaves null
// pointers at its end, which the string building and comparing below cannot take.
const char* const kEaseNames[kEaseTypeCount] = {
    "easeInQuad",     "easeOutQuad",      "easeInOutQuad",  "easeInCubic", "easeOutCubic",  "easeInOutCubic",
    "easeInQuart",    "easeOutQuart",     "easeInOutQuart", "easeInQuint", "easeOutQuint",  "easeInOutQuint",
    "easeInSine",     "easeOutSine",      "easeInOutSine",  "easeInExpo",  "easeOutExpo",   "easeInOutExpo",
    "easeInCirc",     "easeOutCirc",      "easeInOutCirc",  "linear",      "spring",        "easeInBounce",
    "easeOutBounce",  "easeInOutBounce",  "easeInBack",     "easeOutBack", "easeInOutBack", "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch"};
const char* const kLoopNames[kLoopTypeCount] = {"none", "loop", "pingPong"};

// Ignores case, so "EASEINQUAD" matches "easeInQuad". The sizes are compared first because
// std::equal reads as many characters of b as a has. The casts are needed because tolower is
// undefined for negative char values.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Only the input is held to 0..1. Back, elastic, spring and punch curves can return values outside
// it, so callers must not take the result for a plain fraction.
float TweenEasing::evaluate(EaseType type, float tf) {
    const double t = std::clamp(static_cast<double>(tf), 0.0, 1.0);
    // A value that matches no case keeps this and acts as linear.
    double v = t;
    switch (type) {
        case EaseType::easeInQuad:
            v = inQuad(t);
            break;
        case EaseType::easeOutQuad:
            v = outOf(inQuad, t);
            break;
        case EaseType::easeInOutQuad:
            v = inOut(inQuad, t);
            break;
        case EaseType::easeInCubic:
            v = inCubic(t);
            break;
        case EaseType::easeOutCubic:
            v = outOf(inCubic, t);
            break;
        case EaseType::easeInOutCubic:
            v = inOut(inCubic, t);
            break;
        case EaseType::easeInQuart:
            v = inQuart(t);
            break;
        case EaseType::easeOutQuart:
            v = outOf(inQuart, t);
            break;
        case EaseType::easeInOutQuart:
            v = inOut(inQuart, t);
            break;
        case EaseType::easeInQuint:
            v = inQuint(t);
            break;
        case EaseType::easeOutQuint:
            v = outOf(inQuint, t);
            break;
        case EaseType::easeInOutQuint:
            v = inOut(inQuint, t);
            break;
        case EaseType::easeInSine:
            v = inSine(t);
            break;
        case EaseType::easeOutSine:
            v = outOf(inSine, t);
            break;
        case EaseType::easeInOutSine:
            v = inOut(inSine, t);
            break;
        case EaseType::easeInExpo:
            v = inExpo(t);
            break;
        case EaseType::easeOutExpo:
            v = outOf(inExpo, t);
            break;
        case EaseType::easeInOutExpo:
            v = inOut(inExpo, t);
            break;
        case EaseType::easeInCirc:
            v = inCirc(t);
            break;
        case EaseType::easeOutCirc:
            v = outOf(inCirc, t);
            break;
        case EaseType::easeInOutCirc:
            v = inOut(inCirc, t);
            break;
        case EaseType::linear:
            v = t;
            break;
        case EaseType::spring:
            v = spring(t);
            break;
        case EaseType::easeInBounce:
            v = inBounce(t);
            break;
        case EaseType::easeOutBounce:
            v = outBounce(t);
            break;
        case EaseType::easeInOutBounce:
            v = inOut(inBounce, t);
            break;
        case EaseType::easeInBack:
            v = inBack(t);
            break;
        case EaseType::easeOutBack:
            v = outOf(inBack, t);
            break;
        case EaseType::easeInOutBack:
            v = inOut(inBackStrong, t);
            break;
        case EaseType::easeInElastic:
            v = inElastic(t);
            break;
        case EaseType::easeOutElastic:
            v = outOf(inElastic, t);
            break;
        case EaseType::easeInOutElastic:
            v = inOutElastic(t);
            break;
        case EaseType::punch:
            v = punch(t);
            break;
    }
    return static_cast<float>(v);
}

// An enum value out of range gives an empty string, not null, so the result can always be read as
// text.
const char* TweenEasing::name(EaseType type) {
    const int i = static_cast<int>(type);
    return (i >= 0 && i < kEaseTypeCount) ? kEaseNames[i] : "";
}

// Built on the first call and kept for the rest of the program, so the reference may be held.
const std::vector<std::string>& TweenEasing::easeNames() {
    static const std::vector<std::string> names(std::begin(kEaseNames), std::end(kEaseNames));
    return names;
}

const std::vector<std::string>& TweenEasing::loopNames() {
    static const std::vector<std::string> names(std::begin(kLoopNames), std::end(kLoopNames));
    return names;
}

// When no name matches, out keeps what the caller put there, so a default set beforehand survives.
bool TweenEasing::parseEase(std::string_view text, EaseType& out) {
    for (int i = 0; i < kEaseTypeCount; ++i)
        if (sameText(text, kEaseNames[i])) return out = static_cast<EaseType>(i), true;
    return false;
}

// Follows the same rules as parseEase(): "PINGPONG" gives LoopType::pingPong, and unknown text
// returns false with out unchanged.
bool TweenEasing::parseLoop(std::string_view text, LoopType& out) {
    for (int i = 0; i < kLoopTypeCount; ++i)
        if (sameText(text, kLoopNames[i])) return out = static_cast<LoopType>(i), true;
    return false;
}

}  // namespace ll
