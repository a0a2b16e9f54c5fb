/*
 * Turns a piece's JSON into geometry in the piece's own axes, entered at the origin along +z, and
 * then into level axes through its yaw. For curves, spirals and slopes it samples a line from
 * shared easing functions: one for height, its derivative for the pitch of the road, one for the
 * lean. The exit is worked out in closed form instead of from the samples, so a change to the
 * shape of a sampled line must be repeated there or the next piece no longer meets it. Nothing is
 * kept between calls.
 */
#include "game/gameplay/TrackPath.hpp"

#include <algorithm>
#include <cmath>

#include "engine/mesh/MeshBuilder.hpp"

namespace ll {

using nlohmann::json;

namespace {

// A missing key gives the default, but a key that is present with a non-number throws.
float num(const json& j, const char* key, float def) {
    return j.contains(key) ? j[key].get<float>() : def;
}
glm::vec3 v3(const json& j, const char* key, glm::vec3 def) {
    if (!j.contains(key)) return def;
    return {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
}
// Anything but exactly "left", a missing key included, turns right.
bool leftTurn(const json& p) {
    return p.contains("turn") && p["turn"] == "left";
}
// Share of a curve's length its bank and climb fade over.
float fadeOf(float angleDeg) {
    // The cap of a quarter keeps at least half the length at a steady grade: 90 degrees would give
    // 45 / 90 = 0.5 and gets 0.25, while 360 gives 0.125.
    return std::min(TrackPath::kFadeDegrees / angleDeg, 0.25f);
}
constexpr float kSlopeFade = 0.25f;
// A bank that changes fast twists the road under the car's wheelbase until it stands on two
// wheels: it changes by at most a degree per kBankMetres on average, and a curve too short to
// reach its bank that way leans less.
float bankFadeOf(float angleDeg, float length, float bankDeg) {
    return std::min(std::max(fadeOf(angleDeg), TrackPath::kBankMetres * bankDeg / length), 0.5f);
}

}  // namespace

bool TrackPath::hasCentreLine(const std::string& type) {
    return type == "curve" || type == "spiral" || type == "slope";
}

// The grade builds up along a smoothstep, so the bend into the climb starts from nothing too and
// the suspension is not kicked at the join.
float TrackPath::climb(float t, float fade) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The steady grade is steeper than the average to make up for the two eased ends. With a fade
    // of 0.25 it is 1.33 times the average.
    const float m = 1.0f / (1.0f - fade);
    // The integral of the smoothstep grade used in climbRate, so the two must change together. At
    // x = fade it reaches m * fade / 2, just where the straight part takes over.
    auto lead = [&](float x) {
        const float u = x / fade;
        return m * fade * (u * u * u - 0.5f * u * u * u * u);
    };
    if (t < fade) return lead(t);
    if (t <= 1.0f - fade) return m * (t - fade * 0.5f);
    // The far end is the near end turned about the middle, which makes the climb exactly 1 at t =
    // 1.
    return 1.0f - lead(1.0f - t);
}

float TrackPath::climbRate(float t, float fade) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float m = 1.0f / (1.0f - fade);
    auto ramp = [&](float x) {
        const float u = x / fade;
        return m * u * u * (3.0f - 2.0f * u);
    };
    if (t < fade) return ramp(t);
    if (t <= 1.0f - fade) return m;
    return ramp(1.0f - t);
}

float TrackPath::bankShare(float t, float fade) {
    const float e = std::clamp(std::min(t, 1.0f - t) / fade, 0.0f, 1.0f);
    // Slope and curvature are both zero at e = 0 and e = 1, so the lean starts and stops without a
    // jerk.
    return e * e * e * (e * (e * 6.0f - 15.0f) + 10.0f);
}

std::vector<TrackPath::Sample> TrackPath::centreLine(const json& p) {
    std::vector<Sample> out;
    const std::string type = p["type"];
    if (type == "slope") {
        const float len = num(p, "length", 10), rise = num(p, "rise", 0);
        const int n = std::clamp(static_cast<int>(std::ceil(len / 0.5f)), 8, 4000);
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            // Rise per metre of level length, not of road surface, hence the division by len
            // before normalizing.
            const glm::vec3 fwd = glm::normalize(glm::vec3(0, rise * climbRate(t, kSlopeFade) / len, 1));
            out.push_back(
                {{0, rise * climb(t, kSlopeFade), len * t}, glm::cross(fwd, glm::vec3(1, 0, 0)), fwd});
        }
        return out;
    }
    if (type != "curve" && type != "spiral") return out;
    const float r = num(p, "radius", 20), angle = num(p, "angle", 90), rise = num(p, "rise", 0);
    const float a = glm::radians(angle), len = r * a, fade = fadeOf(angle);
    // Limiting the bank first keeps the fade at or under half the length, so the full lean is
    // still reached in the middle. A negative bank leans outward.
    const float bankDeg = std::clamp(num(p, "bank", 0), -reachableBank(p), reachableBank(p));
    const float bank = glm::radians(bankDeg), bankFade = bankFadeOf(angle, len, std::abs(bankDeg));
    const float s = leftTurn(p) ? -1.0f : 1.0f;
    // About every 2 degrees and every 1.5 m, so the chords stay close to the arc.
    const int n = std::clamp(static_cast<int>(std::ceil(std::max(angle / 0.5f, len / 0.5f))), 8, 8000);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n), th = a * t;
        const glm::vec3 flat{s * std::sin(th), 0, std::cos(th)};
        // The driver's right for either turn; only the sign of s differs, so the cross product
        // below points up in both.
        const glm::vec3 right{std::cos(th), 0, -s * std::sin(th)};
        const glm::vec3 fwd = glm::normalize(flat + glm::vec3(0, rise * climbRate(t, fade) / len, 0));
        const glm::vec3 up = glm::normalize(glm::cross(fwd, right));
        // Leaning into the turn tips the normal toward the circle's centre.
        const float b = bank * bankShare(t, bankFade);
        const glm::vec3 leaned = up * std::cos(b) + right * (s * std::sin(b));
        out.push_back(
            {{s * r * (1.0f - std::cos(th)), rise * climb(t, fade), r * std::sin(th)}, leaned, fwd});
    }
    return out;
}

// Half the length is there to build the bank and half to take it down: radius 20 over 90 degrees
// is 31.4 m, so at most 0.5 * 31.4 / 3 = 5.2 degrees.
float TrackPath::reachableBank(const json& p) {
    const float len = num(p, "radius", 20) * glm::radians(num(p, "angle", 90));
    return 0.5f * len / kBankMetres;
}

TrackPath::Pose TrackPath::entry(const json& p) {
    Pose e;
    e.position = v3(p, "position", glm::vec3(0.0f));
    // "rotation" wins over "heading" when both are present, and only its yaw is read.
    e.heading = p.contains("rotation") ? p["rotation"][1].get<float>() : num(p, "heading", 0);
    return e;
}

// At heading 90 a local (0, 0, 1) becomes (1, 0, 0), matching +X.
glm::vec3 TrackPath::toLevel(const Pose& at, glm::vec3 l) {
    const float h = glm::radians(at.heading);
    return at.position +
           glm::vec3(l.x * std::cos(h) + l.z * std::sin(h), l.y, -l.x * std::sin(h) + l.z * std::cos(h));
}

// On false, out is left untouched. The heading is not wrapped: a 720 degree right spiral adds 720.
bool TrackPath::exit(const json& p, Pose& out) {
    const std::string type = p["type"];
    const Pose in = entry(p);
    glm::vec3 local{0.0f};
    float turn = 0.0f;
    if (type == "road" || type == "platform") {
        // Half the size, since these are placed by their middle and the others by their entry.
        local = {0, 0, v3(p, "size", glm::vec3(1.0f)).z * 0.5f};
    } else if (type == "curve" || type == "spiral") {
        const float r = num(p, "radius", 20), angle = num(p, "angle", 90), a = glm::radians(angle);
        const float s = leftTurn(p) ? -1.0f : 1.0f;
        local = {s * r * (1.0f - std::cos(a)), num(p, "rise", 0), r * std::sin(a)};
        turn = s * angle;
    } else if (type == "slope") {
        local = {0, num(p, "rise", 0), num(p, "length", 10)};
    } else if (type == "jump") {
        const float len = num(p, "length", 10);
        // Height 0: the landing comes back down to the level of the entry, whatever the height of
        // the take-off.
        local = {0, 0, len + num(p, "gap", 10) + num(p, "landing", 2.0f * len)};
    } else if (type == "halfpipe" || type == "beam") {
        local = {0, 0, num(p, "length", 10)};
    } else if (type == "bridge") {
        local = {0, 0, v3(p, "size", glm::vec3(1.0f)).z};
    } else if (type == "ramp") {
        local = {0, num(p, "height", 2), num(p, "length", 10)};
    } else if (type == "megaramp") {
        const float kr = num(p, "kickerRadius", 24), k = glm::radians(num(p, "kicker", 25));
        // Height of the kicker's lip over the base; the drop before it does not count, as the
        // position lies at the foot.
        local = {0, kr * (1.0f - std::cos(k)),
                 num(p, "top", 14) + num(p, "length", 60) + num(p, "bottom", 10) + kr * std::sin(k)};
    } else if (type == "loop") {
        const float w = num(p, "width", 8), off = num(p, "offset", 1.5f * w + 2.0f);
        const bool left = p.contains("side") && p["side"] == "left";
        local = MeshBuilder::loopExit(num(p, "radius", 8), left ? -off : off);
    } else {
        return false;
    }
    out.position = toLevel(in, local);
    out.heading = in.heading + turn;
    return true;
}

float TrackPath::turnClearance(const json& p) {
    const float angle = num(p, "angle", 90);
    if (angle <= 360.0f) return 1e9f;
    // d is the share of the length that one full turn takes, so t and t + d lie one above the
    // other.
    const float rise = std::abs(num(p, "rise", 0)), fade = fadeOf(angle), d = 360.0f / angle;
    float least = 1e9f;
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
        const float t = (1.0f - d) * static_cast<float>(i) / n;
        // The eased ends climb least and set the result: 720 degrees rising 20 gives 10 at t = 0
        // but about 10.7 at t = 0.25. This is between centre lines, with no road thickness taken
        // off.
        least = std::min(least, rise * (climb(t + d, fade) - climb(t, fade)));
    }
    return least;
}

}  // namespace ll
