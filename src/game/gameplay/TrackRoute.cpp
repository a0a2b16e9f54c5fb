#include "game/gameplay/TrackRoute.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/mesh/MeshBuilder.hpp"
#include "game/gameplay/TrackPath.hpp"

namespace ll {

namespace {

using json = nlohmann::json;
constexpr float kPi = 3.14159265358979f;

float num(const json& p, const char* k, float def) {
    return p.contains(k) && p[k].is_number() ? p[k].get<float>() : def;
}
glm::vec3 vec(const json& p, const char* k) {
    if (!p.contains(k)) return glm::vec3(0.0f);
    return {p[k][0].get<float>(), p[k][1].get<float>(), p[k][2].get<float>()};
}
std::string text(const json& p, const char* k, const char* def) {
    return p.contains(k) && p[k].is_string() ? p[k].get<std::string>() : def;
}
float wrapPi(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}
float headingOf(glm::vec3 d) {
    return std::atan2(d.x, d.z);
}

// The piece's turn as the loader applies it: rotation z, then x, then y; or the heading alone.
glm::quat turnOf(const json& p) {
    if (p.contains("rotation")) {
        const glm::vec3 r = glm::radians(vec(p, "rotation"));
        return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
               glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    }
    return glm::angleAxis(glm::radians(num(p, "heading", 0)), glm::vec3(0, 1, 0));
}

// One drivable piece as a line of its middle, in the direction it is driven.
struct Lane {
    std::vector<glm::vec3> c;
    std::vector<float> u;  // distance along the lane at each sample
    float halfWidth = 4.0f;
    bool twoWay = false;  // a slab: driven either way
    bool kicker = false;
    bool moving = false;
    int piece = -1;
    int loop = -1;
    bool used = false;
    // A loop's line runs from its mouth sideways to its exit; it is driven along its heading.
    float fixedHeading = 1e9f;

    float length() const { return u.empty() ? 0.0f : u.back(); }
    void finish() {
        u.assign(c.size(), 0.0f);
        for (size_t i = 1; i < c.size(); ++i) u[i] = u[i - 1] + glm::length(c[i] - c[i - 1]);
    }
    glm::vec3 pointAt(float d) const {
        d = std::clamp(d, 0.0f, length());
        size_t i = 1;
        while (i + 1 < u.size() && u[i] < d) ++i;
        const float span = std::max(u[i] - u[i - 1], 1e-4f);
        return glm::mix(c[i - 1], c[i], (d - u[i - 1]) / span);
    }
    float headingAt(float d) const {
        if (fixedHeading < 1e8f) return fixedHeading;
        d = std::clamp(d, 0.0f, length());
        size_t i = 1;
        while (i + 1 < u.size() && u[i] < d) ++i;
        return headingOf(c[i] - c[i - 1]);
    }
    // Distance along the lane of the spot over p, if p is on it (within its width and a height
    // band around the surface).
    bool locate(glm::vec3 p, float below, float above, float& d, float& side) const {
        bool found = false;
        float best = 1e9f;
        for (size_t i = 1; i < c.size(); ++i) {
            const glm::vec2 a{c[i - 1].x, c[i - 1].z}, b{c[i].x, c[i].z}, q{p.x, p.z};
            const glm::vec2 ab = b - a;
            const float len2 = glm::dot(ab, ab);
            if (len2 < 1e-8f) continue;
            const float t = glm::dot(q - a, ab) / len2;
            if (t < -1e-3f || t > 1.0f + 1e-3f) continue;
            const glm::vec2 foot = a + ab * std::clamp(t, 0.0f, 1.0f);
            const float lateral = glm::length(q - foot);
            if (lateral > halfWidth + 0.25f) continue;
            const float y = glm::mix(c[i - 1].y, c[i].y, std::clamp(t, 0.0f, 1.0f));
            if (p.y < y - below || p.y > y + above) continue;
            const float cost = lateral + std::abs(p.y - y);
            if (cost < best) {
                best = cost;
                d = u[i - 1] + (u[i] - u[i - 1]) * std::clamp(t, 0.0f, 1.0f);
                const glm::vec2 r{ab.y, -ab.x};
                side = glm::dot(q - foot, r) >= 0 ? lateral : -lateral;
                found = true;
            }
        }
        return found;
    }
    Lane reversed() const {
        Lane r = *this;
        std::reverse(r.c.begin(), r.c.end());
        r.finish();
        return r;
    }
};

bool laneOf(const json& p, int index, Lane& lane, std::vector<TrackRoute::Loop>& loops) {
    const std::string type = p["type"];
    const glm::vec3 at = vec(p, "position");
    const glm::quat q = turnOf(p);
    std::vector<glm::vec3> local;
    lane.piece = index;
    lane.moving = p.contains("mover");
    if (TrackPath::hasCentreLine(type)) {
        // Curves, spirals and slopes: the centre line the loader builds them along.
        const TrackPath::Pose entry = TrackPath::entry(p);
        for (const TrackPath::Sample& smp : TrackPath::centreLine(p))
            lane.c.push_back(TrackPath::toLevel(entry, smp.centre));
        lane.halfWidth = num(p, "width", 8) * 0.5f;
        lane.finish();
        return lane.length() > 0.01f;
    }
    if (type == "road" || type == "platform") {
        const glm::vec3 s = vec(p, "size");
        local = {{0, 0, -s.z * 0.5f}, {0, 0, s.z * 0.5f}};
        lane.halfWidth = s.x * 0.5f;
        lane.twoWay = true;
    } else if (type == "beam") {
        const float len = num(p, "length", 10);
        local = {{0, 0, 0}, {0, 0, len}};
        lane.halfWidth = num(p, "width", 2) * 0.5f;
    } else if (type == "halfpipe") {
        local = {{0, 0, 0}, {0, 0, num(p, "length", 10)}};
        lane.halfWidth = num(p, "width", 8) * 0.5f;
    } else if (type == "bridge") {
        const glm::vec3 s = vec(p, "size");
        local = {{0, 0, 0}, {0, 0, s.z}};
        lane.halfWidth = s.x * 0.5f;
        lane.moving = true;
    } else if (type == "ramp") {
        const float len = num(p, "length", 10), h = num(p, "height", 2);
        local = {{0, 0, 0}, {0, h, len}};
        lane.halfWidth = num(p, "width", 8) * 0.5f;
        lane.kicker = true;
    } else if (type == "jump") {
        const float len = num(p, "length", 10), h = num(p, "height", 2), gap = num(p, "gap", 10);
        const float landing = num(p, "landing", 2 * len), lh = num(p, "landingHeight", h);
        // The take-off and the landing; the gap between has no samples of its own.
        local = {{0, 0, 0},
                 {0, h * 0.5f, len * 0.6f},
                 {0, h, len},
                 {0, lh, len + gap},
                 {0, 0, len + gap + landing}};
        lane.halfWidth = num(p, "width", 8) * 0.5f;
        lane.kicker = true;
    } else if (type == "megaramp") {
        const float top = num(p, "top", 14), len = num(p, "length", 60), bottom = num(p, "bottom", 10);
        const float h = num(p, "height", 30), kick = glm::radians(num(p, "kicker", 25)),
                    kr = num(p, "kickerRadius", 24);
        local.push_back({0, h, 0});
        for (int i = 0; i <= 10; ++i) {
            const float t = static_cast<float>(i) / 10.0f;
            local.push_back({0, h * 0.5f * (1.0f + std::cos(kPi * t)), top + len * t});
        }
        local.push_back({0, 0, top + len + bottom});
        for (int i = 1; i <= 4; ++i) {
            const float a = kick * static_cast<float>(i) / 4.0f;
            local.push_back({0, kr * (1.0f - std::cos(a)), top + len + bottom + kr * std::sin(a)});
        }
        lane.halfWidth = num(p, "width", 10) * 0.5f;
        lane.kicker = true;
    } else if (type == "loop") {
        const float r = num(p, "radius", 8), w = num(p, "width", 8);
        glm::vec3 exit = MeshBuilder::loopExit(r, num(p, "offset", 1.5f * w + 2.0f));
        const float side = text(p, "side", "right") == "left" ? -1.0f : 1.0f;
        exit.x *= side;
        local = {{0, 0, 0}, exit};
        lane.halfWidth = w * 0.5f;
        lane.loop = static_cast<int>(loops.size());
        lane.fixedHeading = headingOf(q * glm::vec3(0, 0, 1));
        TrackRoute::Loop l;
        l.entry = at;
        l.exit = at + q * exit;
        l.heading = headingOf(q * glm::vec3(0, 0, 1));
        l.radius = r;
        l.width = w;
        l.side = side;
        l.piece = index;
        loops.push_back(l);
    } else {
        return false;
    }
    for (const glm::vec3& v : local) lane.c.push_back(at + q * v);
    lane.finish();
    return lane.length() > 0.01f;
}

}  // namespace

TrackRoute TrackRoute::build(const LevelData& level) {
    TrackRoute out;
    std::vector<Lane> lanes;
    for (size_t i = 0; i < level.pieces.size(); ++i) {
        Lane l;
        if (laneOf(level.pieces[i], static_cast<int>(i), l, out.loops_)) lanes.push_back(std::move(l));
        const std::string type = level.pieces[i]["type"];
        if (type == "checkpoint" || type == "finish")
            out.gates_.push_back({static_cast<int>(i), type == "finish"});
    }

    // Where the driven lane is now, the way it is driven.
    Lane cur;
    size_t curIndex = 0;
    float d = 0.0f;
    const auto take = [&](size_t i, bool forward, float from) {
        lanes[i].used = true;
        cur = forward ? lanes[i] : lanes[i].reversed();
        curIndex = i;
        d = forward ? from : cur.length() - from;
    };
    // The lane that carries on from p heading h: a piece that starts here, else a slab under p
    // driven the same way with more of it ahead.
    // below and above: how far p may be under or over the surface it looks for. `anywhere`: p
    // may be part way along a piece (the start point).
    const auto carryOn = [&](glm::vec3 p, float h, float below, float above, bool atEnd,
                             bool anywhere = false) -> bool {
        const glm::vec3 fwd{std::sin(h), 0, std::cos(h)};
        int best = -1;
        float bestFrom = 0, bestAhead = atEnd ? 0.5f : cur.length() - d + 1.0f;
        bool bestForward = true;
        for (size_t i = 0; i < lanes.size(); ++i) {
            const Lane& l = lanes[i];
            if (i == curIndex && !atEnd) continue;
            if (!l.twoWay && !anywhere) {
                if (l.used) continue;
                const glm::vec3 e = l.c.front();
                const float along = glm::dot(glm::vec2(p.x - e.x, p.z - e.z), glm::vec2(fwd.x, fwd.z));
                const glm::vec3 rel = p - e;
                const float lateral = std::abs(glm::dot(glm::vec2(rel.x, rel.z), glm::vec2(fwd.z, -fwd.x)));
                if (std::abs(along) > 1.6f || lateral > l.halfWidth || rel.y > above + 0.5f ||
                    rel.y < -below - 0.5f)
                    continue;
                if (std::abs(wrapPi(l.headingAt(0) - h)) > glm::radians(40.0f)) continue;
                best = static_cast<int>(i);
                bestFrom = 0;
                bestForward = true;
                break;  // a piece starting here always takes over
            }
            float at = 0, side = 0;
            if (!l.locate(p, below, above, at, side)) continue;
            const float lh = l.headingAt(at);
            const bool forward = std::abs(wrapPi(lh - h)) < glm::radians(40.0f);
            const bool backward = std::abs(wrapPi(lh + kPi - h)) < glm::radians(40.0f);
            if (!forward && !backward) continue;
            if (!l.twoWay && !forward) continue;
            const float ahead = forward ? l.length() - at : at;
            if (ahead > bestAhead) {
                best = static_cast<int>(i);
                bestAhead = ahead;
                bestFrom = at;
                bestForward = forward;
            }
        }
        if (best < 0) return false;
        take(static_cast<size_t>(best), bestForward, bestFrom);
        return true;
    };

    const float startH = glm::radians(level.startHeading);
    if (!carryOn(level.startPosition, startH, 1.5f, 1.5f, true, true)) return out;

    const float step = 1.0f;
    const size_t kMax = 40000;
    float s = 0;
    glm::vec3 p = cur.pointAt(d);
    float h = cur.headingAt(d);
    const auto emit = [&](glm::vec3 at, float heading, float halfWidth, int piece, int loop, bool kicker,
                          bool moving) {
        if (!out.points_.empty()) s += glm::length(at - out.points_.back().at);
        Point pt;
        pt.at = at;
        pt.heading = heading;
        pt.halfWidth = halfWidth;
        pt.s = s;
        pt.piece = piece;
        pt.loop = loop;
        pt.kicker = kicker;
        pt.moving = moving;
        out.points_.push_back(pt);
    };
    emit(p, h, cur.halfWidth, cur.piece, cur.loop, cur.kicker, cur.moving);
    float finishS = -1.0f;
    const json* finishPiece = nullptr;
    for (const Gate& g : out.gates_)
        if (g.finish) finishPiece = &level.pieces[static_cast<size_t>(g.piece)];
    const glm::vec3 finishAt = finishPiece ? vec(*finishPiece, "position") : glm::vec3(1e9f);
    while (out.points_.size() < kMax) {
        if (finishS >= 0 && s > finishS + 25.0f) break;
        if (d + step <= cur.length()) {
            d += step;
            p = cur.pointAt(d);
            h = cur.headingAt(d);
            // A piece that starts here, or a slab that reaches further, takes over. A loop's
            // own line (entry to exit) is not ground to look for pieces on.
            if (cur.loop < 0 && carryOn(p, h, 1.2f, 1.2f, false)) {
                p = cur.pointAt(d);
                h = cur.headingAt(d);
            }
        } else {
            // The end of this piece: on to the next, or across a gap to what lies ahead.
            p = cur.pointAt(cur.length());
            h = cur.headingAt(cur.length());
            if (!carryOn(p, h, 1.2f, 1.2f, true)) {
                const glm::vec3 fwd{std::sin(h), 0, std::cos(h)};
                bool landed = false;
                const glm::vec3 lip = p;
                for (float g = step; g < 160.0f && !landed; g += step) {
                    const glm::vec3 q = lip + fwd * g;
                    // The landing: lower than the lip, or a little higher.
                    if (carryOn(q, h, 10.0f, 45.0f, true)) {
                        landed = true;
                        break;
                    }
                    emit(q, h, 0.0f, -1, -1, false, false);
                }
                if (!landed) break;
                p = cur.pointAt(d);
                h = cur.headingAt(d);
            } else {
                p = cur.pointAt(d);
                h = cur.headingAt(d);
            }
        }
        emit(p, h, cur.halfWidth, cur.piece, cur.loop, cur.kicker, cur.moving);
        if (finishS < 0 && finishPiece) {
            const glm::vec3 rel = finishAt - p;
            const glm::vec3 fwd{std::sin(h), 0, std::cos(h)};
            if (std::abs(glm::dot(rel, fwd)) <= step &&
                std::abs(glm::dot(rel, glm::vec3(fwd.z, 0, -fwd.x))) <
                    num(*finishPiece, "width", 12) * 0.5f &&
                std::abs(rel.y) < 3.0f)
                finishS = s;
        }
    }
    // Where the path passes each gate: the nearest point, if the gate stands across it there.
    for (Gate& g : out.gates_) {
        const json& gp = level.pieces[static_cast<size_t>(g.piece)];
        const glm::vec3 at = vec(gp, "position");
        const int i = out.nearest(at);
        if (i < 0) continue;
        const Point& pt = out.points_[static_cast<size_t>(i)];
        const glm::vec3 rel = at - pt.at;
        if (std::abs(glm::dot(rel, pt.right())) < num(gp, "width", 12) * 0.5f && std::abs(rel.y) < 3.0f &&
            std::abs(glm::dot(rel, pt.forward())) < 1.5f)
            g.s = pt.s;
    }
    return out;
}

float TrackRoute::finishS() const {
    for (const Gate& g : gates_)
        if (g.finish) return g.s;
    return -1.0f;
}

size_t TrackRoute::after(float s) const {
    // The points lie about a metre apart: start where the spacing says and walk to the first point
    // at or past s, the one a binary search would find. The drivers ask hundreds of times a frame.
    const size_t last = points_.size() - 1;
    size_t i = static_cast<size_t>(s / points_.back().s * static_cast<float>(last));
    while (i > 0 && points_[i - 1].s >= s) --i;
    while (points_[i].s < s) ++i;
    return i;
}

glm::vec3 TrackRoute::positionAt(float s) const {
    if (points_.empty()) return glm::vec3(0.0f);
    if (!(s > 0)) return points_.front().at;  // NaN too
    if (s >= points_.back().s) return points_.back().at;
    const size_t i = after(s);
    const Point& b = points_[i];
    const Point& a = points_[i - 1];
    return glm::mix(a.at, b.at, (s - a.s) / std::max(b.s - a.s, 1e-4f));
}

TrackRoute::Point TrackRoute::at(float s) const {
    if (points_.empty()) return {};
    if (!(s > 0)) return points_.front();  // NaN too
    if (s >= points_.back().s) return points_.back();
    const size_t i = after(s);
    const Point& b = points_[i];
    const Point& a = points_[i - 1];
    const float t = (s - a.s) / std::max(b.s - a.s, 1e-4f);
    Point r = t < 0.5f ? a : b;
    r.at = glm::mix(a.at, b.at, t);
    r.s = s;
    r.heading = a.heading + wrapPi(b.heading - a.heading) * t;
    r.halfWidth = a.halfWidth + (b.halfWidth - a.halfWidth) * t;
    return r;
}

int TrackRoute::nearest(glm::vec3 p, int hint) const {
    const auto cost = [&](const Point& q) {
        const glm::vec3 d = p - q.at;
        // Height counts more: a road over another is not the one under the vehicle.
        return d.x * d.x + d.z * d.z + 4.0f * d.y * d.y;
    };
    int best = -1;
    float bestCost = 1e18f;
    if (hint >= 0 && hint < static_cast<int>(points_.size())) {
        const int lo = std::max(0, hint - 30),
                  hi = std::min(static_cast<int>(points_.size()) - 1, hint + 120);
        for (int i = lo; i <= hi; ++i)
            if (float c = cost(points_[static_cast<size_t>(i)]); c < bestCost) {
                bestCost = c;
                best = i;
            }
        if (bestCost < 12.0f * 12.0f) return best;
    }
    for (size_t i = 0; i < points_.size(); ++i)
        if (float c = cost(points_[i]); c < bestCost) {
            bestCost = c;
            best = static_cast<int>(i);
        }
    return best;
}

float TrackRoute::curvature(float s, float floor) const {
    // From the positions, not the headings: a road that starts moved sideways (a chicane) bends
    // the line as much as a turn does.
    const glm::vec3 a = positionAt(s - 5.0f), b = positionAt(s), c = positionAt(s + 5.0f);
    const glm::vec3 ab = b - a, bc = c - b;
    const float lab = glm::length(ab), lbc = glm::length(bc);
    if (lab < 0.5f || lbc < 0.5f) return 0.0f;
    // The angle between the two chords seen from above is at most |cross| / dot (atan x <= x).
    const float cross = ab.x * bc.z - ab.z * bc.x, dot = ab.x * bc.x + ab.z * bc.z;
    if (dot > 0.0f && std::abs(cross) < 0.25f * floor * dot * (lab + lbc)) return 0.0f;
    return std::abs(wrapPi(headingOf(bc) - headingOf(ab))) / (0.5f * (lab + lbc));
}

}  // namespace ll
