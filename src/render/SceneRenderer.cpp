#include "render/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/mesh/SkyLook.hpp"
#include "engine/ui/Text3D.hpp"

namespace ll {

namespace {

const char* kLitVs = R"(#version 330 core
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
uniform mat4 uViewProj, uLightVP;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
flat out vec4 vColor;
flat out float vGlow;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vUv = aUv + iUvOffset.xy;
    // Looking the shadow up a texel off the surface keeps it from shadowing itself in stripes.
    vLight = uLightVP * vec4(w.xyz + normalize(vNormal) * uNormalOffset, 1.0);
    vColor = iColor * aColor;
    vGlow = iUvOffset.z;
    gl_Position = uViewProj * w;
}
)";

const char* kLitFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
flat in vec4 vColor;
flat in float vGlow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform int uHasTex, uShadowOn, uSoft, uEdge;
uniform float uShadowTexel, uDepthBias;
uniform vec3 uLightDir, uSunColor, uSkyAmbient, uGroundAmbient, uEye, uFogColor;
uniform vec2 uFog;
out vec4 oColor;
float shadowAt(vec3 n) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)))) return 1.0;
    p.z -= uDepthBias * (1.0 + 2.0 * (1.0 - abs(dot(n, uLightDir))));
    if (uSoft == 0) return texture(uShadow, p);
    float s = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) s += texture(uShadow, p + vec3(vec2(x, y) * uShadowTexel, 0.0));
    return s / 9.0;
}
void main() {
    float d = distance(vWorld, uEye);
    float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    fog = fog * (2.0 - fog);
    vec4 base = vColor;
    if (uHasTex == 1) base *= texture(uTex, vUv);
    if (uEdge == 1) {
        oColor = vec4(mix(base.rgb * 0.3, uFogColor, fog), base.a);
        return;
    }
    // Face the viewer: open sheets light from both sides, and the view is mirrored in X anyway.
    vec3 n = normalize(vNormal);
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    float ndl = max(dot(n, uLightDir), 0.0);
    float sh = (uShadowOn == 1 && ndl > 0.0) ? shadowAt(n) : 1.0;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 c = base.rgb * (ambient + uSunColor * ndl * sh);
    c = mix(c, base.rgb * 1.3, vGlow);
    oColor = vec4(mix(c, uFogColor, fog), base.a);
}
)";

const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * iModel * vec4(aPos, 1.0); }
)";

const char* kDepthFs = R"(#version 330 core
void main() {}
)";

const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye, uHorizon, uZenith, uLightDir, uSunColor, uCloudColor;
uniform int uSun, uCloudOctaves;
uniform float uClouds;
out vec4 oColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float h = dir.y;
    vec3 c = h > 0.0 ? mix(uHorizon, uZenith, pow(h, 0.5)) : uHorizon * (1.0 + 0.1 * h);
    float s = max(dot(dir, uLightDir), 0.0);
    // The sun's disc is always there; its haze only where the quality pays for it.
    c += uSunColor * pow(s, 900.0) * 3.0;
    if (uSun == 1) c += uSunColor * pow(s, 10.0) * 0.25;
    if (uCloudOctaves > 0 && h > 0.01) {
        // Clouds on a flat layer overhead; thinner towards the horizon where they would alias.
        vec2 p = dir.xz / h * 1.6 + uEye.xz * 0.0015;
        float n = 0.0, a = 0.5;
        for (int i = 0; i < 4; ++i) {
            if (i >= uCloudOctaves) break;
            n += a * noise(p);
            p = p * 2.03 + vec2(17.0, 9.0);
            a *= 0.5;
        }
        float cover = smoothstep(1.0 - uClouds, 1.0 - uClouds + 0.25, n) * smoothstep(0.01, 0.2, h);
        vec3 cloud = uCloudColor * (0.85 + 0.25 * s);
        c = mix(c, cloud, cover * 0.9);
    }
    oColor = vec4(c, 1.0);
}
)";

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

struct Plane {
    glm::vec3 n;
    float d;
};

void frustumPlanes(const glm::mat4& m, Plane out[6]) {
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        float len = glm::length(glm::vec3(p[i]));
        out[i] = {glm::vec3(p[i]) / len, p[i].w / len};
    }
}

bool sphereVisible(const Plane planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

float maxScale(const glm::mat4& m) {
    return std::sqrt(
        std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                  glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    destroyShadowMap();
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &textVao_);
    glDeleteBuffers(1, &textVbo_);
}

bool SceneRenderer::init(std::string& error) {
    if (!lit_.build(kLitVs, kLitFs, error) || !depth_.build(kDepthVs, kDepthFs, error) ||
        !sky_.build(kSkyVs, kSkyFs, error) || !text_.build(kTextVs, kTextFs, error))
        return false;
    lit_.use();
    lit_.set("uTex", 0);
    lit_.set("uShadow", 1);
    text_.use();
    text_.set("uTex", 0);
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &textVao_);
    glGenBuffers(1, &textVbo_);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    setQuality(quality_);
    return true;
}

void SceneRenderer::destroyShadowMap() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
}

void SceneRenderer::setQuality(const QualityPreset& q) {
    quality_ = q;
    if (q.shadowSize == shadowSize_) return;
    destroyShadowMap();
    if (q.shadowSize <= 0) return;
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, q.shadowSize, q.shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) destroyShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = shadowTex_ ? q.shadowSize : 0;
}

void SceneRenderer::collect(Runtime& rt, const glm::mat4& viewProj, const glm::vec3& eye) {
    items_.clear();
    texts_.clear();
    skyLook_ = nullptr;
    (void)viewProj;
    rt.forEachObject([&](Object& o) {
        if (!o.activeInWorld()) return;
        glm::mat4 model{};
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
                Item it{mr, g, model, center, radius, dist};
                items_.push_back(it);
            } else if (auto* sky = dynamic_cast<const SkyLook*>(c.get())) {
                if (!skyLook_) skyLook_ = sky;
            } else if (auto* t = dynamic_cast<const Text3D*>(c.get())) {
                if (!haveModel) model = o.worldMatrix(), haveModel = true;
                if (!t->text.empty()) texts_.push_back({t, model});
            }
        }
    });
}

glm::mat4 SceneRenderer::shadowPass(const glm::vec3& eye, const glm::vec3& forward) {
    const float r = quality_.shadowRange;
    glm::vec3 focus = eye + forward * (r * 0.6f);
    glm::vec3 up = std::abs(sun_.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), -sun_, up);
    // Snap the centre to whole texels so shadow edges stay still while the camera moves.
    glm::vec3 lc = glm::vec3(lightView * glm::vec4(focus, 1.0f));
    float texel = 2.0f * r / static_cast<float>(shadowSize_);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    const float depthRange = r * 4.0f;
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
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    depth_.use();
    depth_.set("uLightVP", lightVP);
    std::vector<const Item*> casters;
    for (auto& it : items_)
        if (it.renderer->castShadows && it.renderer->color.w >= 0.999f &&
            sphereVisible(planes, it.center, it.radius))
            casters.push_back(&it);
    stats_.shadowCasters = static_cast<int>(casters.size());
    drawBatched(casters, Pass::Shadow);
    glDisable(GL_POLYGON_OFFSET_FILL);
    return lightVP;
}

void SceneRenderer::drawBatched(const std::vector<const Item*>& items, Pass pass) {
    // Items that share a mesh (and, when lit, a texture) go in one instanced draw; groups keep
    // the order of their first member, so near-first sorting still helps the depth test.
    struct Group {
        const GpuMesh* mesh;
        GLuint texture;
        std::vector<const Item*> members;
    };
    std::vector<Group> groups;
    std::map<std::pair<const GpuMesh*, GLuint>, size_t> index;
    for (const Item* it : items) {
        GLuint tex = pass == Pass::Lit || pass == Pass::Clear ? textures_.surface(it->renderer->texture) : 0;
        if (pass == Pass::Clear) {
            groups.push_back({it->mesh, tex, {it}});  // blending needs the far-to-near order kept
            continue;
        }
        auto [pos, fresh] = index.try_emplace({it->mesh, tex}, groups.size());
        if (fresh) groups.push_back({it->mesh, tex, {}});
        groups[pos->second].members.push_back(it);
    }
    instances_.clear();
    for (auto& g : groups)
        for (const Item* it : g.members) {
            glm::mat3 n =
                pass == Pass::Shadow ? glm::mat3(1.0f) : glm::transpose(glm::inverse(glm::mat3(it->model)));
            instances_.push_back({it->model,
                                  it->renderer->color,
                                  glm::vec4(it->renderer->textureOffset("_MainTex"), it->renderer->glow, 0),
                                  {glm::vec4(n[0], 0), glm::vec4(n[1], 0), glm::vec4(n[2], 0)}});
        }
    if (instances_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);

    size_t first = 0;
    GLuint boundTex = ~0u;
    for (auto& g : groups) {
        const auto count = static_cast<GLsizei>(g.members.size());
        const bool edges = pass == Pass::Edges;
        bindInstances(edges ? g.mesh->edgeVao : g.mesh->vao, first);
        first += g.members.size();
        // Meshes without colours of their own take white; a coloured draw may leave it undefined.
        if (!g.mesh->colored || edges) glVertexAttrib4f(12, 1.0f, 1.0f, 1.0f, 1.0f);
        if (pass == Pass::Lit || pass == Pass::Clear) {
            lit_.set("uHasTex", g.texture ? 1 : 0);
            if (g.texture && g.texture != boundTex) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, g.texture);
                boundTex = g.texture;
            }
        }
        if (edges)
            glDrawElementsInstanced(GL_LINES, g.mesh->edgeCount, GL_UNSIGNED_INT, nullptr, count);
        else
            glDrawElementsInstanced(GL_TRIANGLES, g.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.batches;
    }
}

void SceneRenderer::bindInstances(GLuint vao, size_t first) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribPointer(
            3 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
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
    for (GLuint c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(9 + c);
        glVertexAttribPointer(
            9 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * sizeof(glm::vec4)));
        glVertexAttribDivisor(9 + c, 1);
    }
}

void SceneRenderer::draw(Runtime& rt, int w, int h) {
    stats_ = {};
    if (++frames_ % 120 == 0) meshes_.collect();
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    Camera* cam = Camera::main(rt);
    glm::vec3 horizon = cam ? glm::vec3(cam->clearColor) : glm::vec3(0.12f, 0.13f, 0.16f);
    if (!cam) {
        glViewport(0, 0, w, h);
        glClearColor(horizon.x, horizon.y, horizon.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const glm::mat4 view = cam->view();
    const glm::mat4 proj = cam->projection(rt);
    const glm::mat4 viewProj = proj * view;
    const glm::mat4 invView = glm::inverse(view);
    const glm::vec3 eye = glm::vec3(invView[3]);
    const glm::vec3 forward = -glm::normalize(glm::vec3(invView[2]));
    const float drawDistance = std::min(quality_.drawDistance, cam->farClip);
    collect(rt, viewProj, eye);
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

    std::vector<const Item*> opaque, clear;
    for (auto& it : items_) {
        if (it.viewDistance - it.radius > drawDistance || !sphereVisible(planes, it.center, it.radius)) {
            ++stats_.culled;
            continue;
        }
        (it.renderer->color.w < 0.999f ? clear : opaque).push_back(&it);
    }
    // Near first so hidden pixels fail the depth test early; see-through far first.
    std::sort(opaque.begin(), opaque.end(),
              [](auto* a, auto* b) { return a->viewDistance < b->viewDistance; });
    std::sort(clear.begin(), clear.end(), [](auto* a, auto* b) { return a->viewDistance > b->viewDistance; });
    stats_.drawn = static_cast<int>(opaque.size() + clear.size());

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, w, h);
    glClearColor(horizon.x, horizon.y, horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    lit_.use();
    lit_.set("uViewProj", viewProj);
    lit_.set("uLightVP", lightVP);
    lit_.set("uEye", eye);
    lit_.set("uLightDir", sun_);
    lit_.set("uSunColor", look.sunColour);
    lit_.set("uSkyAmbient", look.skyAmbient);
    lit_.set("uGroundAmbient", look.groundAmbient);
    lit_.set("uFogColor", horizon);
    lit_.set("uFog", glm::vec2(drawDistance * look.fogStart, drawDistance));
    lit_.set("uShadowOn", shadows ? 1 : 0);
    lit_.set("uSoft", quality_.softShadows ? 1 : 0);
    lit_.set("uShadowTexel", shadows ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
    // Offsets in world units of one shadow texel; the ortho depth spans 8 shadow ranges.
    const float texelWorld = shadows ? 2.0f * quality_.shadowRange / static_cast<float>(shadowSize_) : 0.0f;
    lit_.set("uNormalOffset", texelWorld * 1.5f);
    lit_.set("uDepthBias", shadows ? texelWorld / (8.0f * quality_.shadowRange) : 0.0f);
    lit_.set("uEdge", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
    glActiveTexture(GL_TEXTURE0);

    if (quality_.edges) {
        // Push faces back a little so the crease lines win the depth test.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    drawBatched(opaque, Pass::Lit);
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (quality_.edges) {
        std::vector<const Item*> lined;
        for (auto* it : opaque)
            if (it->mesh->edgeCount > 0 && it->renderer->edges &&
                it->viewDistance < drawDistance * 0.6f + it->radius)
                lined.push_back(it);
        lit_.set("uEdge", 1);
        drawBatched(lined, Pass::Edges);
        lit_.set("uEdge", 0);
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
    sky_.set("uCloudOctaves", std::clamp(quality_.level, 1, 4));
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    if (!clear.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        lit_.use();
        drawBatched(clear, Pass::Clear);
    }
    drawTexts(view, viewProj, eye);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void SceneRenderer::drawTexts(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& eye) {
    if (texts_.empty()) return;
    const Font::Atlas* atlas = font_.atlas(64.0f);
    if (!atlas) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
            float baseline = total * 0.5f - static_cast<float>(i) * lineH - atlas->ascent * scale;
            Font::layout(*atlas, lines[i], -wdt * 0.5f, baseline, scale, quads);
        }
        verts.clear();
        for (auto& q : quads) {
            glm::vec3 p[4] = {glm::vec3(model * glm::vec4(q.x0, q.y0, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x1, q.y0, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x1, q.y1, 0, 1)),
                              glm::vec3(model * glm::vec4(q.x0, q.y1, 0, 1))};
            glm::vec2 uv[4] = {{q.s0, q.t0}, {q.s1, q.t0}, {q.s1, q.t1}, {q.s0, q.t1}};
            for (int k : {0, 1, 2, 0, 2, 3})
                verts.insert(verts.end(), {p[k].x, p[k].y, p[k].z, uv[k].x, uv[k].y});
        }
        if (verts.empty()) continue;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                     GL_STREAM_DRAW);
        text_.set("uColor", t.text->color);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 5));
        ++stats_.texts;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace ll
