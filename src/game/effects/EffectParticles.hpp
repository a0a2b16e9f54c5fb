#pragma once
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/mesh/Mesh.hpp"

namespace ll {

// One kind of short-lived particle for the whole scene (tyre smoke, sparks, glass shards): a
// fixed pool drawn as one mesh rebuilt each frame, in world space, so a kind costs one draw call
// however many are in the air. The pool is a share of `capacity` set by the quality level;
// when it is full the oldest particle makes room. Nothing here collides: a particle only stops
// at the floor height it was thrown with.
class EffectParticles : public ComponentOf<EffectParticles> {
  public:
    LL_CLASS(EffectParticles)
    enum class Shape {
        Puff = 0,   // soft round sprite facing the camera that grows and fades (smoke, dust)
        Spark = 1,  // a glowing streak along its flight, white-hot to red
        Shard = 2,  // a tumbling triangle (glass)
    };
    Shape shape = Shape::Puff;
    int capacity = 240;    // at the top quality
    float gravity = 0.0f;  // units/s^2 downward; below 0 it rises
    float drag = 1.0f;     // 1/s
    float growth = 1.0f;   // a puff's size grows by this share of its start size each second
    float bounce = 0.3f;   // share of the fall speed kept off the floor
    int alive = 0;         // in the air now
    int emitted = 0;       // thrown since the scene started

    // Adds the pool and its renderer to `o`, which should sit at the world's origin.
    static EffectParticles& build(Object& o, Shape shape, int capacity);
    // How many particles a pool of `capacity` keeps at a quality level (0 .. 5).
    static int limitFor(int capacity, int quality);
    // The share of particles the emitters throw at a quality level, 1/6 at 0 to 1 at 5.
    static float share(int quality);

    void emit(glm::vec3 at, glm::vec3 velocity, float size, float life, glm::vec4 colour,
              float floorHeight = -std::numeric_limits<float>::infinity());
    int limit() const { return static_cast<int>(pool_.size()); }
    // The particles as drawn now, facing the main camera.
    const Mesh* mesh() const {
        fillMesh();
        return mesh_.get();
    }

    void onLateFrame() override;

  private:
    struct Particle {
        glm::vec3 position{0.0f}, velocity{0.0f};
        glm::vec4 colour{1.0f};
        float size = 0, age = 0, life = 0, floor = 0;
        uint32_t seed = 0;
    };
    void fitPool();
    // Builds the mesh from the pool when it changed since: only a reader that draws asks, so a
    // headless run simulates the particles without building their triangles.
    void fillMesh() const;
    void append(const Particle& p, glm::vec3 eye, glm::vec3 right, glm::vec3 up) const;
    std::vector<Particle> pool_;
    size_t next_ = 0;
    // Every live particle lies in the span of the ring that ends just before next_: the update
    // walks that and lets the dead at its old end go, not the whole pool.
    size_t span_ = 0;
    std::shared_ptr<Mesh> mesh_;
    bool drawn_ = false;          // some flew at the last update, so the mesh may hold them
    bool mayLive_ = false;        // one was emitted, or some flew at the last update
    mutable bool stale_ = false;  // the pool changed since the mesh was built
};

}  // namespace ll
