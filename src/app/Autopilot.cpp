#include "app/Autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Button.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/TrackRoute.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/trial/TimeTrialScript.hpp"
#include "physics/BikePhysics.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/PlanePhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

constexpr float kPi = 3.14159265358979f;

float wrapPi(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// ------------------------------------------------------------------ the loops of the track

// Where the vehicle is in a loop, in the loop's own axes (x toward the side it leaves to, z along
// its heading): driven in at the mouth, over the top, out again. A vehicle put back past the loop
// (a reset) never drove in, so it drives on as on the road.
struct LoopState {
    TrackRoute::Loop l;
    bool entered = false, topped = false, done = false;
    glm::vec3 fwd() const { return {std::sin(l.heading), 0.0f, std::cos(l.heading)}; }
    glm::vec3 side() const { return glm::vec3(std::cos(l.heading), 0.0f, -std::sin(l.heading)) * l.side; }
    glm::vec3 local(glm::vec3 world) const {
        return {glm::dot(world, side()), world.y, glm::dot(world, fwd())};
    }
    float exitX() const { return local(l.exit - l.entry).x; }
    bool contains(glm::vec3 rel) const {
        return rel.x > -l.width && rel.x < exitX() + l.width && rel.z > -0.5f &&
               rel.z < l.radius * 1.1f + 2.0f && rel.y > -2.0f;
    }
};

// ------------------------------------------------------------------ what the player sees of the obstacles

struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void add(const Box& b) {
        add(b.lo);
        add(b.hi);
    }
};

// The corners of a box collider in axes turned `yaw` about +Y (world axes at 0).
Box boxIn(const Object& o, float yaw) {
    Box b;
    const auto* c = o.getComponent<BoxCollider>();
    if (!c) return b;
    const glm::vec3 h = c->size * 0.5f;
    const glm::quat q = glm::angleAxis(-yaw, glm::vec3(0, 1, 0)) * o.rotation();
    const glm::vec3 p = glm::angleAxis(-yaw, glm::vec3(0, 1, 0)) * o.position();
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        b.add(p + q * (c->center + corner));
    }
    return b;
}

// Every place a moving obstacle has been seen: after one of its cycles that is where it goes.
// Kept in the axes it stood in when first seen (along its road), so an obstacle sliding across
// a road that runs at a slant does not look as wide as the square around its whole run.
struct Obstacle {
    Handle<Object> object;
    float yaw = 0.0f;
    Box seen;
};

// ------------------------------------------------------------------ scene lookups

Object* findIn(Object& o, const std::string& name) {
    if (o.name == name) return &o;
    for (auto& c : o.children())
        if (Object* f = findIn(*c, name)) return f;
    return nullptr;
}
Object* findAnywhere(Runtime& rt, const std::string& name) {
    for (auto& r : rt.roots())
        if (Object* f = findIn(*r, name)) return f;
    return nullptr;
}
Object* findUnder(Object* root, const std::string& name) {
    return root ? findIn(*root, name) : nullptr;
}
bool shown(const Object* o) {
    return o && o->activeInWorld();
}
// A tap on a button the way the UI delivers one: press, release, click.
bool tap(Object* o) {
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!b || !o->activeInWorld() || !b->interactable) return false;
    fire(b->onPress);
    fire(b->onRelease);
    fire(b->onClick);
    return true;
}

// Steering and pedals are press-and-hold controls: full left, nothing, or full right. A wanted
// fraction is held for that share of the frames.
struct Pulse {
    float err = 0.0f;
    float next(float want) {
        want = std::clamp(want, -1.0f, 1.0f);
        err += want;
        float out = 0.0f;
        if (err > 0.5f) out = 1.0f;
        if (err < -0.5f) out = -1.0f;
        err -= out;
        return out;
    }
};

// The car and bike wheels follow a held steering button at a fixed rate (full lock in a quarter of
// a second), so chopping the button fast gives almost nothing. Hold it, keeping a copy of where
// the wheels are, and let go once they are where wanted, as a player does.
struct SteerHold {
    float wheels = 0.0f;
    float next(float want, float rate, float dt) {
        want = std::clamp(want, -1.0f, 1.0f);
        const float step = rate * dt;
        float held = 0.0f, best = 1e9f, after = wheels;
        for (float h : {0.0f, 1.0f, -1.0f}) {
            const float w = wheels + std::clamp(h - wheels, -step, step);
            if (std::abs(w - want) < best - 1e-6f) {
                best = std::abs(w - want);
                held = h;
                after = w;
            }
        }
        wheels = after;
        return held;
    }
};

// One held value per control: the operation is called when the held value changes, as a
// button calls it at press and release.
struct Held {
    Handle<Component> target;
    std::string op;
    Value last = std::monostate{};
    void set(const Value& v) {
        if (v == last) return;
        last = v;
        // Through the control's own path, so a replay records it as a player's press.
        fire({UiBinding{target, op, v}});
    }
};

class Driver {
  public:
    Driver(Runtime& rt, const Autopilot::Run& run) : rt_(rt), run_(run) {}
    Autopilot::Result play();

  private:
    enum class Kind { Car, Bike, Plane };
    void say(const char* fmt, float t, const std::string& what = {}) {
        if (!run_.print) return;
        std::printf(fmt, t, what.c_str());
        std::fflush(stdout);
    }
    bool setUp();
    void watchObstacles();
    float laneAt(float s, float prefer, bool* dodged = nullptr);
    void drive(float dt);
    void fly(float sHere, float groundSteer);
    void driveNaive();
    bool movingPieceReady(int piece) const;
    void watchMovingPieces();
    bool movingPieceTimely(int piece, float sHere, float sPiece, float speed) const;
    float signedBend(float s) const;
    void releaseAll();
    bool recover(float dt, float speed);
    void steerTo(float want);
    void pedal(float race, bool nitro);

    Runtime& rt_;
    Autopilot::Run run_;
    Autopilot::Result res_;
    TrackRoute path_;
    std::vector<LoopState> loops_;
    std::vector<float> loopS_;                  // where each loop's mouth is along the path
    std::vector<float> kickerS_;                // where each take-off starts along the path
    std::vector<Handle<Object>> pieceObjects_;  // the built object of each moving piece, by index
    // When each moving piece last came to rest (-1: moving now, or never seen arrive).
    std::vector<float> restSince_;
    const LevelData* level_ = nullptr;
    int pathIndex_ = -1;
    std::vector<Obstacle> obstacles_;
    // The checkpoint gates, in the order the way passes them. The game lets a run finish with a
    // gate missed; a run of the autopilot that does so has not driven the level.
    struct GateWatch {
        std::string name;
        Handle<Object> object;
        bool passed = false;
    };
    std::vector<GateWatch> gates_;
    void watchGates(float t);
    // The level's hurdles, looked up again twice a second rather than by a walk of the whole
    // world every frame; a level makes its hurdles when it is built.
    std::vector<Handle<Object>> hurdles_;
    int hurdleScanIn_ = 0;
    Kind kind_ = Kind::Car;
    Handle<Object> vehicle_;
    Handle<Rigidbody> body_;
    Handle<CarPhysics> car_;
    Handle<BikePhysics> bike_;
    Handle<PlanePhysics> plane_;
    Held steer_, race_, back_, nitro_, pitch_;
    Pulse steerPulse_, pitchPulse_;
    SteerHold steerHold_;
    float laneX_ = 0.0f;  // across the road from its middle, to the right
    float halfWidth_ = 1.0f, length_ = 4.0f, height_ = 1.5f;
    // Recovery state.
    float slowFor_ = 0.0f, reverseFor_ = 0.0f, crashedFor_ = 0.0f, bikeDownFor_ = 0.0f;
    int stuckCount_ = 0;
    float lastStuckAt_ = -100.0f;
    float nextTrace_ = 0.0f;
};

bool Driver::setUp() {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!v) return false;
    vehicle_ = v;
    body_ = v->getComponent<Rigidbody>();
    car_ = v->getComponent<CarPhysics>();
    bike_ = v->getComponent<BikePhysics>();
    plane_ = v->getComponent<PlanePhysics>();
    if (car_) {
        kind_ = Kind::Car;
        Component* input = rt_.findComponent("VehicleStandardInput");
        steer_ = {input, "MySteer"};
        race_ = {input, "MyRace"};
    } else if (bike_) {
        kind_ = Kind::Bike;
        Component* bikes = rt_.findComponent("BikeSwitch");
        steer_ = {bikes, "BikeSteer"};
        race_ = {bikes, "BikeAccelForward"};
        back_ = {bikes, "BikeAccelBack"};
    } else if (plane_) {
        kind_ = Kind::Plane;
        steer_ = {plane_.get(), "SetRoll"};
        race_ = {plane_.get(), "SetThrottle"};
        pitch_ = {plane_.get(), "SetPitch"};
    } else {
        return false;
    }
    nitro_ = {GamePlayScript::instance.get(), "NosPressed"};
    // The vehicle's size from its chassis box, for lanes past obstacles.
    if (auto* box = v->getComponent<BoxCollider>()) {
        halfWidth_ = box->size.x * 0.5f;
        length_ = box->size.z;
        height_ = box->size.y + 0.6f;
    }
    laneX_ = 0.0f;
    return true;
}

void Driver::watchObstacles() {
    if (--hurdleScanIn_ <= 0) {
        hurdleScanIn_ = 30;
        hurdles_.clear();
        for (Object* h : rt_.findAllWithTag("hurdle")) hurdles_.emplace_back(h);
    }
    for (const Handle<Object>& held : hurdles_) {
        Object* h = held.get();
        if (!h || !h->activeInWorld()) continue;
        auto it = std::find_if(obstacles_.begin(), obstacles_.end(),
                               [h](const Obstacle& o) { return o.object.get() == h; });
        if (it == obstacles_.end()) {
            const glm::vec3 f = h->forward();
            obstacles_.push_back({h, std::atan2(f.x, f.z), {}});
            it = obstacles_.end() - 1;
        }
        it->seen.add(boxIn(*h, it->yaw));
    }
}

// A gate is passed when the game switches it off. One passed while an earlier one still stands
// was flown or driven round.
void Driver::watchGates(float t) {
    for (size_t i = 0; i < gates_.size(); ++i) {
        GateWatch& g = gates_[i];
        if (g.passed) continue;
        const Object* o = g.object.get();
        if (o && o->activeSelf()) continue;
        g.passed = true;
        ++res_.checkpoints;
        say("%7.2f checkpoint passed%s\n", t, " (" + g.name + ")");
        for (size_t j = 0; j < i && res_.gateMissed.empty(); ++j)
            if (!gates_[j].passed)
                res_.gateMissed = gates_[j].name + " (gate " + std::to_string(j + 1) + " of " +
                                  std::to_string(gates_.size()) + "), before passing " + g.name;
    }
}

// Where to be across the road at distance s along the path, from its middle: the middle, moved
// aside from the obstacles near there.
float Driver::laneAt(float s, float prefer, bool* dodged) {
    const TrackRoute::Point p = path_.at(s);
    if (p.piece < 0 || p.loop >= 0) return 0.0f;
    const float half = p.halfWidth;
    const float lo = -half + halfWidth_ + 0.4f, hi = half - halfWidth_ - 0.4f;
    if (lo >= hi) return 0.0f;
    const glm::vec3 fwd = p.forward(), right = p.right();
    // Blocked stretches across the road from obstacles that reach into the vehicle's height.
    std::vector<std::pair<float, float>> blocked;
    for (const Obstacle& o : obstacles_) {
        if (!o.object) continue;
        const Box& b = o.seen;
        if (b.lo.y > p.at.y + height_ + 0.5f || b.hi.y < p.at.y - 0.5f) continue;
        float a0 = 1e9f, a1 = -1e9f, l0 = 1e9f, l1 = -1e9f;
        const glm::quat back = glm::angleAxis(o.yaw, glm::vec3(0, 1, 0));
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 c = back * glm::vec3{i & 1 ? b.hi.x : b.lo.x, 0.0f, i & 2 ? b.hi.z : b.lo.z};
            const glm::vec3 rel = c - glm::vec3(p.at.x, 0.0f, p.at.z);
            const float along = glm::dot(rel, fwd), across = glm::dot(rel, right);
            a0 = std::min(a0, along);
            a1 = std::max(a1, along);
            l0 = std::min(l0, across);
            l1 = std::max(l1, across);
        }
        if (a1 < -length_ * 0.5f - 2.5f || a0 > length_ * 0.5f + 2.5f) continue;
        blocked.push_back({l0 - halfWidth_ - 0.7f, l1 + halfWidth_ + 0.7f});
    }
    if (blocked.empty()) return std::clamp(0.0f, lo, hi);
    if (dodged) *dodged = true;
    // The free spot nearest the lane the vehicle is in, with the widest clearance as a tie-break.
    float best = prefer, bestCost = 1e9f;
    for (int i = 0; i <= 48; ++i) {
        const float x = lo + (hi - lo) * static_cast<float>(i) / 48.0f;
        float clearance = 1e9f;
        bool free = true;
        for (auto& [a, b] : blocked) {
            if (x > a && x < b) free = false;
            clearance = std::min(clearance, std::min(std::abs(x - a), std::abs(x - b)));
        }
        const float cost = (free ? 0.0f : 1000.0f) + std::abs(x - prefer) - std::min(clearance, 2.0f) * 2.0f;
        if (cost < bestCost) {
            bestCost = cost;
            best = x;
        }
    }
    return best;
}

// The road's curvature around s, positive bending right, from the positions as the route's own.
float Driver::signedBend(float s) const {
    const glm::vec3 a = path_.at(s - 5.0f).at, b = path_.at(s).at, c = path_.at(s + 5.0f).at;
    const glm::vec2 ab{b.x - a.x, b.z - a.z}, bc{c.x - b.x, c.z - b.z};
    const float len = 0.5f * (glm::length(ab) + glm::length(bc));
    if (glm::length(ab) < 0.5f || glm::length(bc) < 0.5f) return 0.0f;
    return wrapPi(std::atan2(bc.x, bc.y) - std::atan2(ab.x, ab.y)) / len;
}

// A moving piece is ready to drive onto when it is back where the level file puts it.
bool Driver::movingPieceReady(int piece) const {
    if (!level_ || piece < 0 || static_cast<size_t>(piece) >= pieceObjects_.size()) return true;
    const Object* o = pieceObjects_[static_cast<size_t>(piece)].get();
    if (!o) return true;
    const nlohmann::json& p = level_->pieces[static_cast<size_t>(piece)];
    glm::vec3 rest{0.0f};
    if (p.contains("position"))
        rest = {p["position"][0].get<float>(), p["position"][1].get<float>(), p["position"][2].get<float>()};
    const float heading = glm::radians(p.contains("heading") ? p["heading"].get<float>() : 0.0f);
    // A bridge's object sits on its hinge, which is at the entry only for "start".
    if (p.value("type", std::string()) == "bridge" && p.contains("size")) {
        const std::string hinge = p.value("hinge", std::string("start"));
        const float at = hinge == "end" ? 1.0f : hinge == "middle" ? 0.5f : 0.0f;
        rest += glm::vec3(std::sin(heading), 0.0f, std::cos(heading)) * (p["size"][2].get<float>() * at);
    }
    const glm::vec3 fwd = o->forward();
    const float tilt = std::asin(std::clamp(fwd.y, -1.0f, 1.0f));
    const float roll = std::asin(std::clamp((o->rotation() * glm::vec3(1, 0, 0)).y, -1.0f, 1.0f));
    return glm::length(o->position() - rest) < 0.6f &&
           std::abs(wrapPi(std::atan2(fwd.x, fwd.z) - heading)) < 0.06f && std::abs(tilt) < 0.05f &&
           std::abs(roll) < 0.05f;
}

void Driver::watchMovingPieces() {
    const float now = static_cast<float>(rt_.time().time);
    restSince_.resize(pieceObjects_.size(), -2.0f);
    for (size_t i = 0; i < pieceObjects_.size(); ++i) {
        if (!pieceObjects_[i]) continue;
        float& since = restSince_[i];
        if (!movingPieceReady(static_cast<int>(i)))
            since = -1.0f;
        else if (since == -1.0f)
            since = now;
    }
}

// A piece that rests between its moves (its mover's delay) is only gone onto when it came to
// rest lately enough for the car to be across before it moves again; arriving while it rests
// with its moment unknown, the car waits for the next rest.
bool Driver::movingPieceTimely(int piece, float sHere, float sPiece, float speed) const {
    if (!movingPieceReady(piece)) return false;
    const nlohmann::json& p = level_->pieces[static_cast<size_t>(piece)];
    const float rest = p.contains("mover") ? p["mover"].value("delay", 0.0f) : 0.0f;
    if (rest <= 0.0f) return true;
    const size_t i = static_cast<size_t>(piece);
    const float since = i < restSince_.size() ? restSince_[i] : -2.0f;
    if (since < 0.0f) return false;
    // The far end of the moving spans in a row ahead, and about when the car is past it.
    float end = sPiece;
    while (end < sPiece + 200.0f && path_.at(end).moving) end += 1.0f;
    const float d = end - sHere;
    const float eta = speed > 6.0f ? d / speed : std::sqrt(2.0f * d / 3.0f);
    return static_cast<float>(rt_.time().time) - since + eta + 0.5f < rest;
}

void Driver::steerTo(float want) {
    if (kind_ == Kind::Plane) {
        steer_.set(steerPulse_.next(want));
        return;
    }
    float rate = 4.0f;
    if (CarPhysics* c = car_.get()) rate = c->steerRate;
    if (BikePhysics* b = bike_.get()) rate = b->bikeSetting.steerRate;
    steer_.set(steerHold_.next(want, rate, static_cast<float>(rt_.time().deltaTime)));
}

void Driver::pedal(float race, bool nitro) {
    if (kind_ == Kind::Bike) {
        race_.set(std::max(race, 0.0f));
        back_.set(std::max(-race, 0.0f));
    } else if (kind_ == Kind::Plane) {
        race_.set(std::max(race, 0.0f));
    } else {
        race_.set(race);
    }
    nitro_.set(nitro);
}

void Driver::releaseAll() {
    steer_.set(0.0f);
    pitch_.set(0.0f);
    pedal(0.0f, false);
}

// Stuck: upright it, back off, or go back to the checkpoint as the reset button does. True while
// a recovery holds the controls.
bool Driver::recover(float dt, float speed) {
    Object* v = vehicle_.get();
    const float t = static_cast<float>(rt_.time().time);
    if (reverseFor_ > 0) {
        reverseFor_ -= dt;
        steerTo(0.0f);
        pedal(-1.0f, false);
        return true;
    }
    if (std::abs(speed) < 1.5f)
        slowFor_ += dt;
    else
        slowFor_ = 0;
    if (slowFor_ > 3.0f) {
        slowFor_ = 0;
        stuckCount_ = t - lastStuckAt_ < 20.0f ? stuckCount_ + 1 : 1;
        lastStuckAt_ = t;
        ++res_.recoveries;
        Object* controls = GamePlayScript::instance ? GamePlayScript::instance->Controls.get() : nullptr;
        if (stuckCount_ >= 3) {
            say("%7.2f stuck; pressed RESET%s\n", t);
            tap(findUnder(controls, "ResetButton"));
            stuckCount_ = 0;
        } else if (v && v->up().y < 0.6f) {
            say("%7.2f on its side; pressed UPRIGHT%s\n", t);
            tap(findUnder(controls, "UprightButton"));
        } else {
            say("%7.2f stuck; backing off%s\n", t);
            reverseFor_ = 1.2f;
        }
        return true;
    }
    return false;
}

void Driver::drive(float dt) {
    Object* v = vehicle_.get();
    Rigidbody* rb = body_.get();
    if (!v || !rb) return;
    const glm::vec3 pos = v->position();
    const glm::vec3 fwd = v->forward();
    const glm::vec3 vel = rb->velocity();
    float speed = glm::dot(vel, fwd);
    float maxSteer = 30.0f, hiSteer = 6.0f, top = 40.0f, wheelBase = 2.8f;
    bool grounded = true;
    if (CarPhysics* c = car_.get()) {
        speed = c->speed();
        maxSteer = c->maxSteerAngle;
        hiSteer = c->highSpeedSteerAngle;
        top = c->topSpeed;
        wheelBase = c->wheelBase;
        grounded = c->groundedWheels() > 0;
    } else if (BikePhysics* b = bike_.get()) {
        speed = b->forwardSpeed();
        maxSteer = b->bikeSetting.maxSteerAngle;
        hiSteer = b->bikeSetting.highSpeedSteerAngle;
        top = b->bikeSetting.topSpeed;
        wheelBase = b->bikeSetting.wheelBase;
        grounded = b->grounded;
    } else if (PlanePhysics* p = plane_.get()) {
        speed = p->speed();
        maxSteer = hiSteer = p->groundSteerAngle;
        top = p->maxSpeed;
        wheelBase = std::abs(p->noseWheelZ - p->mainWheelZ);
        grounded = p->grounded();
    }
    const float yaw = std::atan2(fwd.x, fwd.z);

    const int here = path_.nearest(pos, pathIndex_);
    if (here < 0) {
        pedal(0.0f, false);
        return;
    }
    pathIndex_ = here;
    const TrackRoute::Point& hp = path_.points()[static_cast<size_t>(here)];
    const float sHere = hp.s + glm::dot(pos - hp.at, hp.forward());

    // Loops: enter straight, keep the pedal down and the nitro on, keep to the helix until out.
    for (LoopState& ls : loops_) {
        if (kind_ == Kind::Plane) break;
        const glm::vec3 rel = ls.local(pos - ls.l.entry);
        if (rel.z < -1.0f) ls.entered = ls.topped = ls.done = false;
        if (!ls.contains(rel)) {
            ls.entered = false;
            continue;
        }
        if (!ls.entered && !ls.done && rel.z < 3.0f && rel.y < 3.0f && std::abs(rel.x) < ls.l.width * 0.6f)
            ls.entered = true;
        if (!ls.entered || ls.done) continue;
        const float r = ls.l.radius;
        // Keep to the helix: its lane moves sideways steadily with the angle gone round.
        const float k = std::abs(ls.exitX()) / (2.0f * kPi);
        if (rel.y > r) ls.topped = true;
        float theta = std::atan2(rel.z, r - rel.y);
        if (theta < 0 && rel.x > k * kPi) theta += 2.0f * kPi;
        // Past the top the bottom of the loop is its end, not its mouth.
        if (ls.topped && theta >= 0 && theta < kPi * 0.5f) theta += 2.0f * kPi;
        if (ls.topped && theta > 2.0f * kPi - 0.05f && rel.y < 2.0f) {
            ls.done = true;  // out at the bottom: the road again, in its middle
            laneX_ = 0.0f;
            pathIndex_ = path_.nearest(pos);
            break;
        }
        if (recover(dt, speed)) return;
        theta = std::clamp(theta, 0.0f, 2.0f * kPi);
        // The helix is turned so both ends point along the heading: its lane is k*theta less a sway.
        const float sway = k / std::hypot(k, r) * r;
        const float laneAtTheta = k * theta - sway * std::sin(theta);
        const float laneRate = (k - sway * std::cos(theta)) * std::abs(speed) / r;
        const float e = rel.x - laneAtTheta;
        const float lateral = glm::dot(vel, ls.side()) - laneRate;
        const float right = glm::dot(v->rotation() * glm::vec3(1, 0, 0), ls.side());
        steerTo(grounded
                    ? std::clamp(-(0.08f * e + 0.05f * lateral) * (right < 0 ? -1.0f : 1.0f), -1.0f, 1.0f)
                    : 0.0f);
        // Nitro up to the top only: more speed out of the loop is only more to brake away.
        pedal(1.0f, !ls.topped && speed < top);
        laneX_ = 0.0f;
        return;
    }

    // The point to aim at: ahead on the lane, but never past the mouth of the next loop.
    const float look = std::clamp(8.0f + 0.45f * std::abs(speed), 10.0f, 28.0f);
    float sT = sHere + look;
    float toLoop = 1e9f;
    for (size_t i = 0; i < loopS_.size(); ++i)
        if (loopS_[i] > sHere - 0.5f && !loops_[i].done) toLoop = std::min(toLoop, loopS_[i] - sHere);
    const bool loopNear = kind_ != Kind::Plane && toLoop < look + 1.0f;
    if (loopNear) sT = std::min(sT, sHere + std::max(toLoop - 0.5f, 4.0f));
    float lane = loopNear ? 0.0f : laneAt(sT, laneX_);
    // Obstacles close ahead decide the lane before the far road does.
    for (float dz : {3.0f, 8.0f, 14.0f, 22.0f, 32.0f, 44.0f, 58.0f}) {
        if (loopNear && dz > toLoop - 1.0f) break;
        bool dodged = false;
        const float x = laneAt(sHere + dz, laneX_, &dodged);
        if (dodged) {
            lane = x;
            sT = std::max(sHere + dz, sHere + look);
            break;
        }
    }
    // Change lanes at a pace the tyres take at speed: a lane that jumps back across the road once
    // an obstacle is passed would throw the car into a spin.
    laneX_ += std::clamp(lane - laneX_, -5.0f * dt, 5.0f * dt);
    lane = laneX_;
    const TrackRoute::Point tp = path_.at(sT);
    const glm::vec3 target = tp.at + tp.right() * lane;

    const float alpha = wrapPi(std::atan2(target.x - pos.x, target.z - pos.z) - yaw);
    const float dist = std::max(2.0f, std::hypot(target.x - pos.x, target.z - pos.z));
    const float delta = std::atan(2.0f * wheelBase * std::sin(alpha) / dist);
    const float fast = std::clamp(std::abs(speed) / std::max(top, 1.0f), 0.0f, 1.0f);
    const float limit = glm::radians(maxSteer + (hiSteer - maxSteer) * fast);
    // Damp the turn rate a little so the held steering does not weave.
    float want = std::clamp(delta / std::max(limit, 0.02f), -1.0f, 1.0f);
    want -= 0.015f * rb->angularVelocity().y / std::max(limit, 0.05f);
    if (!grounded && kind_ != Kind::Plane) want = 0.0f;

    // Nitro for loops and kickers ahead, or to get up to speed.
    float toKicker = 1e9f;
    for (float k : kickerS_)
        if (k > sHere - 2.0f) toKicker = std::min(toKicker, std::max(0.0f, k - sHere));
    // Into a loop fast enough to go round, not so fast that its helix throws the car off the exit.
    bool nitro = (toLoop < 70.0f && speed < top * 0.9f) || (toKicker < 60.0f && speed < top * 0.95f);

    if (kind_ == Kind::Plane) {
        fly(sHere, want);
        return;
    }

    if (recover(dt, speed)) return;
    float race = 1.0f;
    // A narrow bridge ahead: come onto it slower and straight, as a player eases off for one.
    for (float dz = 0.0f; dz <= 72.0f; dz += 6.0f) {
        const TrackRoute::Point q = path_.at(sHere + dz);
        if (q.piece < 0 || q.loop >= 0 || q.halfWidth >= 4.5f) continue;
        const float safe = std::sqrt(22.0f * 22.0f + 12.0f * dz);
        // A bike's back pedal at speed throws it sideways: it only rolls off the throttle.
        if (speed > safe) race = speed > safe + 3.0f && kind_ != Kind::Bike ? -1.0f : 0.0f;
        nitro = false;
        break;
    }
    // Turns ahead: no faster than the road's bend lets the tyres hold, braking in time for it.
    // Not on the way to a take-off, where speed is what clears the gap.
    if (toKicker > 30.0f) {
        // A bike only rolls off the throttle (its back pedal at speed throws it), so it starts early.
        const float grip = 5.5f, braking = kind_ == Kind::Bike ? 1.2f : 4.0f;
        for (float dz = 0.0f; dz <= 240.0f; dz += 4.0f) {
            const TrackRoute::Point q = path_.at(sHere + dz);
            if (q.piece < 0 || q.loop >= 0) continue;
            const float kappa = path_.curvature(sHere + dz, 0.004f);
            if (kappa < 0.004f) continue;
            // A bend in sight: nitro off, and never into one much faster than a player would go.
            if (toLoop > 70.0f) nitro = false;
            const float vmax = std::min(std::sqrt(grip / kappa), 24.0f);
            const float reach = std::sqrt(vmax * vmax + 2.0f * braking * dz);
            if (speed > reach + 1.0f) {
                // Hard braking while turning spins the car: brake before the bend, coast in it.
                const bool turning = path_.curvature(sHere, 0.006f) > 0.006f;
                race = std::min(race, kind_ == Kind::Bike || turning ? 0.0f : -1.0f);
                nitro = false;
            } else if (speed > reach - 1.5f) {
                race = std::min(race, 0.0f);
                nitro = false;
            }
        }
    }
    // A moving piece ahead: wait short of it until it is in place.
    watchMovingPieces();
    for (float dz = 0.0f; dz <= 40.0f; dz += 2.0f) {
        const TrackRoute::Point q = path_.at(sHere + dz);
        if (!q.moving || q.piece < 0) continue;
        if (hp.moving && hp.piece == q.piece) break;  // on it already: keep going
        if (!movingPieceTimely(q.piece, sHere, sHere + dz, speed)) {
            const float room = std::max(dz - 8.0f, 0.0f);
            if (speed * speed > 2.0f * 5.0f * room) race = kind_ == Kind::Bike ? 0.0f : -1.0f;
            if (room <= 0.5f && speed < 1.0f) race = 0.0f;
            nitro = false;
            slowFor_ = 0.0f;  // waiting, not stuck
        }
        break;
    }
    steerTo(want);
    pedal(race, nitro);
}

// The plane flies low along the route: it aims at a point ahead on the middle of the road, and
// never past the next gate, so it comes through each gate on the road's line rather than across
// a bend's corner. Roll banks it into the turn that point asks for, pitch holds it at a height
// under the gates' tops and over the hurdles, and the throttle keeps it slow enough for the
// bends ahead but never near a stall.
void Driver::fly(float sHere, float groundSteer) {
    PlanePhysics* p = plane_.get();
    Object* v = vehicle_.get();
    Rigidbody* rb = body_.get();
    if (!p || !v || !rb) return;
    const glm::vec3 pos = v->position(), vel = rb->velocity(), fwd = v->forward();
    const glm::vec3 up = v->up(), right = v->rotation() * glm::vec3(1, 0, 0);
    const float speed = glm::length(vel);
    const float g = 9.81f;

    float nextGate = 1e9f;
    for (const TrackRoute::Gate& gt : path_.gates())
        if (gt.s > sHere - 0.5f) nextGate = std::min(nextGate, gt.s);

    // The ground under the way ahead, for the height: the highest of the next second's road, so
    // a ramp or a hurdle is climbed before it is reached.
    float ground = path_.at(sHere).at.y;
    for (float dz = 0.0f; dz <= std::max(speed, 10.0f); dz += 4.0f)
        ground = std::max(ground, path_.at(sHere + dz).at.y);
    const glm::vec2 heading = speed > 1.0f ? glm::normalize(glm::vec2(vel.x, vel.z) + glm::vec2(1e-4f, 0.0f))
                                           : glm::vec2(fwd.x, fwd.z);
    float clear = 4.0f;
    for (const Obstacle& o : obstacles_) {
        if (!o.object) continue;
        const glm::vec3 mid = (o.seen.lo + o.seen.hi) * 0.5f;
        const glm::vec3 c = glm::angleAxis(o.yaw, glm::vec3(0, 1, 0)) * glm::vec3(mid.x, 0.0f, mid.z);
        const float along = glm::dot(glm::vec2(c.x - pos.x, c.z - pos.z), heading);
        if (along > -3.0f && along < speed + 5.0f) clear = std::max(clear, o.seen.hi.y - ground + 1.6f);
    }
    // Over a pane wall rather than through it: the flying glass knocks the plane off its line.
    if (level_)
        for (const nlohmann::json& piece : level_->pieces) {
            if (piece.value("type", std::string()) != "mirror" || !piece.contains("position")) continue;
            const glm::vec3 at{piece["position"][0].get<float>(), piece["position"][1].get<float>(),
                               piece["position"][2].get<float>()};
            const glm::vec2 rel{at.x - pos.x, at.z - pos.z};
            const float along = glm::dot(rel, heading);
            if (along > -4.0f && along < speed + 5.0f && glm::length(rel - heading * along) < 10.0f)
                clear = std::max(clear, at.y + piece.value("height", 4.0f) - ground + 1.3f);
        }
    float wantY = ground + std::min(clear, 5.0f);
    // Down in time for the next gate: off a kicker the road over the gap is the line of the jump,
    // high above the gate standing just past the landing.
    if (nextGate < 1e8f && nextGate - sHere < 3.0f * std::max(speed, 10.0f))
        wantY = std::min(wantY, path_.at(nextGate).at.y + 5.0f);

    if (p->grounded()) {
        // Rolling: steer the nose wheel along the road, lift off once the wings can carry it.
        steerTo(groundSteer);
        pitch_.set(pitchPulse_.next(speed > p->takeoffSpeed * 0.9f ? 1.0f : 0.0f));
        race_.set(1.0f);
        nitro_.set(false);
        return;
    }

    // Roll: the turn the road's bend asks for where the plane will be once the bank has come
    // (the roll takes that long), corrected toward the road's heading and its middle, so it
    // comes round the bend on the line through the gate after it. A bend tighter than the plane
    // turns is begun earlier, cutting its inside.
    const TrackRoute::Point here = path_.at(sHere);
    const float track = std::atan2(vel.x, vel.z);
    const float off = glm::dot(pos - here.at, here.right());
    const float sp = std::max(speed, 10.0f);
    const float limit = glm::radians(p->maxBank - 3.0f);
    const float kappaMax = g * std::tan(limit) / (sp * sp);
    const float lead = sp;
    float bend = 0.0f;
    for (float dz = lead - 6.0f; dz <= lead + 6.0f; dz += 3.0f) bend += signedBend(sHere + dz) / 5.0f;
    // A bend tighter than the plane turns: once the road's heading ahead is more than the plane
    // can turn by the time it gets there (the bank taking a moment to come), the turn starts now,
    // at full bank, and the line back to the road's middle waits until it is round.
    float turned = wrapPi(here.heading - track), lastHeading = here.heading, hard = 0.0f;
    for (float dz = 4.0f; dz <= 160.0f; dz += 4.0f) {
        const float h = path_.at(sHere + dz).heading;
        turned += wrapPi(h - lastHeading);
        lastHeading = h;
        if (dz >= 0.7f * sp && std::abs(turned) > 0.9f * kappaMax * (dz - 0.3f * sp) + 0.05f) {
            hard = std::copysign(1.0f, turned);
            break;
        }
    }
    const float headingErr = wrapPi(track - here.heading);
    const float turnRate =
        hard != 0.0f ? hard
                     : std::clamp(sp * bend - 1.3f * headingErr - 0.4f * std::clamp(off, -8.0f, 8.0f) / sp,
                                  -1.0f, 1.0f);
    const float bankWant = std::clamp(std::atan(turnRate * sp / g), -limit, limit);
    const float bank = std::atan2(-glm::dot(right, glm::vec3(0, 1, 0)), up.y);
    const float rollRate = glm::dot(rb->angularVelocity(), fwd);
    steerTo(std::clamp(2.5f * (bankWant - bank) + 0.3f * rollRate, -1.0f, 1.0f));

    // Pitch: a climb or a sink toward the height wanted, as a nose angle. In a bank the pitch
    // control turns the nose round as much as up, and that pull is what tightens the turn: the
    // turn rate wanted, less what the bank turns by itself, comes from the pitch too.
    const float climb = std::clamp(1.2f * (wantY - pos.y), -16.0f, 6.0f);
    const float pathWant = std::asin(std::clamp(climb / std::max(speed, 10.0f), -0.5f, 0.4f));
    const float nose = std::asin(std::clamp(fwd.y, -1.0f, 1.0f));
    const float pathNow = std::asin(std::clamp(vel.y / std::max(speed, 1.0f), -1.0f, 1.0f));
    const float authority = std::clamp(glm::dot(vel, fwd) / p->takeoffSpeed, 0.2f, 1.0f);
    // Only while banked the way of the turn wanted: pulling in the wrong bank turns it the wrong way.
    const float pull = std::max(turnRate * std::sin(bank), 0.0f) / (p->pitchRate * authority);
    const float hold =
        (3.0f * (pathWant - nose) + 2.0f * (pathWant - pathNow)) / std::max(std::cos(bank), 0.5f);
    pitch_.set(pitchPulse_.next(std::clamp(pull + hold, -1.0f, 1.0f)));

    // Throttle: no faster than the bends ahead can be turned at a bank short of the limit, slowing
    // down on drag alone in time for them; never slower than the wings carry the plane.
    float vmax = 36.0f;
    for (float dz = 0.0f; dz <= 160.0f; dz += 5.0f) {
        const float k = path_.curvature(sHere + dz, 0.002f);
        if (k < 0.002f) continue;
        const float vk =
            std::max(std::sqrt(g * std::tan(glm::radians(p->maxBank - 12.0f)) / k), p->takeoffSpeed);
        vmax = std::min(vmax, std::sqrt(vk * vk + 2.0f * 2.5f * dz));
    }
    vmax = std::max(vmax, p->takeoffSpeed);
    // Well above the height wanted the dive gives the speed.
    race_.set(speed < vmax && pos.y < wantY + 4.0f ? 1.0f : 0.0f);
    nitro_.set(false);
}

// Holds the pedal and nothing else: no steering, no nitro button, no recovering when stuck.
void Driver::driveNaive() {
    steer_.set(0.0f);
    pedal(1.0f, false);
}

Autopilot::Result Driver::play() {
    auto& prefs = rt_.prefs();
    std::string scene;
    const ModeInfo* mode = modeNamed(run_.mode);
    if (!mode) {
        res_.outcome = "unknown mode " + run_.mode + " (ladder, megaramp or free)";
        return res_;
    }
    storeMode(prefs, mode->mode);
    if (mode->level) writeSaved(prefs, *mode->level, run_.level);
    scene = mode->scene;
    writeSaved(prefs, keys::SelectedCar, run_.vehicle);
    rt_.loadScene(scene);
    rt_.flushSceneLoad();
    // The first frame starts the scene: the level is built and the countdown begins. The follow
    // camera reloads the scene once on its first start, as a player sees it do, so wait for the
    // scene that stays.
    for (int i = 0; i < 120; ++i) {
        rt_.frame(run_.dt);
        if (!rt_.sceneChangePending() && LevelsHandlerScript::instance && LevelInfo::current(rt_) &&
            GamePlayScript::instance && VehicleManagerScript::SelectedVehhicle)
            break;
    }

    LevelInfo* info = LevelInfo::current(rt_);
    GamePlayScript* gp = GamePlayScript::instance.get();
    if (!info || !gp || !setUp()) {
        res_.outcome = !info ? "the level could not be set up (no level was built)"
                       : !gp ? "the level could not be set up (no gameplay controller)"
                             : "the vehicle could not be set up";
        res_.outcome += " in scene " + rt_.sceneName();
        return res_;
    }
    LevelData level;
    std::string error;
    if (!LevelLoader::read(rt_.contentDir / info->file, info->file, level, error)) {
        res_.outcome = error;
        return res_;
    }
    path_ = TrackRoute::build(level);
    if (path_.empty()) {
        res_.outcome = "no track to follow from the start point";
        return res_;
    }
    level_ = &level;
    if (run_.trace)
        for (size_t i = 0; i < path_.points().size(); i += 5) {
            const TrackRoute::Point& p = path_.points()[i];
            std::printf("  path %7.1f at %7.2f %6.2f %7.2f heading %6.1f half %5.2f piece %d%s%s\n", p.s,
                        p.at.x, p.at.y, p.at.z, glm::degrees(p.heading), p.halfWidth, p.piece,
                        p.loop >= 0 ? " loop" : "", p.kicker ? " kicker" : "");
        }
    loops_.clear();
    for (const TrackRoute::Loop& l : path_.loops()) loops_.push_back({l});
    loopS_.assign(loops_.size(), -1.0f);
    pieceObjects_.assign(level.pieces.size(), {});
    restSince_.assign(level.pieces.size(), -2.0f);
    bool wasKicker = false;
    for (const TrackRoute::Point& p : path_.points()) {
        if (p.loop >= 0 && loopS_[static_cast<size_t>(p.loop)] < 0) loopS_[static_cast<size_t>(p.loop)] = p.s;
        if (p.kicker && !wasKicker) kickerS_.push_back(p.s);
        wasKicker = p.kicker;
        if (p.moving && p.piece >= 0 && !pieceObjects_[static_cast<size_t>(p.piece)]) {
            const nlohmann::json& j = level.pieces[static_cast<size_t>(p.piece)];
            const std::string name = j.contains("name")
                                         ? j["name"].get<std::string>()
                                         : j["type"].get<std::string>() + std::to_string(p.piece);
            pieceObjects_[static_cast<size_t>(p.piece)] = findAnywhere(rt_, name);
        }
    }
    // Gates that stand off the way (free mode has some, to explore) are not on the autopilot's line.
    gates_.clear();
    std::vector<TrackRoute::Gate> onWay;
    for (const TrackRoute::Gate& g : path_.gates())
        if (!g.finish && g.s >= 0) onWay.push_back(g);
    std::stable_sort(onWay.begin(), onWay.end(),
                     [](const TrackRoute::Gate& a, const TrackRoute::Gate& b) { return a.s < b.s; });
    for (const TrackRoute::Gate& g : onWay) {
        const nlohmann::json& j = level.pieces[static_cast<size_t>(g.piece)];
        const std::string name = j.contains("name") ? j["name"].get<std::string>()
                                                    : j["type"].get<std::string>() + std::to_string(g.piece);
        gates_.push_back({name, findAnywhere(rt_, name)});
    }
    res_.gates = static_cast<int>(gates_.size());
    res_.timeLimit = info->timeLimit;
    const char* kindName = kind_ == Kind::Car ? "car or bus" : kind_ == Kind::Bike ? "motorbike" : "plane";
    if (run_.print)
        std::printf("autoplay: %s level %d (%s), vehicle %d (%s), time limit %g s\n", run_.mode.c_str(),
                    run_.level, info->levelName.c_str(), run_.vehicle, kindName, info->timeLimit);

    Object* canvas = findAnywhere(rt_, "StuntFailedDialog");
    Object* tryAgain = findUnder(canvas, "ContinueButton");
    Object* objective = findAnywhere(rt_, "ObjectiveDialog");
    Object* timeUp = findAnywhere(rt_, "TimeUpDialog");
    Object* riderReset = findAnywhere(rt_, "RiderReset");
    Handle<Object> stunt = canvas, tryAgainH = tryAgain, objectiveH = objective, timeUpH = timeUp,
                   riderResetH = riderReset;

    const float cap = (info->timeLimit > 0 ? info->timeLimit : 240.0f) + 30.0f;
    bool going = false, finishing = false, clockRuns = false;
    float finishAt = 0, startAt = 0, goAt = 1e9f;
    int triesSeen = GamePlayScript::resetTries;
    say("%7.2f countdown%s\n", 0.0f);
    while (true) {
        const float t = static_cast<float>(rt_.time().time);
        gp = GamePlayScript::instance.get();
        if (!gp || rt_.sceneChangePending()) {
            res_.outcome = "the run's scene went away";
            break;
        }
        if (run_.seconds && rt_.time().unscaledTime >= *run_.seconds) {
            res_.outcome = "stopped at --seconds";
            say("%7.2f stopped: --seconds reached%s\n", t);
            break;
        }
        if (t > cap) {
            res_.outcome = "gave up";
            say("%7.2f gave up: still going long after the time limit%s\n", t);
            break;
        }
        watchObstacles();
        if (shown(objectiveH.get()) && !going) {
            if (Object* ok = findUnder(objectiveH.get(), "OKButton"); tap(ok))
                say("%7.2f objective read, OK%s\n", t);
        }
        const bool controls = gp->Controls && gp->Controls->activeSelf();
        if (!going && controls) {
            going = true;
            goAt = t;
            say("%7.2f go%s\n", t);
        }
        // The run's time counts from the end of the countdown, as the time bar and the trial
        // clock do; a mega-ramp run shows its controls, and rolls, before that.
        if (!clockRuns && gp->countdownOver) {
            clockRuns = true;
            startAt = t;
            if (goAt < t) say("%7.2f countdown over: the clock runs%s\n", t);
        }
        watchGates(t);
        if (finishing) {
            if (gp->CompleteDialog && gp->CompleteDialog->activeSelf()) {
                say("%7.2f level-complete screen%s\n", t);
                break;
            }
            if (t - finishAt > 5.0f) break;
        } else if (gp->completeImg && gp->completeImg->object().activeSelf()) {
            finishing = true;
            finishAt = t;
            res_.finished = true;
            res_.raceSeconds = t - startAt;
            char buf[96];
            std::snprintf(buf, sizeof buf, " in %.2f s of %g s", res_.raceSeconds, info->timeLimit);
            say("%7.2f finish reached%s\n", t, buf);
            releaseAll();
            for (size_t j = 0; j < gates_.size() && res_.gateMissed.empty(); ++j)
                if (!gates_[j].passed)
                    res_.gateMissed = gates_[j].name + " (gate " + std::to_string(j + 1) + " of " +
                                      std::to_string(gates_.size()) + "), not passed at the finish";
        }
        if (gp->failedImg && gp->failedImg->object().activeSelf()) {
            res_.outcome = "failed";
            say("%7.2f level failed%s\n", t);
            break;
        }
        if (shown(timeUpH.get())) {
            res_.outcome = "time is up";
            say("%7.2f time is up%s\n", t);
            break;
        }
        if (GamePlayScript::resetTries < triesSeen) {
            triesSeen = GamePlayScript::resetTries;
            res_.triesSpent = 3 - triesSeen;
            say("%7.2f obstacle hit, back to the checkpoint; tries left %s\n", t, std::to_string(triesSeen));
        }
        if (going && !finishing) {
            if (shown(stunt.get())) {
                releaseAll();
                crashedFor_ += run_.dt;
                // The same run again from the same place ends the same way: a driver that only
                // holds the pedal stops trying after a few.
                if (run_.naive && res_.crashes >= 3) {
                    res_.outcome = "gave up";
                    say("%7.2f gave up after three crashes%s\n", t);
                    break;
                }
                if (crashedFor_ > 0.4f && tap(tryAgainH.get())) {
                    ++res_.crashes;
                    crashedFor_ = 0;
                    slowFor_ = 0;
                    say("%7.2f crashed; pressed TRY AGAIN%s\n", t);
                }
            } else if (BikePhysics* b = bike_.get(); b && b->crash) {
                releaseAll();
                bikeDownFor_ += run_.dt;
                if (bikeDownFor_ > 1.0f && tap(riderResetH.get())) {
                    bikeDownFor_ = 0;
                    ++res_.recoveries;
                    say("%7.2f fell off; pressed GET ON%s\n", t);
                }
            } else if (controls) {
                crashedFor_ = 0;
                bikeDownFor_ = 0;
                if (run_.naive)
                    driveNaive();
                else
                    drive(run_.dt);
            }
        }
        if (run_.trace && going && t >= nextTrace_) {
            nextTrace_ = t + 0.25f;
            if (Object* v = vehicle_.get()) {
                const glm::vec3 p = v->position(), f = v->forward(), u = v->up();
                const glm::vec3 vel = body_ ? body_->velocity() : glm::vec3(0.0f);
                std::printf(
                    "  trace %6.2f pos %7.2f %6.2f %7.2f fwd %5.2f %5.2f %5.2f up %5.2f vel %6.2f %6.2f "
                    "%6.2f lane %6.2f\n",
                    t, p.x, p.y, p.z, f.x, f.y, f.z, u.y, vel.x, vel.y, vel.z, laneX_);
            }
        }
        rt_.frame(run_.dt);
    }
    res_.simSeconds = static_cast<float>(rt_.time().time);
    if (res_.finished) res_.outcome = "finished";
    return res_;
}

}  // namespace

Autopilot::Result Autopilot::play(Runtime& rt, const Run& run) {
    Driver d(rt, run);
    return d.play();
}

int Autopilot::main(Runtime& rt, const Options& opt) {
    Run run;
    run.mode = opt.autoplayMode.empty() ? "ladder" : opt.autoplayMode;
    run.level = opt.autoplayLevel;
    run.vehicle = opt.vehicle < 0 ? 0 : opt.vehicle;
    run.dt = opt.dt;
    run.seconds = opt.seconds;
    run.naive = opt.naive;
    run.trace = std::getenv("LOOPLINE_AUTOPILOT_TRACE") != nullptr;
    if (run.vehicle > 15) {
        std::fprintf(stderr, "loopline: vehicle %d is not in the garage (0 to 15)\n", run.vehicle);
        return 2;
    }
    const int levels = run.mode == "megaramp" ? 10 : 20;
    if (run.mode != "free" && (run.level < 1 || run.level > levels)) {
        std::fprintf(stderr, "loopline: the %s ladder has levels 1 to %d\n", run.mode.c_str(), levels);
        return 2;
    }
    Result r = play(rt, run);
    std::printf(
        "result: %s; %.2f s driven%s, %d of %d checkpoint(s), %d tr%s spent, %d crash(es), %d recover%s\n",
        r.outcome.c_str(), r.raceSeconds,
        r.timeLimit > 0 ? (" of " + std::to_string(static_cast<int>(r.timeLimit)) + " s").c_str() : "",
        r.checkpoints, r.gates, r.triesSpent, r.triesSpent == 1 ? "y" : "ies", r.crashes, r.recoveries,
        r.recoveries == 1 ? "y" : "ies");
    std::printf("simulated: %.2f s of game time\n", r.simSeconds);
    if (TimeTrialScript* t = TimeTrialScript::instance.get(); t && t->finished)
        std::printf("trial: %s %d vehicle %d %.2f s, medal %s%s\n", t->mode.c_str(), t->level, t->vehicle,
                    t->millis() / 1000.0, t->medal.c_str(), t->newRecord ? ", new record" : "");
    // What tools/medals.py writes into the level file when this run is vehicle 0's.
    if (TimeTrialScript* t = TimeTrialScript::instance.get(); t && t->finished && LevelInfo::current(rt)) {
        const Medals m = Medals::fromAuthor(static_cast<float>(t->millis() / 1000.0));
        std::printf("medal times: author %.2f gold %.1f silver %.1f bronze %.1f track %s\n", m.author, m.gold,
                    m.silver, m.bronze, LevelInfo::current(rt)->trackChecksum.c_str());
    }
    if (TimeTrialScript* t = TimeTrialScript::instance.get(); t && !t->lastReplayFile.empty())
        std::printf("replay: %s\n", t->lastReplayFile.c_str());
    // The finish counts only through every gate of the way, in order.
    if (r.finished && !r.gateMissed.empty()) std::printf("missed the gate %s\n", r.gateMissed.c_str());
    return r.finished && r.gateMissed.empty() ? 0 : 1;
}

}  // namespace ll
