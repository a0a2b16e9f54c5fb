#include "render/MeshCache.hpp"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/mesh/MeshBuilder.hpp"

namespace ll {

namespace {

using PointKey = MeshBuilder::PointKey;

// Boundary edges and edges between faces meeting at more than ~25 degrees. Edges are matched
// by their quantised end points through one sorted list of (edge, face) pairs: a node-based map
// of every edge of a merged scenery mesh took tens of megabytes while a level loaded.
std::vector<uint32_t> creaseEdges(const Mesh& m, const std::vector<uint32_t>& idx) {
    std::vector<PointKey> keys(m.positions.size());
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = MeshBuilder::pointKey(m.positions[i]);
    const size_t faces = idx.size() / 3;
    std::vector<glm::vec3> normals(faces);
    struct Side {
        uint32_t a, b, face;  // a's key is not above b's
    };
    std::vector<Side> sides;
    sides.reserve(faces * 3);
    for (size_t t = 0; t < faces; ++t) {
        const uint32_t v[3] = {idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]};
        glm::vec3 n =
            glm::cross(m.positions[v[1]] - m.positions[v[0]], m.positions[v[2]] - m.positions[v[0]]);
        const float len = glm::length(n);
        if (len < 1e-12f) continue;
        normals[t] = n / len;
        for (int e = 0; e < 3; ++e) {
            uint32_t a = v[e], b = v[(e + 1) % 3];
            if (keys[b] < keys[a]) std::swap(a, b);
            sides.push_back({a, b, static_cast<uint32_t>(t)});
        }
    }
    // Stable, so each edge's first face stays the one met first, as the normal it is compared with.
    std::stable_sort(sides.begin(), sides.end(), [&](const Side& x, const Side& y) {
        if (keys[x.a] != keys[y.a]) return keys[x.a] < keys[y.a];
        return keys[x.b] < keys[y.b];
    });
    std::vector<uint32_t> out;
    for (size_t i = 0; i < sides.size();) {
        const Side& first = sides[i];
        size_t j = i + 1;
        bool crease = false;
        for (; j < sides.size() && keys[sides[j].a] == keys[first.a] && keys[sides[j].b] == keys[first.b];
             ++j)
            if (std::abs(glm::dot(normals[first.face], normals[sides[j].face])) < 0.9f) crease = true;
        if (j - i == 1 || crease) {
            out.push_back(first.a);
            out.push_back(first.b);
        }
        i = j;
    }
    return out;
}

// Signed normalised 2_10_10_10: x in the low bits, w unused.
uint32_t packNormal(const glm::vec3& n) {
    auto bits = [](float v) {
        const int i = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f));
        return static_cast<uint32_t>(i) & 0x3ffu;
    };
    return bits(n.x) | (bits(n.y) << 10) | (bits(n.z) << 20);
}

// Into the bound element buffer, 16-bit when every index fits.
void uploadIndices(const std::vector<uint32_t>& idx, bool shortIndices, std::vector<uint16_t>& scratch,
                   GLenum usage) {
    if (shortIndices) {
        scratch.assign(idx.begin(), idx.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(uint16_t)),
                     scratch.data(), usage);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), usage);
    }
}

}  // namespace

MeshCache::~MeshCache() {
    for (auto& [k, e] : entries_) release(e.gpu);
    for (Block& b : blocks_) {
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
        if (b.buffer) glDeleteBuffers(1, &b.buffer);
    }
}

size_t MeshCache::blocks() const {
    return static_cast<size_t>(
        std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.buffer != 0; }));
}

void MeshCache::vertexAttribs() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
}

bool MeshCache::place(GpuMesh& g, size_t vertexCount, const std::vector<uint32_t>& idx,
                      const std::vector<uint32_t>& edges) {
    auto slotsFor = [](size_t bytes) {
        return static_cast<uint32_t>((bytes + sizeof(Vertex) - 1) / sizeof(Vertex));
    };
    const auto vertexSlots = static_cast<uint32_t>(vertexCount);
    const uint32_t indexSlots = slotsFor(idx.size() * sizeof(uint16_t)),
                   edgeSlots = slotsFor(edges.size() * sizeof(uint16_t));
    const uint64_t total = uint64_t{vertexSlots} + indexSlots + edgeSlots;
    if (vertexCount > 0xffff || total > kBlockSlots) return false;
    const auto count = static_cast<uint32_t>(total);
    int at = -1;
    uint32_t first = SlotArena::kNone;
    for (size_t b = 0; b < blocks_.size() && at < 0; ++b)
        if (blocks_[b].buffer && (first = blocks_[b].slots.take(count)) != SlotArena::kNone)
            at = static_cast<int>(b);
    if (at < 0) {
        auto spare =
            std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.buffer == 0; });
        if (spare == blocks_.end()) spare = blocks_.insert(blocks_.end(), Block{});
        Block& b = *spare;
        b.slots = SlotArena(kBlockSlots);
        glGenBuffers(1, &b.buffer);
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kBlockSlots * sizeof(Vertex)), nullptr,
                     GL_STATIC_DRAW);
        vertexAttribs();
        glDisableVertexAttribArray(12);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffer);
        glBindVertexArray(0);
        at = static_cast<int>(spare - blocks_.begin());
        first = b.slots.take(count);
    }
    Block& b = blocks_[static_cast<size_t>(at)];
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    const size_t base = size_t{first} * sizeof(Vertex);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base),
                    static_cast<GLsizeiptr>(vertexCount * sizeof(Vertex)), vertexScratch_.data());
    auto put = [&](const std::vector<uint32_t>& list, size_t offset) {
        if (list.empty()) return;
        shortScratch_.assign(list.begin(), list.end());
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                        static_cast<GLsizeiptr>(shortScratch_.size() * sizeof(uint16_t)),
                        shortScratch_.data());
    };
    g.indexOffset = base + size_t{vertexSlots} * sizeof(Vertex);
    g.edgeOffset = g.indexOffset + size_t{indexSlots} * sizeof(Vertex);
    put(idx, g.indexOffset);
    put(edges, g.edgeOffset);
    g.vao = b.vao;
    g.edgeVao = edges.empty() ? 0 : b.vao;
    g.baseVertex = static_cast<GLint>(first);
    g.indexType = GL_UNSIGNED_SHORT;
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.edgeCount = static_cast<GLsizei>(edges.size());
    g.colored = false;
    g.block = at;
    g.firstSlot = first;
    g.slots = count;
    return true;
}

const GpuMesh* MeshCache::get(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh) return nullptr;
    if (mesh->refresh) mesh->refresh();
    auto it = entries_.find(mesh.get());
    if (it == entries_.end() && !collected_) {
        // New meshes come with a new scene: the last one's copies go first, not seconds later
        // beside the new ones.
        collect();
        collected_ = true;
    }
    if (it != entries_.end()) {
        // The same address may be a new mesh once the old one died.
        if (it->second.mesh.lock() == mesh) {
            // A draw-only mesh whose arrays went is drawn from its copy; an emptied effect is not.
            if (mesh->positions.empty()) return mesh->drawOnly && !mesh->dynamic ? &it->second.gpu : nullptr;
            if (it->second.revision != mesh->revision) {
                upload(*mesh, it->second.gpu);
                it->second.gpu.closed = !mesh->dynamic && MeshBuilder::isClosed(*mesh);
                it->second.revision = mesh->revision;
            }
            return &it->second.gpu;
        }
        release(it->second.gpu);
        entries_.erase(it);
    }
    if (mesh->positions.empty()) return nullptr;
    Entry e{mesh, {}, mesh->revision};
    upload(*mesh, e.gpu);
    // Checked once per mesh; effects rebuilt every frame are drawn from both sides anyway.
    e.gpu.closed = !mesh->dynamic && MeshBuilder::isClosed(*mesh);
    const GpuMesh* g = &entries_.emplace(mesh.get(), e).first->second.gpu;
    if (mesh->drawOnly && !mesh->dynamic) {
        // The driver holds its own copy now, so the arrays go at once: a level's first frame
        // uploads it all, and would otherwise hold both copies of every piece of scenery.
        // Meshes are made mutable and only shared as const for drawing, so this is sound.
        const_cast<Mesh&>(*mesh).freeTriangles();
        ++released_;
    }
    return g;
}

void MeshCache::endFrame() {
    // The arrays let go this frame sat in the middle of the heap, under what the level's first
    // frame allocated after them: hand their pages back instead of leaving holes the size of
    // the scenery.
    if (released_ != trimmedAt_) malloc_trim(0);
    trimmedAt_ = released_;
    collected_ = false;
}

void MeshCache::collect() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.mesh.expired()) {
            release(it->second.gpu);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void MeshCache::upload(const Mesh& m, GpuMesh& g) {
    // A static mesh goes up again only when it was changed, so it starts over; an effect keeps
    // its own buffers from frame to frame.
    if (!m.dynamic || g.block >= 0) release(g);
    const size_t n = m.positions.size();
    std::vector<uint32_t>& idx = indexScratch_;
    idx.clear();
    for (uint32_t i : m.indices)
        if (i < n) idx.push_back(i);
    idx.resize(idx.size() / 3 * 3);
    if (m.indices.empty())
        for (uint32_t i = 0; i + 2 < n; i += 3) idx.insert(idx.end(), {i, i + 1, i + 2});

    std::vector<Vertex>& verts = vertexScratch_;
    verts.assign(n, Vertex{});
    for (size_t i = 0; i < n; ++i) {
        verts[i].pos = m.positions[i];
        // Without UVs a texture is laid on the ground plane.
        verts[i].uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(m.positions[i].x, m.positions[i].z) * 0.25f;
    }
    if (m.normals.size() >= n) {
        for (size_t i = 0; i < n; ++i) verts[i].normal = packNormal(m.normals[i]);
    } else {
        std::vector<glm::vec3>& normals = normalScratch_;
        normals.assign(n, glm::vec3(0.0f));
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            glm::vec3 a = m.positions[idx[t]], b = m.positions[idx[t + 1]], c = m.positions[idx[t + 2]];
            glm::vec3 fn = glm::cross(b - a, c - a);
            for (int k = 0; k < 3; ++k) normals[idx[t + k]] += fn;
        }
        for (size_t i = 0; i < n; ++i) {
            float len = glm::length(normals[i]);
            verts[i].normal = packNormal(len > 0 ? normals[i] / len : glm::vec3(0, 1, 0));
        }
    }
    // Long meshes are drawn a cluster at a time where only part of them is in view.
    g.clusters = m.dynamic ? std::vector<MeshClusters::Cluster>{} : MeshClusters::build(m.positions, idx);
    const bool shortIndices = n <= 0xffff;
    g.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

    glm::vec3 lo = m.positions[0], hi = m.positions[0];
    for (auto& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    g.center = (lo + hi) * 0.5f;
    g.radius = 0;
    for (auto& p : m.positions) g.radius = std::max(g.radius, glm::length(p - g.center));

    const bool colored = m.colors.size() >= n;
    if (!m.dynamic && !colored) {
        std::vector<uint32_t> edges = creaseEdges(m, idx);
        if (place(g, n, idx, edges)) {
            std::vector<uint32_t>().swap(indexScratch_);
            std::vector<uint16_t>().swap(shortScratch_);
            std::vector<glm::vec3>().swap(normalScratch_);
            std::vector<Vertex>().swap(vertexScratch_);
            return;
        }
    }
    const bool fresh = g.vao == 0;
    if (fresh) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    const GLenum usage = m.dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                 usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    uploadIndices(idx, shortIndices, shortScratch_, usage);
    vertexAttribs();
    g.indexCount = static_cast<GLsizei>(idx.size());
    // Per-vertex colours ride in a buffer of their own, so plain meshes carry none.
    g.colored = m.colors.size() >= n;
    if (g.colored) {
        if (!g.colorVbo) glGenBuffers(1, &g.colorVbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.colorVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(glm::vec4)), m.colors.data(), usage);
        glEnableVertexAttribArray(12);
        glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
    } else {
        glDisableVertexAttribArray(12);
    }
    // Crease lines of an earlier upload would index vertices that may be gone.
    if (g.edgeVao) {
        glDeleteVertexArrays(1, &g.edgeVao);
        glDeleteBuffers(1, &g.edgeEbo);
        g.edgeVao = g.edgeEbo = 0;
        g.edgeCount = 0;
    }
    if (m.dynamic) {
        glBindVertexArray(0);
        return;
    }

    std::vector<uint32_t> edges = creaseEdges(m, idx);
    if (!edges.empty()) {
        glGenVertexArrays(1, &g.edgeVao);
        glGenBuffers(1, &g.edgeEbo);
        glBindVertexArray(g.edgeVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        vertexAttribs();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.edgeEbo);
        uploadIndices(edges, shortIndices, shortScratch_, GL_STATIC_DRAW);
        g.edgeCount = static_cast<GLsizei>(edges.size());
    }
    glBindVertexArray(0);
    // Static meshes go up once, at a level's start: the scratch keeps no merged scenery's size,
    // while rebuilt effects keep theirs.
    if (m.dynamic) return;
    std::vector<uint32_t>().swap(indexScratch_);
    std::vector<uint16_t>().swap(shortScratch_);
    std::vector<glm::vec3>().swap(normalScratch_);
    std::vector<Vertex>().swap(vertexScratch_);
}

void MeshCache::release(GpuMesh& g) {
    if (g.block >= 0) {
        Block& b = blocks_[static_cast<size_t>(g.block)];
        b.slots.give(g.firstSlot, g.slots);
        if (b.slots.empty()) {
            glDeleteVertexArrays(1, &b.vao);
            glDeleteBuffers(1, &b.buffer);
            b.vao = b.buffer = 0;
        }
        g = {};
        return;
    }
    glDeleteVertexArrays(1, &g.vao);
    glDeleteVertexArrays(1, &g.edgeVao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
    glDeleteBuffers(1, &g.edgeEbo);
    glDeleteBuffers(1, &g.colorVbo);
    g = {};
}

}  // namespace ll
