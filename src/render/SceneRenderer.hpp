#pragma once
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/Font.hpp"
#include "render/GlProgram.hpp"
#include "render/MeshCache.hpp"
#include "render/QualityPreset.hpp"
#include "render/TextureLibrary.hpp"

namespace ll {

class Runtime;
class MeshRenderer;
class Text3D;
class SkyLook;

// Draws the world as the main camera sees it: sky, lit and shadowed meshes with fog, crease
// lines, see-through meshes and 3D texts. Reads the runtime's objects each frame; keeps only GPU
// copies of meshes, textures and glyphs.
class SceneRenderer {
  public:
    struct Stats {
        int drawn = 0, culled = 0, shadowCasters = 0, texts = 0, batches = 0;
        long triangles = 0, shadowTriangles = 0, lines = 0;  // what the rasteriser was handed
    };

    SceneRenderer(TextureLibrary& textures, Font& font) : textures_(textures), font_(font) {}
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Builds the shaders and the variants of the given quality level.
    bool init(std::string& error, int level = 3);
    void setQuality(const QualityPreset& q);
    const QualityPreset& quality() const { return quality_; }
    // Into the bound framebuffer, a viewport of w x h pixels.
    void draw(Runtime& rt, int w, int h);
    const Stats& stats() const { return stats_; }
    MeshCache& meshes() { return meshes_; }

    // Towards the sun.
    glm::vec3 lightDirection = glm::normalize(glm::vec3(0.35f, 0.85f, 0.4f));

  private:
    struct Item {
        const MeshRenderer* renderer;
        const GpuMesh* mesh;
        glm::mat4 model;
        glm::vec3 center;
        float radius;
        float viewDistance;
        int shadowTaps;  // lookups into the shadow map per pixel: 0 outside its area, 4 close up
        bool mirrored;   // the model turns its triangles' winding over
    };
    struct TextItem {
        const Text3D* text;
        glm::mat4 model;
    };
    void collect(Runtime& rt, const glm::vec3& eye);
    glm::mat4 shadowPass(const glm::vec3& eye, const glm::vec3& forward);
    enum class Pass { Shadow, Lit, Edges, Clear };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 uvOffset;
        glm::vec4 normal[3];  // the normal matrix's columns
    };
    // What every lit program of a frame shares; set on a program when the frame first uses it.
    struct FrameLight {
        glm::mat4 viewProj{1.0f}, lightVP{1.0f};
        glm::vec3 eye{0.0f}, lightDir{0.0f, 1.0f, 0.0f}, sunColor{1.0f}, skyAmbient{0.4f},
            groundAmbient{0.3f}, fogColor{0.5f};
        glm::vec2 fog{100.0f, 200.0f};
        float shadowTexel = 0, normalOffset = 0, depthBias = 0;
    };
    struct Variant {
        std::unique_ptr<GlProgram> program;
        int frame = -1;
    };
    // The lit program for this pass, group and quality, built on first use.
    GlProgram* litProgram(Pass pass, bool textured, int shadowTaps);
    // What a pass sees, to leave out the clusters of long meshes outside it: planes (n, d) with
    // n.p + d >= 0 inside, and the draw distance from the eye when far > 0.
    struct ClusterView {
        glm::vec4 planes[6];
        int planeCount = 0;
        glm::vec3 eye{0.0f};
        float far = 0;
    };
    // viewMirrored: the view turns the winding over (the main camera's does).
    void drawBatched(const std::vector<const Item*>& items, Pass pass, bool viewMirrored = false,
                     const ClusterView* view = nullptr);
    // The runs of a clustered mesh's triangles that view sees, one instance at a time.
    long drawClusters(const GpuMesh& mesh, const Item& item, const ClusterView& view);
    void bindInstances(GLuint vao, GLuint buffer, size_t first);
    // Sends what has been drawn since the last slice on to be rasterised.
    void flushSlice();
    void drawTexts(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& eye);
    void destroyShadowMap();
    void makeShadowMap(int size);
    void buildVariants();
    int variantKey(Pass pass, bool textured, int taps) const;

    TextureLibrary& textures_;
    Font& font_;
    MeshCache meshes_;
    GlProgram depth_, sky_, text_;
    std::map<int, Variant> variants_;
    std::string buildError_;
    FrameLight light_;
    // A buffer per use in a frame: the software driver would finish every draw still reading a
    // buffer before letting it be refilled.
    GLuint emptyVao_ = 0, textVao_ = 0, textVbo_ = 0, instanceVbo_[4] = {0, 0, 0, 0};
    std::vector<Instance> instances_;
    GLuint shadowFbo_ = 0, shadowTex_ = 0, surfaceSampler_ = 0, cloudTex_ = 0;
    int shadowSize_ = 0;
    QualityPreset quality_ = QualityPreset::forLevel(3);
    std::vector<Item> items_;
    std::vector<TextItem> texts_;
    Stats stats_;
    glm::vec3 fogColor_{0.5f};
    const SkyLook* skyLook_ = nullptr;
    glm::vec3 sun_ = lightDirection;  // this frame's direction towards the sun
    int frames_ = 0;
    long unflushed_ = 0;  // triangles and lines drawn since the last flush
};

}  // namespace ll
