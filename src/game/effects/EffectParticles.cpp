#include "game/effects/EffectParticles.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Device.hpp"

namespace ll {

EffectParticles& EffectParticles::build(Object& o, Shape shape, int capacity) {
    auto& fx = o.addComponent<EffectParticles>();
    fx.shape = shape;
    fx.capacity = capacity;
    fx.mesh_ = std::make_shared<Mesh>();
    fx.mesh_->dynamic = true;
    fx.mesh_->refresh = [&fx, alive = std::weak_ptr<const void>(fx.lifeToken())] {
        if (!alive.expired()) fx.fillMesh();
    };
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = fx.mesh_;
    r.castShadows = false;
    r.edges = false;
    // See-through, so it is drawn after the world with the particles' own alpha.
    r.color = {1.0f, 1.0f, 1.0f, 0.99f};
    switch (shape) {
        case Shape::Puff:
            r.texture = "puff";
            r.glow = 0.5f;  // smoke is lit but stays pale in the shade
            break;
        case Shape::Spark:
            r.glow = 1.0f;
            break;
        case Shape::Shard:
            r.glow = 0.3f;
            break;
    }
    return fx;
}

float EffectParticles::share(int quality) {
    return static_cast<float>(std::clamp(quality, 0, 5) + 1) / 6.0f;
}

int EffectParticles::limitFor(int capacity, int quality) {
    return std::max(std::min(capacity, 8), static_cast<int>(static_cast<float>(capacity) * share(quality)));
}

void EffectParticles::fitPool() {
    const size_t want = static_cast<size_t>(limitFor(capacity, runtime().device().qualityLevel()));
    if (pool_.size() == want) return;
    // Only when the quality changes: the pool and the mesh are sized once for it.
    pool_.resize(want);
    next_ = next_ % want;
    span_ = want;
    if (!mesh_) return;
    const size_t corners = shape == Shape::Shard ? 3 : 4;
    mesh_->positions.reserve(want * corners);
    mesh_->normals.reserve(want * corners);
    mesh_->uvs.reserve(want * corners);
    mesh_->colors.reserve(want * corners);
    mesh_->indices.reserve(want * 6);
}

void EffectParticles::emit(glm::vec3 at, glm::vec3 velocity, float size, float life, glm::vec4 colour,
                           float floorHeight) {
    fitPool();
    if (pool_.empty() || life <= 0.0f) return;
    Particle& p = pool_[next_];
    next_ = (next_ + 1) % pool_.size();
    span_ = std::min(span_ + 1, pool_.size());
    p.position = at;
    p.velocity = velocity;
    p.colour = colour;
    p.size = size;
    p.age = 0.0f;
    p.life = life;
    p.floor = floorHeight;
    p.seed = static_cast<uint32_t>(emitted) * 2654435761u;
    ++emitted;
    mayLive_ = true;
}

void EffectParticles::onLateFrame() {
    fitPool();
    const float dt = runtime().time().deltaTime;
    const size_t n = pool_.size();
    if (n == 0) {
        alive = 0;
        return;
    }
    // The span in ring order, as one or two runs of the pool.
    const size_t first = (next_ + n - span_) % n;
    const size_t firstEnd = std::min(first + span_, n), wrapped = first + span_ - firstEnd;
    auto live = [](const Particle& p) { return p.age < p.life; };
    // Only an emit brings one to life, so an empty pool stays empty without a look at it.
    const bool any = mayLive_ && (std::any_of(pool_.begin() + first, pool_.begin() + firstEnd, live) ||
                                  std::any_of(pool_.begin(), pool_.begin() + wrapped, live));
    if (!any && !drawn_) {
        alive = 0;
        return;
    }
    alive = 0;
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    auto fly = [&](Particle& p) {
        if (p.age >= p.life) return;
        p.age += dt;
        if (p.age >= p.life) return;
        p.velocity.y -= gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        if (p.position.y < p.floor) {
            p.position.y = p.floor;
            // A hard fall bounces; a soft one stays down, so a resting shard lies still.
            p.velocity.y = p.velocity.y < -1.5f ? -p.velocity.y * bounce : 0.0f;
            p.velocity.x *= 0.6f;
            p.velocity.z *= 0.6f;
        }
        ++alive;
    };
    for (size_t i = first; i < firstEnd; ++i) fly(pool_[i]);
    for (size_t i = 0; i < wrapped; ++i) fly(pool_[i]);
    // The dead at the span's old end are out of it; a slot comes back only through an emit.
    for (size_t i = first; span_ > 0 && !live(pool_[i]); i = (i + 1) % n) --span_;
    // Built again only while something shows or to clear the last of it.
    stale_ = stale_ || alive > 0 || drawn_;
    drawn_ = alive > 0;
    mayLive_ = drawn_;
}

void EffectParticles::fillMesh() const {
    if (!stale_ || !mesh_) return;
    stale_ = false;
    // Finding the camera walks the whole world; it is asked only when there is something to face.
    glm::vec3 eye(0.0f, 10.0f, -10.0f), right(1, 0, 0), up(0, 1, 0);
    if (alive > 0)
        if (Camera* cam = Camera::main(runtime())) {
            const Object& c = cam->object();
            eye = c.position();
            right = c.right();
            up = c.up();
        }
    Mesh& m = *mesh_;
    m.clearTriangles();
    for (const Particle& p : pool_)
        if (p.age < p.life) append(p, eye, right, up);
    ++m.revision;
}

void EffectParticles::append(const Particle& p, glm::vec3 eye, glm::vec3 right, glm::vec3 up) const {
    Mesh& m = *mesh_;
    const float t = p.age / p.life;
    const auto base = static_cast<uint32_t>(m.positions.size());
    // The corners are written in place: four growing arrays checked once, not at every corner.
    const size_t corners = shape == Shape::Shard ? 3 : 4;
    m.positions.resize(base + corners);
    m.normals.resize(base + corners);
    m.uvs.resize(base + corners);
    m.colors.resize(base + corners);
    size_t slot = base;
    auto corner = [&](glm::vec3 at, glm::vec3 n, glm::vec2 uv, glm::vec4 c) {
        m.positions[slot] = at;
        m.normals[slot] = n;
        m.uvs[slot] = uv;
        m.colors[slot] = c;
        ++slot;
    };
    const glm::vec3 toEye = glm::normalize(eye - p.position + glm::vec3(0.0f, 1e-4f, 0.0f));
    switch (shape) {
        case Shape::Puff: {
            const float s = p.size * (1.0f + growth * p.age);
            // Full at once (a fast car leaves its smoke behind within a few frames), out slowly.
            const float a = p.colour.a * (1.0f - t) * (1.0f - t);
            const glm::vec4 c{glm::vec3(p.colour), a};
            const glm::vec3 r = right * s, u = up * s;
            corner(p.position - r - u, toEye, {0, 0}, c);
            corner(p.position + r - u, toEye, {1, 0}, c);
            corner(p.position + r + u, toEye, {1, 1}, c);
            corner(p.position - r + u, toEye, {0, 1}, c);
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            break;
        }
        case Shape::Spark: {
            // The streak is what the eye keeps of the last few hundredths of a second.
            const glm::vec3 tail = p.position - p.velocity * 0.035f;
            glm::vec3 side = glm::cross(p.position - tail, toEye);
            const float len = glm::length(side);
            side = len > 1e-5f ? side / len * p.size : right * p.size;
            const glm::vec3 hot = glm::mix(glm::vec3(1.0f, 0.95f, 0.75f), glm::vec3(1.0f, 0.35f, 0.05f), t);
            const glm::vec4 c{hot * glm::vec3(p.colour), p.colour.a * (1.0f - t * t)};
            corner(p.position + side, toEye, {0, 0}, c);
            corner(p.position - side, toEye, {1, 0}, c);
            corner(tail - side, toEye, {1, 1}, c);
            corner(tail + side, toEye, {0, 1}, c);
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            break;
        }
        case Shape::Shard: {
            // Each shard tumbles about an axis of its own; resting on the floor it stops.
            const uint32_t h = p.seed;
            const glm::vec3 axis = glm::normalize(glm::vec3(static_cast<float>(h & 255u) - 127.5f,
                                                            static_cast<float>((h >> 8) & 255u) - 127.5f,
                                                            static_cast<float>((h >> 16) & 255u) - 127.5f) +
                                                  glm::vec3(0.0f, 0.0f, 1e-3f));
            const float rate = 5.0f + static_cast<float>((h >> 24) & 7u) * 1.5f;
            const bool resting = p.position.y <= p.floor + 1e-4f && p.velocity.y == 0.0f;
            const glm::quat q =
                resting ? glm::angleAxis(static_cast<float>(h & 1023u) * 0.01f, glm::vec3(0, 1, 0)) *
                              glm::angleAxis(-1.5707963f, glm::vec3(1, 0, 0))  // flat on the floor
                        : glm::angleAxis(rate * p.age, axis);
            const float s = p.size;
            const glm::vec3 a = q * glm::vec3(0.0f, s, 0.0f), b = q * glm::vec3(-0.6f * s, -0.5f * s, 0.0f),
                            c3 = q * glm::vec3(0.7f * s, -0.4f * s, 0.0f);
            const glm::vec3 n = q * glm::vec3(0.0f, 0.0f, 1.0f);
            const glm::vec4 c{glm::vec3(p.colour), p.colour.a * std::min(1.0f, (1.0f - t) * 4.0f)};
            corner(p.position + a, n, {0.5f, 1}, c);
            corner(p.position + b, n, {0, 0}, c);
            corner(p.position + c3, n, {1, 0}, c);
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
            break;
        }
    }
}

}  // namespace ll

LL_REFLECT(EffectParticles) {
    r.field("shape", &EffectParticles::shape, {"Puff", "Spark", "Shard"});
    r.field("capacity", &EffectParticles::capacity);
    r.field("gravity", &EffectParticles::gravity);
    r.field("drag", &EffectParticles::drag);
    r.field("growth", &EffectParticles::growth);
    r.field("alive", &EffectParticles::alive);
    r.field("emitted", &EffectParticles::emitted);
}
