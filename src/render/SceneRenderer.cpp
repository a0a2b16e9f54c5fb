/*
 * Draws a frame of the 3D scene with OpenGL: shadow map, opaque meshes, crease lines, sky,
 * see-through meshes and world text, in that order. In draw, collect first gathers the active
 * components into items_ and texts_, shadowPass renders depth from the sun, and drawBatched turns
 * lists of items into instanced draws. Camera and light values wait in light_, from which
 * litProgram fills a shader variant at its first use in a frame. init must succeed before draw,
 * with a GL context current; setQuality may replace the shadow map and the variants between
 * frames.
 */
#include "render/SceneRenderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <tuple>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/mesh/SkyLook.hpp"
#include "engine/ui/Text3D.hpp"

namespace ll {

namespace {

// The lit shader comes in variants chosen by the quality level, so a cheap picture never pays
// for lookups it does not use (the software rasteriser runs both sides of every branch):
// SHADOW_TAPS 0, 1 or 4 shadow lookups, and TEXTURED. Light is worked out per vertex (exact on the
// flat faces most meshes have); per pixel remain the texture, the shadow and the fog.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUvOffset;
layout(location = 9) in vec4 iNormal0;
layout(location = 10) in vec4 iNormal1;
layout(location = 11) in vec4 iNormal2;
layout(location = 12) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
// Few interpolated values, four to a vector: the rasteriser stores each triangle's set of them
// until its tiles are drawn, and works each one out per triangle.
out vec4 vWorldSun;  // the point in the world; w: how much of the sun's light it takes
flat out vec4 vColor;
#if TEXTURED
out vec2 vUv;
#endif
uniform vec3 uLightDir, uSkyAmbient, uGroundAmbient;
out vec3 vAmbient;
#if SHADOW_TAPS > 0
uniform mat4 uLightVP;
uniform float uNormalOffset;
out vec4 vLight;  // the point in the shadow map; w: the cosine towards the sun
#endif
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vColor = iColor * aColor;
#if TEXTURED
    vUv = aUv + iUvOffset.xy;
#endif
    vec3 n = normalize(mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal);
    // Face the viewer: open sheets light from both sides, and the view is mirrored in X anyway.
    vec3 f = dot(n, uEye - w.xyz) < 0.0 ? -n : n;
    float ndl = max(dot(f, uLightDir), 0.0);
    // Glowing parts (nitro strips) shine in their own colour, unshaded.
    float glow = iUvOffset.z;
    vAmbient = mix(mix(uGroundAmbient, uSkyAmbient, f.y * 0.5 + 0.5), vec3(1.3), glow);
    vWorldSun = vec4(w.xyz, ndl * (1.0 - glow));
#if SHADOW_TAPS > 0
    // Looking the shadow up a little off the surface keeps it from shadowing itself in stripes.
    vLight = vec4((uLightVP * vec4(w.xyz + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5, ndl);
#endif
    gl_Position = uViewProj * w;
}
)";

// Carries no #version line because litProgram puts one in front together with the two defines. The
// fog term rises fast and then levels off: with uFog = (100, 500), a point 300 away gives 0.5,
// which the curve lifts to 0.5 * 1.5 = 0.75. Fog changes the colour but leaves alpha alone, so
// see-through surfaces stay see-through in it.
const char* kLitFs = R"(
in vec4 vWorldSun;
flat in vec4 vColor;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
in vec3 vAmbient;
uniform vec3 uSunColor;
#if SHADOW_TAPS > 0
in vec4 vLight;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel, uDepthBias;
#endif
uniform vec3 uEye, uFogColor;
uniform vec2 uFog;
out vec4 oColor;
#if SHADOW_TAPS > 0
float shadowAt() {
    vec3 p = vLight.xyz;
    float ndl = vLight.w;
    // Steeper to the light, more bias; receivers beyond the map's depth compare as its far end.
    float slope = sqrt(max(1.0 - ndl * ndl, 0.0)) / max(ndl, 0.2);
    p.z = min(p.z, 1.0) - uDepthBias * (1.0 + slope);
#if SHADOW_TAPS == 1
    float s = texture(uShadow, p);
#else
    // Four filtered lookups half a texel apart: a smooth 3x3 footprint.
    vec2 o = vec2(uShadowTexel * 0.5, uShadowTexel * -0.5);
    float s = (texture(uShadow, p + vec3(o.xx, 0.0)) + texture(uShadow, p + vec3(o.xy, 0.0)) +
               texture(uShadow, p + vec3(o.yx, 0.0)) + texture(uShadow, p + vec3(o.yy, 0.0))) * 0.25;
#endif
    // Fade out towards the edge of the shadowed area instead of ending in a line.
    vec2 c = abs(p.xy - 0.5) * 2.0;
    return mix(s, 1.0, smoothstep(0.8, 1.0, max(c.x, c.y)));
}
#endif
void main() {
    float d = distance(vWorldSun.xyz, uEye);
    vec3 sun = uSunColor * vWorldSun.w;
    float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    fog = fog * (2.0 - fog);
    vec4 base = vColor;
#if TEXTURED
    base *= texture(uTex, vUv);
#endif
#if SHADOW_TAPS > 0
    vec3 c = base.rgb * (vAmbient + sun * shadowAt());
#else
    vec3 c = base.rgb * (vAmbient + sun);
#endif
    oColor = vec4(mix(c, uFogColor, fog), base.a);
}
)";

// Reads the same attribute locations for position and model matrix as the lit shader, so the
// shadow pass can draw with the mesh VAOs and the instance layout that bindInstances sets up.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * iModel * vec4(aPos, 1.0); }
)";

// Empty on purpose: the shadow framebuffer has no colour attachment, and depth is written without
// any help from the fragment stage.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Makes a single triangle that covers the screen from gl_VertexID alone: ids 0, 1 and 2 become
// (-1,-1), (3,-1) and (-1,3). Its depth is exactly 1.0, the cleared value, so it passes the depth
// test under GL_LEQUAL but would vanish under GL_LESS.
const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    // Homogeneous points on the far plane interpolate exactly across the screen.
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The exp2 and log2 pair raises s to the power 900, which leaves a tight disc; the max keeps log2
// away from zero. uClouds sets the noise level at which clouds begin: at 0.5 they start at 0.5 and
// are full at 0.75, and at 0 the start lies at 1.0, which the noise cannot exceed, so the sky
// stays clear.
const char* kSkyFs = R"(#version 330 core
in vec4 vFar;
uniform vec3 uEye, uHorizon, uZenith, uLightDir, uSunColor, uCloudColor;
uniform int uSun;
uniform float uClouds;
uniform sampler2D uCloudTex;
out vec4 oColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uEye);
    float h = dir.y;
    vec3 c = h > 0.0 ? mix(uHorizon, uZenith, sqrt(h)) : uHorizon * (1.0 + 0.1 * h);
    float s = max(dot(dir, uLightDir), 0.0);
    // The sun's disc is always there; its haze only where the quality pays for it.
    float s2 = s * s, s8 = s2 * s2 * s2 * s2;
    c += uSunColor * (exp2(900.0 * log2(max(s, 1e-4))) * 3.0 + (uSun == 1 ? s8 * s2 * 0.25 : 0.0));
    // Clouds on a flat layer overhead, from a baked noise tile (its mip levels keep the horizon
    // from aliasing); thinner towards the horizon.
    vec2 p = dir.xz / max(h, 0.01) * 1.6 + uEye.xz * 0.0015;
    float n = texture(uCloudTex, p * 0.125).r;
    float cover = smoothstep(1.0 - uClouds, 1.0 - uClouds + 0.25, n) * smoothstep(0.01, 0.2, h);
    vec3 cloud = uCloudColor * (0.85 + 0.25 * s);
    oColor = vec4(mix(c, cloud, cover * 0.9), 1.0);
}
)";

// Takes positions already in world space, since drawTexts applies each text's model matrix on the
// CPU. That is what lets texts of different objects share one vertex buffer.
const char* kTextVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProj;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The atlas's red channel is the glyph's coverage and becomes alpha. Nearly empty pixels are
// dropped before the fog is worked out.
const char* kTextFs = R"(#version 330 core
in vec2 vUv;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uEye, uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
    float a = texture(uTex, vUv).r * uColor.a;
    if (a < 0.01) discard;
    float fog = clamp((distance(vWorld, uEye) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    oColor = vec4(mix(uColor.rgb, uFogColor, fog), a);
}
)";

// Value noise summed over four octaves on a tile that repeats every 8 cells of the first one:
// the clouds' pattern, baked once instead of worked out for every sky pixel.
std::vector<unsigned char> cloudTile(int size) {
    // Gives a repeatable value from 0 to 1 for a lattice point. Wrapping the coordinates first
    // makes column period equal column 0, so the tile has no seam, and the double modulo handles
    // negative input as well. The unsigned arithmetic may overflow, which is well defined and part
    // of the hash. The period goes in too, so the octaves do not repeat one another's pattern.
    auto lattice = [](int x, int y, int period) {
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                     static_cast<uint32_t>(period) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
    };
    std::vector<unsigned char> out(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The weights halve from 0.5, so the four octaves add up to at most 0.5 + 0.25 + 0.125
            // + 0.0625 = 0.9375.
            float n = 0.0f, a = 0.5f;
            for (int o = 0; o < 4; ++o) {
                // Periods of 8, 16, 32 and 64 cells across the tile; being whole numbers, they let
                // every octave close on itself at the border.
                const int period = 8 << o;
                // Pixel position in cells of this octave: in a 256 pixel tile, x = 40 in the first
                // octave gives 40 * 8 / 256 = 1.25, so ix is 1 and tx 0.25.
                const float fx =
                                static_cast<float>(x) * static_cast<float>(period) / static_cast<float>(size),
                            fy =
                                static_cast<float>(y) * static_cast<float>(period) / static_cast<float>(size);
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
                // Smooths the weights so the slope is zero at lattice points; plain linear
                // blending would show the grid as creases. A weight of 0.25 becomes 0.15625.
                tx = tx * tx * (3.0f - 2.0f * tx);
                ty = ty * ty * (3.0f - 2.0f * ty);
                const float top = glm::mix(lattice(ix, iy, period), lattice(ix + 1, iy, period), tx);
                const float bottom =
                    glm::mix(lattice(ix, iy + 1, period), lattice(ix + 1, iy + 1, period), tx);
                n += a * glm::mix(top, bottom, ty);
                a *= 0.5f;
            }
            // Dividing by the largest possible sum stretches the noise over the full byte range.
            out[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                static_cast<unsigned char>(std::clamp(n / 0.9375f, 0.0f, 1.0f) * 255.0f);
        }
    return out;
}

constexpr float kLeastCaster = 0.25f;    // bounding radius, world units
constexpr float kEdgeDistance = 220.0f;  // crease lines further away only flicker
// Triangles and lines per slice handed to the rasteriser's threads: a slice's own cost (the
// tiles it loads back) is small beside what it lets run side by side.
constexpr long kFlushEvery = 6000;

// A point p is on the inner side when dot(n, p) + d is not negative. With n at unit length that
// value is a distance, which is what lets it be compared with a radius.
struct Plane {
    glm::vec3 n;
    float d;
};

// Reads the six clip planes straight out of a view-projection matrix, in the space the matrix
// takes its points from: world space for both callers. A point is inside when -w <= x <= w, and
// likewise for y and z, so each plane is the matrix's last row plus or minus another row.
void frustumPlanes(const glm::mat4& m, Plane out[6]) {
    // glm indexes by column first, so m[0][0], m[1][0], m[2][0], m[3][0] is a row.
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        // Without this division the distances would be scaled by the projection, and the radius
        // test in sphereVisible would cull at the wrong place.
        float len = glm::length(glm::vec3(p[i]));
        out[i] = {glm::vec3(p[i]) / len, p[i].w / len};
    }
}

// Inside or crossing the first `count` planes (the sides come first, then near and far).
bool sphereVisible(const Plane planes[6], const glm::vec3& c, float r, int count = 6) {
    // Conservative: a sphere near a corner of the frustum can pass all the planes without touching
    // the inside, which costs a needless draw but loses no object.
    for (int i = 0; i < count; ++i)
        if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// Planes as a cluster test takes them.
void copyPlanes(const Plane planes[6], glm::vec4 out[6]) {
    for (int i = 0; i < 6; ++i) out[i] = glm::vec4(planes[i].n, planes[i].d);
}

// Returns the length of the longest axis of the matrix, used to grow a bounding radius under
// uneven scaling: with scales 1, 2 and 3, a radius of 0.5 becomes 1.5. Taking the square root
// after the max needs one root instead of three.
float maxScale(const glm::mat4& m) {
    return std::sqrt(
        std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                  glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

}  // namespace

// Gives back GL objects, so the context they were made in must still be current here.
SceneRenderer::~SceneRenderer() {
    destroyShadowMap();
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteBuffers(4, instanceVbo_);
    glDeleteSamplers(1, &surfaceSampler_);
    glDeleteTextures(1, &cloudTex_);
    glDeleteVertexArrays(1, &textVao_);
    glDeleteBuffers(1, &textVbo_);
}

// Builds the programs that do not depend on quality, bakes the cloud tile, creates the buffers and
// sampler, and then applies the level. On failure it returns false with the shader's message in
// error, and the renderer must not be used for drawing.
bool SceneRenderer::init(std::string& error, int level) {
    if (!depth_.build(kDepthVs, kDepthFs, error) || !sky_.build(kSkyVs, kSkyFs, error) ||
        !text_.build(kTextVs, kTextFs, error))
        return false;
    text_.use();
    // Texture units are fixed across the renderer: 0 for surfaces and the text atlas, 1 for the
    // shadow map, 2 for the clouds. A sampler uniform keeps its value in the program, so setting
    // it once is enough.
    text_.set("uTex", 0);
    sky_.use();
    sky_.set("uCloudTex", 2);
    const int cloudSize = 256;
    const std::vector<unsigned char> tile = cloudTile(cloudSize);
    glGenTextures(1, &cloudTex_);
    glBindTexture(GL_TEXTURE_2D, cloudTex_);
    TextureLibrary::uploadMipmapped(GL_R8, GL_RED, cloudSize, cloudSize, 1, tile.data());
    // The sky looks the tile up far outside 0..1, so it has to repeat in both directions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(4, instanceVbo_);
    glGenSamplers(1, &surfaceSampler_);
    // A sampler object overrides the wrap and filter settings of whichever texture is bound to its
    // unit, so quality can change the filtering of the surfaces without touching each texture.
    glSamplerParameteri(surfaceSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(surfaceSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(surfaceSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &textVao_);
    glGenBuffers(1, &textVbo_);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    glEnableVertexAttribArray(0);
    // Text vertices are five floats, position then texture coordinate. drawTexts writes that
    // layout and divides by 5 to count vertices, so the three places must change together.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    // Has to follow the creation of the sampler, whose minifying filter setQuality sets. It
    // reports shader trouble through buildError_ rather than a return value, hence the check after
    // it.
    setQuality(QualityPreset::forLevel(level));
    if (!buildError_.empty()) {
        error = buildError_;
        return false;
    }
    return true;
}

// Returns the lit program for these options, bound and with this frame's uniforms loaded, building
// it if it is missing. Returns null when the build fails, with the reason in buildError_. During a
// frame light_ must be filled in before the first call, since later calls do not upload it again.
GlProgram* SceneRenderer::litProgram(Pass pass, bool textured, int shadowTaps) {
    // Without a shadow map there is nothing to look up, so any request falls back to the variant
    // that has no shadow code.
    const int taps = shadowSize_ <= 0 ? 0 : shadowTaps;
    const int key = variantKey(pass, textured, taps);
    Variant& v = variants_[key];
    if (!v.program) {
        const std::string defines = "#version 330 core\n#define SHADOW_TAPS " + std::to_string(taps) +
                                    "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) + "\n";
        auto program = std::make_unique<GlProgram>();
        if (!program->build((defines + kLitVs).c_str(), (defines + kLitFs).c_str(), buildError_)) {
            // The lookup above already put an empty entry in the map; removing it leaves no
            // variant without a program behind.
            variants_.erase(key);
            return nullptr;
        }
        program->use();
        if (textured) program->set("uTex", 0);
        if (taps > 0) program->set("uShadow", 1);
        v.program = std::move(program);
    }
    GlProgram& p = *v.program;
    p.use();
    // Uniforms belong to a program and survive switching away from it, so one upload per frame
    // serves however many groups use the variant. This relies on draw raising frames_ before it
    // draws anything: values loaded while variants are built between frames are then replaced.
    if (v.frame != frames_) {
        v.frame = frames_;
        p.set("uViewProj", light_.viewProj);
        p.set("uEye", light_.eye);
        p.set("uFogColor", light_.fogColor);
        p.set("uFog", light_.fog);
        p.set("uLightDir", light_.lightDir);
        p.set("uSunColor", light_.sunColor);
        p.set("uSkyAmbient", light_.skyAmbient);
        p.set("uGroundAmbient", light_.groundAmbient);
        if (taps > 0) {
            p.set("uLightVP", light_.lightVP);
            p.set("uShadowTexel", light_.shadowTexel);
            p.set("uNormalOffset", light_.normalOffset);
            p.set("uDepthBias", light_.depthBias);
        }
    }
    return &p;
}

// Leaves shadowSize_ at 0, which the rest of the class reads as shadows being off. Calling it when
// there is no map is harmless.
void SceneRenderer::destroyShadowMap() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
}

void SceneRenderer::setQuality(const QualityPreset& q) {
    // Stored first because buildVariants reads softShadows from quality_. The shadow map comes
    // before the variants for the same sort of reason: its real size decides which ones are
    // needed.
    quality_ = q;
    // Blending two mip levels doubles every surface lookup; only the top level pays for it.
    glSamplerParameteri(surfaceSampler_, GL_TEXTURE_MIN_FILTER,
                        q.level >= 5 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    if (q.shadowSize != shadowSize_) makeShadowMap(q.shadowSize);
    buildVariants();
}

void SceneRenderer::buildVariants() {
    // Only the lit variants this level draws with: each one the software rasteriser compiles
    // holds its machine code for good. All are built here, so a broken shader shows when the
    // level is picked and not mid-game.
    std::map<int, Variant> kept;
    // Moves a program that is still wanted into the new map, so changing level recompiles nothing
    // that both levels share.
    auto keep = [&](Pass pass, bool textured, int taps) {
        const int key = variantKey(pass, textured, taps);
        auto old = variants_.find(key);
        if (old != variants_.end()) kept[key] = std::move(old->second);
    };
    // The variant without lookups is listed even when shadows are on: meshes outside the shadowed
    // area use it, and so do the crease lines.
    const std::vector<int> taps = shadowSize_ <= 0       ? std::vector<int>{0}
                                  : quality_.softShadows ? std::vector<int>{0, 1, 4}
                                                         : std::vector<int>{0, 1};
    for (int t : taps)
        for (bool textured : {false, true}) keep(Pass::Lit, textured, t);
    // Programs that were not moved across are destroyed here, before the missing ones are built.
    variants_ = std::move(kept);
    buildError_.clear();
    // Stops at the first failure, so buildError_ holds that shader's message; an empty string
    // afterwards means the whole set is ready.
    for (int t : taps)
        for (bool textured : {false, true})
            if (!litProgram(Pass::Lit, textured, t)) return;
}

int SceneRenderer::variantKey(Pass pass, bool textured, int taps) const {
    (void)pass;  // every pass that lights shares the programs
    // Applies the same fallback as litProgram, so both agree on the key. Taps of 0, 1 and 4 give
    // 0, 4 and 16, plus 2 when textured, so no two variants collide.
    const int t = shadowSize_ <= 0 ? 0 : taps;
    return t * 4 + (textured ? 2 : 0);
}

// Replaces the shadow map with one of size by size texels, or with none when size is 0 or less. It
// leaves framebuffer 0 bound, so a caller drawing elsewhere has to bind its own target again.
void SceneRenderer::makeShadowMap(int size) {
    destroyShadowMap();
    if (size <= 0) return;
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // 16 bits hold the depth to a centimetre or two over the map's range, in half the memory.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of comparing depths instead of the depth itself, as
    // sampler2DShadow requires. With linear filtering the neighbouring results are blended, which
    // softens the edge even with one tap.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has depth alone; without these two calls a GL 3.3 driver may call it
    // incomplete for lacking a colour buffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // If the driver refuses the framebuffer, the map is dropped and shadowSize_ ends at 0, so the
    // scene is drawn without shadows instead of failing.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) destroyShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = shadowTex_ ? size : 0;
}

// Rebuilds the frame's lists from the active objects. They hold plain pointers to components and
// meshes, so they are good for the frame being drawn and not beyond changes to the scene. No view
// culling happens here, because an object outside the view may still cast a shadow into it.
void SceneRenderer::collect(Runtime& rt, const glm::vec3& eye) {
    items_.clear();
    texts_.clear();
    skyLook_ = nullptr;
    rt.forEachObject([&](Object& o) {
        if (!o.activeInWorld()) return;
        glm::mat4 model{};
        // The world matrix is worked out at the first component that needs it and reused by the
        // object's others; objects with nothing to draw skip it.
        bool haveModel = false;
        for (auto& c : o.components()) {
            if (!c->enabled() || c->destroyed()) continue;
            if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get())) {
                if (mr->minQuality > quality_.level) continue;
                const GpuMesh* g = meshes_.get(mr->mesh);
                if (!g || g->indexCount == 0 || mr->color.w <= 0.0f) continue;
                if (!haveModel) model = o.worldMatrix(), haveModel = true;
                glm::vec3 center = glm::vec3(model * glm::vec4(g->center, 1.0f));
                float radius = g->radius * maxScale(model);
                float dist = glm::distance(center, eye);
                // A negative determinant means the model is mirrored, for example by a scale of -1
                // on one axis. That reverses the winding of its triangles, which drawBatched must
                // know to cull the right faces.
                const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
                // The zero is the count of shadow lookups, which draw settles once the light's
                // matrix is known.
                Item it{mr, g, model, center, radius, dist, 0, mirrored};
                items_.push_back(it);
            } else if (auto* sky = dynamic_cast<const SkyLook*>(c.get())) {
                // The first enabled one found wins; further ones are ignored.
                if (!skyLook_) skyLook_ = sky;
            } else if (auto* t = dynamic_cast<const Text3D*>(c.get())) {
                if (!haveModel) model = o.worldMatrix(), haveModel = true;
                if (!t->text.empty()) texts_.push_back({t, model});
            }
        }
    });
}

// Renders the casters round the camera into the shadow map and returns the matrix from world to
// the map's clip space. Needs a shadow map, the lists from collect and sun_. It changes the bound
// framebuffer and the viewport, which draw sets again before the lit pass.
glm::mat4 SceneRenderer::shadowPass(const glm::vec3& eye, const glm::vec3& forward) {
    const float r = quality_.shadowRange;
    // Moves the area ahead of the camera, where more of it is seen: with a range of 50 the centre
    // lies 30 units in front of the eye.
    glm::vec3 focus = eye + forward * (r * 0.6f);
    // lookAt needs an up direction that is not parallel to the view, so a sun almost straight
    // overhead uses the X axis instead.
    glm::vec3 up = std::abs(sun_.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // Looking from the origin makes this a pure rotation. The texel grid used below then stays
    // fixed in the world while the camera moves, and just turns with the sun.
    glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), -sun_, up);
    // Snap the centre to whole texels so shadow edges stay still while the camera moves.
    glm::vec3 lc = glm::vec3(lightView * glm::vec4(focus, 1.0f));
    // World size of one texel: a range of 50 on a 1024 map gives 100 / 1024, about 0.098 units.
    float texel = 2.0f * r / static_cast<float>(shadowSize_);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    const float depthRange = r * 4.0f;
    // The light looks down its negative Z axis while ortho takes distances ahead, hence -lc.z. The
    // depth reaches four ranges to either side of the focus.
    glm::mat4 proj =
        glm::ortho(lc.x - r, lc.x + r, lc.y - r, lc.y + r, -lc.z - depthRange, -lc.z + depthRange);
    glm::mat4 lightVP = proj * lightView;

    Plane planes[6];
    frustumPlanes(lightVP, planes);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    // Casters nearer the sun than the map's depth range still shadow what lies behind them.
    glEnable(GL_DEPTH_CLAMP);
    // Pushes stored depths away from the sun, more on steep faces, so lit surfaces do not shade
    // themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    depth_.use();
    depth_.set("uLightVP", lightVP);
    std::vector<const Item*> casters;
    for (auto& it : items_)
        // Lamps and trim would cast a texel or two, lost in the filtering: not worth a draw each.
        if (it.renderer->castShadows && it.renderer->color.w >= 0.999f && it.radius >= kLeastCaster &&
            sphereVisible(planes, it.center, it.radius))
            casters.push_back(&it);
    stats_.shadowCasters = static_cast<int>(casters.size());
    ClusterView view;
    copyPlanes(planes, view.planes);
    view.planeCount = 6;
    drawBatched(casters, Pass::Shadow, false, &view);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_CLAMP);
    return lightVP;
}

// Works in three steps: sort the items into groups that can share a draw, write the instances of
// all groups into one buffer in group order, then draw the groups while stepping through that
// buffer. The steps depend on the same order, so a group must not be moved or dropped after the
// second. The shadow pass expects its program to be bound already; the others bind theirs here.
void SceneRenderer::drawBatched(const std::vector<const Item*>& items, Pass pass, bool viewMirrored,
                                const ClusterView* view) {
    // Items that share a mesh (and, when lit, a texture) go in one instanced draw; groups keep
    // the order of their first member, so near-first sorting still helps the depth test.
    // Closed solids drawn opaque skip their back faces: the software rasteriser sets up every
    // triangle it is handed, and half of a solid's face away from the eye (or the sun).
    enum Cull { None, FrontCcw, FrontCw };
    struct Group {
        const GpuMesh* mesh;
        GLuint texture;
        int taps;
        Cull cull;
        std::vector<const Item*> members;
    };
    std::vector<Group> groups;
    // Holds positions in groups rather than pointers, because the vector may move its elements as
    // it grows.
    std::map<std::tuple<const GpuMesh*, GLuint, int, int>, size_t> index;
    const bool lit = pass == Pass::Lit || pass == Pass::Clear;
    const bool culls = pass == Pass::Lit || pass == Pass::Shadow;
    for (const Item* it : items) {
        GLuint tex = lit ? textures_.surface(it->renderer->texture) : 0;
        const int taps = lit ? it->shadowTaps : 0;
        // Two mirrorings cancel: a mirrored model in a mirrored view winds as it was built, so the
        // front is clockwise just when one of the two is mirrored. Open meshes are left unculled,
        // since their back faces can be seen.
        const Cull cull = !culls || !it->mesh->closed    ? None
                          : it->mirrored != viewMirrored ? FrontCw
                                                         : FrontCcw;
        if (pass == Pass::Clear) {
            groups.push_back({it->mesh, tex, taps, cull, {it}});  // blending needs the far-to-near order kept
            continue;
        }
        // A new key takes the position the next group will get; a known key yields the position of
        // its existing group.
        auto [pos, fresh] = index.try_emplace({it->mesh, tex, taps, cull}, groups.size());
        if (fresh) groups.push_back({it->mesh, tex, taps, cull, {}});
        groups[pos->second].members.push_back(it);
    }
    instances_.clear();
    for (auto& g : groups)
        for (const Item* it : g.members) {
            Instance& in = instances_.emplace_back();
            in.model = it->model;
            in.color = it->renderer->color;
            if (pass == Pass::Edges) {
                // Crease lines take the plain program as something glowing, so no program of
                // their own is built: unshaded at 1.3, scaled here to 0.3 of their colour.
                in.color = glm::vec4(glm::vec3(in.color) * (0.3f / 1.3f), in.color.a);
                in.uvOffset = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
                // The vertex shader normalises the transformed normal even where the glow hides
                // the result, so it gets an identity matrix and not zeros.
                in.normal[0] = glm::vec4(1, 0, 0, 0);
                in.normal[1] = glm::vec4(0, 1, 0, 0);
                in.normal[2] = glm::vec4(0, 0, 1, 0);
                continue;
            }
            // The depth shader reads nothing but the model matrix, so shadow casters skip the
            // costly inverse below.
            if (!lit) continue;
            // The inverse transpose keeps normals at right angles to their surface under uneven
            // scaling, where the model matrix itself would tilt them.
            const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(it->model)));
            // The third component is the glow that the lit shader reads as iUvOffset.z.
            in.uvOffset = glm::vec4(it->renderer->textureOffset("_MainTex"), it->renderer->glow, 0);
            in.normal[0] = glm::vec4(n[0], 0);
            in.normal[1] = glm::vec4(n[1], 0);
            in.normal[2] = glm::vec4(n[2], 0);
        }
    if (instances_.empty()) return;
    // Each pass fills a buffer of its own, indexed by the enum's value, so the values must stay
    // within the four buffers that init creates.
    const GLuint buffer = instanceVbo_[static_cast<int>(pass)];
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);

    size_t first = 0;
    // A value that stands for no texture yet, so the first textured group binds its own.
    GLuint boundTex = ~0u;
    // Assumes face culling is off on entry, as shadowPass and draw leave it; the end of this
    // method puts that back.
    Cull culling = None;
    for (auto& g : groups) {
        const auto count = static_cast<GLsizei>(g.members.size());
        const bool edges = pass == Pass::Edges;
        // Crease lines use the plain variant without texture or shadow. If a program cannot be
        // had, the rest of the pass is given up, but the culling state is still restored below.
        if (pass != Pass::Shadow && !litProgram(pass, !edges && g.texture != 0, edges ? 0 : g.taps)) break;
        bindInstances(edges ? g.mesh->edgeVao : g.mesh->vao, buffer, first);
        // From here on first points past this group, which is why the clustered branch subtracts
        // the member count again.
        first += g.members.size();
        // Meshes without colours of their own take white; a coloured draw may leave it undefined.
        if (!g.mesh->colored || edges) glVertexAttrib4f(12, 1.0f, 1.0f, 1.0f, 1.0f);
        if (lit && g.texture && g.texture != boundTex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.texture);
            boundTex = g.texture;
        }
        // State is changed just when the need differs from the previous group's; switching between
        // two windings leaves culling enabled and swaps the front face alone.
        if (g.cull != culling) {
            if (g.cull == None) {
                glDisable(GL_CULL_FACE);
            } else {
                if (culling == None) glEnable(GL_CULL_FACE);
                glFrontFace(g.cull == FrontCw ? GL_CW : GL_CCW);
            }
            culling = g.cull;
        }
        long handed = 0;
        const bool clustered = view && !edges && !g.mesh->clusters.empty();
        if (clustered) {
            // Every member sees different clusters, so they cannot share an instanced draw. The
            // attributes are pointed at one member's record at a time: with first = 10 after a
            // group of 3, member 0 reads record 7.
            for (size_t j = 0; j < g.members.size(); ++j) {
                bindInstances(g.mesh->vao, buffer, first - g.members.size() + j);
                handed += drawClusters(*g.mesh, *g.members[j], *view);
            }
            (pass == Pass::Shadow ? stats_.shadowTriangles : stats_.triangles) += handed;
        } else if (edges) {
            glDrawElementsInstancedBaseVertex(GL_LINES, g.mesh->edgeCount, g.mesh->indexType,
                                              reinterpret_cast<void*>(g.mesh->edgeOffset), count,
                                              g.mesh->baseVertex);
            handed = static_cast<long>(g.mesh->edgeCount / 2) * count;
            stats_.lines += handed;
        } else {
            glDrawElementsInstancedBaseVertex(GL_TRIANGLES, g.mesh->indexCount, g.mesh->indexType,
                                              reinterpret_cast<void*>(g.mesh->indexOffset), count,
                                              g.mesh->baseVertex);
            handed = static_cast<long>(g.mesh->indexCount / 3) * count;
            (pass == Pass::Shadow ? stats_.shadowTriangles : stats_.triangles) += handed;
        }
        // drawClusters has already counted its own draws.
        if (!clustered) ++stats_.batches;
        // The software driver starts rasterising only what has been flushed: handing the
        // picture over in slices keeps its threads drawing while this one sets up the rest.
        if (pass != Pass::Shadow && (unflushed_ += handed) >= kFlushEvery) flushSlice();
    }
    // Hands over what is left, so the tail of the opaque work does not wait for a later slice to
    // fill up.
    if (pass == Pass::Lit || pass == Pass::Edges) flushSlice();
    if (culling != None) {
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
}

// Draws the clusters of one item that pass the distance and plane tests, joining neighbours, and
// returns the number of triangles handed over. The caller must have bound the mesh and pointed the
// attributes at this item's instance.
long SceneRenderer::drawClusters(const GpuMesh& mesh, const Item& item, const ClusterView& view) {
    const float scale = maxScale(item.model);
    // GL takes the start of the indices as a byte offset, so the first index of a run has to be
    // multiplied by the size of the index type.
    const size_t indexSize = mesh.indexType == GL_UNSIGNED_SHORT ? sizeof(uint16_t) : sizeof(uint32_t);
    long handed = 0;
    uint32_t runFirst = 0, runCount = 0;
    // Draws the run gathered so far and empties it; an empty run does nothing, so the first
    // cluster and the end of the list need no special case.
    auto drawRun = [&] {
        if (runCount == 0) return;
        glDrawElementsInstancedBaseVertex(
            GL_TRIANGLES, static_cast<GLsizei>(runCount), mesh.indexType,
            reinterpret_cast<void*>(mesh.indexOffset + static_cast<size_t>(runFirst) * indexSize), 1,
            mesh.baseVertex);
        handed += runCount / 3;
        ++stats_.batches;
        runCount = 0;
    };
    // Trim left out beyond its own distance is left out by the cluster as well.
    const float detail = item.renderer->detailDistance;
    // The smaller limit counts when both are set: a view limit of 600 and a detail distance of 80
    // give 80, while a detail distance of 0 leaves 600. A result of 0 or less means no distance
    // test.
    const float far = view.far > 0 && detail > 0 ? std::min(view.far, detail) : view.far;
    for (const MeshClusters::Cluster& c : mesh.clusters) {
        const glm::vec3 center = glm::vec3(item.model * glm::vec4(c.center, 1.0f));
        const float radius = c.radius * scale;
        // Measured to the near side of the sphere, so a cluster is kept while any part of it may
        // be within reach.
        bool seen = far <= 0 || glm::distance(center, view.eye) - radius <= far;
        for (int i = 0; i < view.planeCount && seen; ++i)
            seen = glm::dot(glm::vec3(view.planes[i]), center) + view.planes[i].w >= -radius;
        if (!seen) continue;
        // Neighbouring runs that are both seen go in one draw.
        if (runCount > 0 && runFirst + runCount == c.first) {
            // For example, runs (0, 300) and (300, 150) become one draw of 450 indices. This works
            // because the clusters are stored in the order of the index list; a culled one in
            // between breaks the run.
            runCount += c.count;
        } else {
            drawRun();
            runFirst = c.first;
            runCount = c.count;
        }
    }
    // The last run has no successor to trigger its draw.
    drawRun();
    return handed;
}

// Starts the driver on the commands given so far without waiting for them. The count returns to
// zero so the next slice is measured afresh.
void SceneRenderer::flushSlice() {
    if (unflushed_ == 0) return;
    glFlush();
    unflushed_ = 0;
}

// Points the per-instance attributes of a VAO at record first of the buffer. GL 3.3 has no draw
// call that takes a starting instance, so the start is added to the attribute offsets instead. The
// pointers are kept in the VAO, which may still hold those of another pass or group, so this must
// run before each use.
void SceneRenderer::bindInstances(GLuint vao, GLuint buffer, size_t first) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    // A mat4 attribute takes four locations in a row, here 3 to 6, with one column in each.
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribPointer(
            3 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
        // A divisor of 1 advances the attribute once per instance; the default of 0 would advance
        // it per vertex.
        glVertexAttribDivisor(3 + c, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribDivisor(7, 1);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, uvOffset)));
    glVertexAttribDivisor(8, 1);
    // The normal matrix travels as three vec4 columns at locations 9 to 11; location 12 belongs to
    // the mesh's own vertex colour.
    for (GLuint c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(9 + c);
        glVertexAttribPointer(
            9 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * sizeof(glm::vec4)));
        glVertexAttribDivisor(9 + c, 1);
    }
}

// Draws the scene into the framebuffer bound on entry, within the w by h corner at its origin. The
// order is fixed by the data: collect fills the lists, shadowPass needs them and the sun, and the
// lit pass needs the resulting matrix in light_.
void SceneRenderer::draw(Runtime& rt, int w, int h) {
    stats_ = {};
    unflushed_ = 0;
    // Marks the uniforms in every variant as out of date, so it must come before any litProgram
    // call of the frame.
    ++frames_;
    if (frames_ % 120 == 0) meshes_.collect();
    // The shadow pass binds its own framebuffer, so the caller's is remembered here and bound
    // again afterwards.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    Camera* cam = Camera::main(rt);
    glm::vec3 horizon = cam ? glm::vec3(cam->clearColor) : glm::vec3(0.12f, 0.13f, 0.16f);
    // Without a camera there is nothing to project, but the area is still cleared so no old
    // picture shows through. The scissor is needed because glClear ignores the viewport.
    if (!cam) {
        glViewport(0, 0, w, h);
        glClearColor(horizon.x, horizon.y, horizon.z, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, w, h);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const glm::mat4 view = cam->view();
    const glm::mat4 proj = cam->projection(rt);
    const glm::mat4 viewProj = proj * view;
    const glm::mat4 invView = glm::inverse(view);
    // The inverse view matrix is the camera's placement in the world: its last column is the
    // position, and its third points backwards, hence the minus for the forward direction.
    const glm::vec3 eye = glm::vec3(invView[3]);
    const glm::vec3 forward = -glm::normalize(glm::vec3(invView[2]));
    const float drawDistance = std::min(quality_.drawDistance, cam->farClip);
    collect(rt, eye);
    // Lives on the stack for the whole frame because look may refer to it.
    SkyLook fallback;
    fallback.horizon = horizon;
    const SkyLook& look = skyLook_ ? *skyLook_ : fallback;
    horizon = look.horizon;
    sun_ = skyLook_ ? glm::normalize(look.sunDirection) : lightDirection;
    fogColor_ = horizon;
    Plane planes[6];
    frustumPlanes(viewProj, planes);

    glm::mat4 lightVP(1.0f);
    const bool shadows = shadowSize_ > 0;
    if (shadows) lightVP = shadowPass(eye, forward);

    // Only what reaches into the shadowed area looks the map up, and soft shadows are worth their
    // four lookups close to the camera only (the vehicle and the road around it).
    const float softRange = quality_.softShadows ? 0.35f * quality_.shadowRange : -1.0f;
    Plane shadowBox[6];
    frustumPlanes(lightVP, shadowBox);
    std::vector<const Item*> opaque, clear;
    for (auto& it : items_) {
        const float detail = it.renderer->detailDistance;
        // Tests the near side of the bounding sphere, so a large mesh stays while any of it may be
        // in range. This happens after the shadow pass, so culled objects have already cast their
        // shadows.
        if (it.viewDistance - it.radius > drawDistance ||
            (detail > 0 && it.viewDistance - it.radius > detail) ||
            !sphereVisible(planes, it.center, it.radius)) {
            ++stats_.culled;
            continue;
        }
        // Four planes means the sides of the shadowed area alone: depth is clamped in the map, so
        // distance along the sun's direction does not rule an object out.
        it.shadowTaps = !shadows || !sphereVisible(shadowBox, it.center, it.radius, 4) ? 0
                        : it.viewDistance - it.radius < softRange                      ? 4
                                                                                       : 1;
        (it.renderer->color.w < 0.999f ? clear : opaque).push_back(&it);
    }
    // Near first so hidden pixels fail the depth test early; see-through far first.
    std::sort(opaque.begin(), opaque.end(),
              [](auto* a, auto* b) { return a->viewDistance < b->viewDistance; });
    // Blending depends on what is already behind a surface, so this order matters for the picture
    // and not just for speed.
    std::sort(clear.begin(), clear.end(), [](auto* a, auto* b) { return a->viewDistance > b->viewDistance; });
    stats_.drawn = static_cast<int>(opaque.size() + clear.size());

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, w, h);
    glClearColor(horizon.x, horizon.y, horizon.z, 1.0f);
    // The view may fill only a corner of its target (a lowered resolution): clear just that.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // Equal depths must pass, since the sky is drawn at exactly the cleared depth.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    light_.viewProj = viewProj;
    light_.lightVP = lightVP;
    light_.eye = eye;
    light_.lightDir = sun_;
    light_.sunColor = look.sunColour;
    light_.skyAmbient = look.skyAmbient;
    light_.groundAmbient = look.groundAmbient;
    light_.fogColor = horizon;
    // Fog starts at a fraction of the draw distance and is full at its end, which hides objects as
    // they are cut off: 600 with a fogStart of 0.5 gives 300 to 600.
    light_.fog = glm::vec2(drawDistance * look.fogStart, drawDistance);
    // Offsets in world units of one shadow texel; the ortho depth spans 8 shadow ranges.
    const float texelWorld = shadows ? 2.0f * quality_.shadowRange / static_cast<float>(shadowSize_) : 0.0f;
    light_.shadowTexel = shadows ? 1.0f / static_cast<float>(shadowSize_) : 0.0f;
    // With a range of 50 and a 1024 map, a texel is about 0.098 units, the normal offset about
    // 0.146, and the depth bias 0.098 / 400, about 0.00024.
    light_.normalOffset = texelWorld * 1.5f;
    light_.depthBias = shadows ? texelWorld / (8.0f * quality_.shadowRange) : 0.0f;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, surfaceSampler_);

    if (quality_.edges) {
        // Push faces back a little so the crease lines win the depth test.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    ClusterView seen;
    copyPlanes(planes, seen.planes);
    seen.planeCount = 6;
    seen.eye = eye;
    seen.far = drawDistance;
    // The determinant tells whether the view itself mirrors the picture, which would turn the
    // winding of the faces round.
    drawBatched(opaque, Pass::Lit, glm::determinant(glm::mat3(view)) < 0.0f, &seen);
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (quality_.edges) {
        std::vector<const Item*> lined;
        // Lines end at 0.6 of the draw distance or at 220, whichever is nearer: a draw distance of
        // 260 gives 156, and 600 gives 220. Adding the radius measures to the mesh's near side.
        for (auto* it : opaque)
            if (it->mesh->edgeCount > 0 && it->renderer->edges &&
                it->viewDistance < std::min(drawDistance * 0.6f, kEdgeDistance) + it->radius)
                lined.push_back(it);
        drawBatched(lined, Pass::Edges);
    }

    // The sky fills what is left, at the far plane.
    sky_.use();
    sky_.set("uInvViewProj", glm::inverse(viewProj));
    sky_.set("uEye", eye);
    sky_.set("uHorizon", horizon);
    sky_.set("uZenith", look.zenith);
    sky_.set("uLightDir", sun_);
    sky_.set("uSun", quality_.sunGlow ? 1 : 0);
    sky_.set("uSunColor", look.sunColour);
    sky_.set("uCloudColor", look.cloudColour);
    sky_.set("uClouds", skyLook_ ? look.clouds : 0.0f);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, cloudTex_);
    glActiveTexture(GL_TEXTURE0);
    // Stays off through the see-through meshes and the texts: they are tested against the opaque
    // depth but do not hide one another.
    glDepthMask(GL_FALSE);
    // The core profile refuses to draw without a vertex array bound, even though the sky's
    // vertices come from gl_VertexID alone.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    if (!clear.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawBatched(clear, Pass::Clear);
    }
    // Unit 0 is used next by the text atlas, which must be read with its own filter and wrap
    // settings.
    glBindSampler(0, 0);
    drawTexts(view, viewProj, eye);
    // Must be back on by the end of the frame: glClear obeys this mask, and the next shadow pass
    // clears its map before draw sets the mask again.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Lays out the frame's texts on the CPU, uploads them together and draws them one by one. Expects
// depth writes to be off already, and leaves blending on for draw to switch off.
void SceneRenderer::drawTexts(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& eye) {
    if (texts_.empty()) return;
    const Font::Atlas* atlas = font_.atlas(64.0f);
    if (!atlas) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Pulls the letters towards the viewer, so text lying on a surface is not swallowed by it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    text_.use();
    text_.set("uViewProj", viewProj);
    text_.set("uEye", eye);
    text_.set("uFogColor", fogColor_);
    text_.set("uFog", glm::vec2(quality_.drawDistance * 0.35f, quality_.drawDistance));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas->texture);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    std::vector<Font::Quad> quads;
    std::vector<float> verts;
    std::vector<std::pair<const Text3D*, GLint>> runs;  // each text's first vertex
    for (auto& t : texts_) {
        // A line is characterSize * 10 units tall in the object's own space.
        const float scale = t.text->characterSize * 10.0f / atlas->pixelSize;
        glm::mat4 model = t.model;
        // Keep the words readable from whichever side the camera looks.
        glm::vec3 vx = glm::vec3(view * model * glm::vec4(1, 0, 0, 0));
        glm::vec3 vy = glm::vec3(view * model * glm::vec4(0, 1, 0, 0));
        model = glm::scale(model, glm::vec3(vx.x < 0 ? -1.0f : 1.0f, vy.y < 0 ? -1.0f : 1.0f, 1.0f));
        quads.clear();
        std::vector<std::vector<int>> lines;
        size_t start = 0;
        const std::string& s = t.text->text;
        // The <= lets an empty last line count: \"A\" followed by a newline gives two lines, and
        // the blank one still takes up height. Once the last line is taken, start is size + 1 and
        // the loop ends.
        while (start <= s.size()) {
            size_t nl = s.find('\n', start);
            if (nl == std::string::npos) nl = s.size();
            lines.push_back(Font::decode(std::string_view(s).substr(start, nl - start)));
            start = nl + 1;
        }
        const float lineH = (atlas->ascent - atlas->descent + atlas->lineGap) * scale;
        const float total = lineH * static_cast<float>(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            float wdt = Font::measure(*atlas, lines[i], scale);
            // Centres the block vertically on the origin. For two lines of height 10 and an ascent
            // of 8, the baselines fall at 10 - 0 - 8 = 2 and 10 - 10 - 8 = -8.
            float baseline = total * 0.5f - static_cast<float>(i) * lineH - atlas->ascent * scale;
            Font::layout(*atlas, lines[i], -wdt * 0.5f, baseline, scale, quads);
        }
        // A text without visible glyphs gets no run, so the runs below are never empty.
        if (quads.empty()) continue;
        runs.emplace_back(t.text, static_cast<GLint>(verts.size() / 5));
        for (auto& q : quads) {
            glm::vec3 p[4] = {glm::vec3(model * glm::vec4(q.x0, q.y0, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x1, q.y0, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x1, q.y1, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x0, q.y1, 0, 1))};
            glm::vec2 uv[4] = {{q.s0, q.t0}, {q.s1, q.t0}, {q.s1, q.t1}, {q.s0, q.t1}};
            // Two triangles per glyph, which share the diagonal from corner 0 to corner 2.
            for (int k : {0, 1, 2, 0, 2, 3})
                verts.insert(verts.end(), {p[k].x, p[k].y, p[k].z, uv[k].x, uv[k].y});
        }
    }
    if (!verts.empty()) {
        // Every text of the frame in one upload, drawn a colour at a time.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                     GL_STREAM_DRAW);
        const auto total = static_cast<GLint>(verts.size() / 5);
        for (size_t i = 0; i < runs.size(); ++i) {
            // A run ends where the next begins, and the last one at the end of the buffer, so runs
            // must stay in the order in which their vertices were added.
            const GLint end = i + 1 < runs.size() ? runs[i + 1].second : total;
            text_.set("uColor", runs[i].first->color);
            glDrawArrays(GL_TRIANGLES, runs[i].second, end - runs[i].second);
            ++stats_.texts;
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace ll
