#pragma once
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/mesh/Mesh.hpp"
#include "render/MeshClusters.hpp"
#include "render/SlotArena.hpp"

namespace ll {

// A mesh uploaded to the GPU, with its bounding sphere and the crease lines that make ramp
// edges readable.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0, edgeVao = 0, edgeEbo = 0, colorVbo = 0;
    GLsizei indexCount = 0, edgeCount = 0;
    GLenum indexType = GL_UNSIGNED_INT;  // 16-bit where every vertex fits, for both index lists
    // Where its lists start in the bound buffers: a shared buffer holds many meshes.
    GLint baseVertex = 0;
    size_t indexOffset = 0, edgeOffset = 0;  // bytes
    int block = -1;                          // the shared block it lives in; -1: buffers of its own
    uint32_t firstSlot = 0, slots = 0;
    bool colored = false;  // per-vertex colours in attribute 12
    bool closed = false;   // a closed solid: its back faces never show
    glm::vec3 center{0.0f};
    float radius = 0;
    std::vector<MeshClusters::Cluster> clusters;  // runs of the triangle list by place; none if small
};

// Uploads each shared mesh once (a dynamic one again whenever its revision moves) and drops the
// GPU copy when the mesh is gone.
class MeshCache {
  public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    const GpuMesh* get(const std::shared_ptr<const Mesh>& mesh);
    // Frees meshes whose owners let them go.
    void collect();
    // Once a frame, after drawing: returns the pages of the arrays let go to the system.
    void endFrame();
    size_t size() const { return entries_.size(); }
    // Draw-only meshes whose arrays were freed after their upload (they are drawn from the GPU
    // copy from then on).
    size_t released() const { return released_; }
    // Shared buffers in use.
    size_t blocks() const;

  private:
    struct Entry {
        std::weak_ptr<const Mesh> mesh;
        GpuMesh gpu;
        uint32_t revision = 0;
    };
    // Into g's buffers, made on first use, or into a shared block.
    void upload(const Mesh& m, GpuMesh& g);
    void release(GpuMesh& g);
    // Static meshes share a few big buffers: each buffer and vertex array costs the driver
    // kilobytes of its own, more than most pieces' data. Vertices, triangles and crease lines
    // of a mesh lie one after the other in slots of one vertex's size.
    struct Block {
        GLuint buffer = 0, vao = 0;
        SlotArena slots{0};
    };
    bool place(GpuMesh& g, size_t vertexCount, const std::vector<uint32_t>& idx,
               const std::vector<uint32_t>& edges);
    std::vector<Block> blocks_;
    static void vertexAttribs();
    std::unordered_map<const Mesh*, Entry> entries_;
    size_t released_ = 0;
    size_t trimmedAt_ = 0;
    bool collected_ = false;  // this frame
    // 24 bytes: the normal packed in 10 bits a component (lit per vertex, then normalised).
    struct Vertex {
        glm::vec3 pos;
        uint32_t normal;
        glm::vec2 uv;
    };
    static constexpr uint32_t kBlockSlots = (1u << 20) / sizeof(Vertex);  // a megabyte a block
    // Kept between uploads of dynamic meshes so rebuilt effects allocate nothing.
    std::vector<uint32_t> indexScratch_;
    std::vector<uint16_t> shortScratch_;
    std::vector<glm::vec3> normalScratch_;
    std::vector<Vertex> vertexScratch_;
};

}  // namespace ll
