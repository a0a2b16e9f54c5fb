#include "game/effects/SkidMarks.hpp"

#include <algorithm>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Device.hpp"
#include "game/effects/EffectParticles.hpp"

namespace ll {

SkidMarks& SkidMarks::build(Object& o, int capacity) {
    auto& marks = o.addComponent<SkidMarks>();
    marks.capacity = capacity;
    marks.mesh_ = std::make_shared<Mesh>();
    marks.mesh_->dynamic = true;
    marks.mesh_->refresh = [&marks, alive = std::weak_ptr<const void>(marks.lifeToken())] {
        if (!alive.expired()) marks.fillMesh();
    };
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = marks.mesh_;
    r.color = {0.05f, 0.05f, 0.06f, 0.99f};
    r.castShadows = false;
    r.edges = false;
    return marks;
}

void SkidMarks::fitRing() {
    const size_t want =
        static_cast<size_t>(EffectParticles::limitFor(capacity, runtime().device().qualityLevel()));
    if (ring_.size() == want) return;
    ring_.assign(want, Piece{});
    next_ = 0;
    newest_ = -1e9;
    ordered_ = true;
    showing_ = laidSince_ = 0;
    countedAt_ = -1e9;
    if (!mesh_) return;
    mesh_->positions.reserve(want * 4);
    mesh_->normals.reserve(want * 4);
    mesh_->uvs.reserve(want * 4);
    mesh_->colors.reserve(want * 4);
    mesh_->indices.reserve(want * 6);
}

void SkidMarks::lay(int track, glm::vec3 point, glm::vec3 normal, glm::vec3 across, float width,
                    float strength) {
    if (track < 0 || track >= kTracks) return;
    fitRing();
    Track& t = tracks_[static_cast<size_t>(track)];
    const glm::vec3 lifted = point + normal * kLift, half = across * (width * 0.5f);
    const glm::vec3 left = lifted - half, right = lifted + half;
    const float moved = glm::distance(point, t.point);
    if (t.down && moved < minStep) return;
    if (t.down && moved <= maxStep && !ring_.empty()) {
        Piece& p = ring_[next_];
        next_ = (next_ + 1) % ring_.size();
        p.corner[0] = t.left;
        p.corner[1] = t.right;
        p.corner[2] = right;
        p.corner[3] = left;
        p.normal = normal;
        p.born = runtime().time().time;
        p.strength = std::clamp(strength, 0.0f, 1.0f);
        // A clock that ran back breaks the ring's age order: full passes from then on.
        if (p.born < newest_) ordered_ = false;
        newest_ = std::max(newest_, p.born);
        ++laidSince_;
    }
    t.down = true;
    t.point = point;
    t.left = left;
    t.right = right;
}

void SkidMarks::lift(int track) {
    if (track >= 0 && track < kTracks) tracks_[static_cast<size_t>(track)].down = false;
}

template <class F>
void SkidMarks::forEachShowing(double now, F&& f) const {
    auto visit = [&](const Piece& p) {
        const float age = static_cast<float>(now - p.born);
        if (age >= 0.0f && age < fade) f(p, age);
    };
    const size_t n = ring_.size();
    if (!ordered_ || n == 0) {
        for (const Piece& p : ring_) visit(p);
        return;
    }
    // Laid in ring order at a clock that never runs back, the pieces from next_ on grow younger,
    // so the ones still showing are the youngest few: walk back over those only, then visit them
    // in ring index order as the full pass would.
    const size_t live = youngestShowing(now, nullptr);
    const size_t first = (next_ + n - live) % n;
    if (first + live <= n) {
        for (size_t i = first; i < first + live; ++i) visit(ring_[i]);
    } else {
        for (size_t i = 0; i < first + live - n; ++i) visit(ring_[i]);
        for (size_t i = first; i < n; ++i) visit(ring_[i]);
    }
}

// How many of the youngest pieces, walking back from the newest, are younger than the fade; of
// those, how many were laid by now (a clock set back leaves some from its future).
size_t SkidMarks::youngestShowing(double now, size_t* laid) const {
    const size_t n = ring_.size();
    size_t live = 0, past = 0;
    for (size_t i = next_; live < n; ++live) {
        i = (i == 0 ? n : i) - 1;
        const float age = static_cast<float>(now - ring_[i].born);
        if (!(age < fade)) break;
        if (age >= 0.0f) ++past;
    }
    if (laid) *laid = past;
    return live;
}

void SkidMarks::onLateFrame() {
    fitRing();
    const double now = runtime().time().time;
    pieces = 0;
    if (!mesh_) return;
    // Even the youngest piece has faded and the mesh is already empty: nothing to show.
    if (!drawn_ && static_cast<float>(now - newest_) >= fade) {
        showing_ = laidSince_ = 0;
        countedAt_ = now;
        return;
    }
    updatedAt_ = now;
    if (ordered_ && !ring_.empty()) {
        size_t laid = 0;
        if (now >= countedAt_ && newest_ <= now) {
            // Every piece is laid by now and ages grow toward the old end: those that faded
            // since the last count leave from that end, the rest still show.
            const size_t n = ring_.size();
            size_t live = std::min(n, showing_ + laidSince_);
            for (size_t i = (next_ + n - live) % n; live > 0; i = (i + 1) % n, --live)
                if (static_cast<float>(now - ring_[i].born) < fade) break;
            showing_ = laid = live;
        } else {
            showing_ = youngestShowing(now, &laid);
        }
        laidSince_ = 0;
        countedAt_ = now;
        pieces = static_cast<int>(laid);
    } else {
        forEachShowing(now, [&](const Piece&, float) { ++pieces; });
    }
    stale_ = stale_ || pieces > 0 || drawn_;
    drawn_ = pieces > 0;
}

void SkidMarks::fillMesh() const {
    if (!stale_ || !mesh_) return;
    stale_ = false;
    Mesh& m = *mesh_;
    m.clearTriangles();
    forEachShowing(updatedAt_, [&](const Piece& p, float age) {
        // A light slide still leaves a mark that reads; a hard one a dark one.
        const float a = darkness * (0.35f + 0.65f * p.strength) * (1.0f - age / fade);
        const auto base = static_cast<uint32_t>(m.positions.size());
        static const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            m.positions.push_back(p.corner[k]);
            m.normals.push_back(p.normal);
            m.uvs.push_back(uv[k]);
            m.colors.push_back({1.0f, 1.0f, 1.0f, a});
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    });
    ++m.revision;
}

}  // namespace ll

LL_REFLECT(SkidMarks) {
    r.field("capacity", &SkidMarks::capacity);
    r.field("fade", &SkidMarks::fade);
    r.field("pieces", &SkidMarks::pieces);
}
