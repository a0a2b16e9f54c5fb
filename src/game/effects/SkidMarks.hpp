#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/mesh/Mesh.hpp"

namespace ll {

// Dark tyre marks on the road that fade away: every mark of the scene in one ring of strip
// pieces, drawn as one mesh in world space. A wheel lays its mark point by point while it slides
// and lifts it when it grips again. The ring holds a share of `capacity` set by the quality
// level; when it is full the oldest piece goes.
class SkidMarks : public ComponentOf<SkidMarks> {
  public:
    LL_CLASS(SkidMarks)
    static constexpr int kTracks = 8;  // wheels that can mark at once
    // Over the road's painted top (3 cm up) and a nitro strip, so a mark never flickers into them.
    static constexpr float kLift = 0.05f;
    int capacity = 600;      // pieces at the top quality
    float fade = 8.0f;       // seconds from a fresh mark to nothing
    float darkness = 0.75f;  // alpha of a fresh mark at full slide
    float minStep = 0.3f;    // units a wheel moves before the next piece
    float maxStep = 4.0f;    // a longer move (a reset) starts a new mark
    int pieces = 0;          // pieces showing now

    // Adds the marks and their renderer to `o`, which should sit at the world's origin.
    static SkidMarks& build(Object& o, int capacity);
    // Marks track `track` (0 .. kTracks - 1) on to `point` on a surface facing `normal`; `across`
    // points along the wheel's axle; strength 0 .. 1 sets how dark.
    void lay(int track, glm::vec3 point, glm::vec3 normal, glm::vec3 across, float width, float strength);
    void lift(int track);
    int limit() const { return static_cast<int>(ring_.size()); }
    // The marks as drawn at the last update.
    const Mesh* mesh() const {
        fillMesh();
        return mesh_.get();
    }

    void onLateFrame() override;

  private:
    struct Piece {
        glm::vec3 corner[4]{};  // from-left, from-right, to-right, to-left
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        double born = -1e9;
        float strength = 0.0f;
    };
    struct Track {
        bool down = false;
        glm::vec3 point{0.0f}, left{0.0f}, right{0.0f};
    };
    void fitRing();
    // Calls f(piece, age) for each piece still showing at `now`, in ring index order.
    template <class F>
    void forEachShowing(double now, F&& f) const;
    size_t youngestShowing(double now, size_t* laid) const;
    // Builds the mesh when the marks changed since: only a reader that draws asks.
    void fillMesh() const;
    std::vector<Piece> ring_;
    size_t next_ = 0;
    double newest_ = -1e9;  // birth time of the youngest piece in the ring
    bool ordered_ = true;   // births grow along the ring from next_ (the oldest) round
    // The count of the last update, carried on: while the clock only runs on, pieces go only
    // from the old end and come only through a lay, so an update looks at those alone.
    size_t showing_ = 0;    // youngest pieces showing at countedAt_
    size_t laidSince_ = 0;  // pieces laid since
    double countedAt_ = -1e9;
    std::array<Track, kTracks> tracks_{};
    std::shared_ptr<Mesh> mesh_;
    bool drawn_ = false;          // some showed at the last update, so the mesh may hold them
    double updatedAt_ = 0.0;      // the clock at the last update, which the mesh shows
    mutable bool stale_ = false;  // changed since the mesh was built
};

}  // namespace ll
