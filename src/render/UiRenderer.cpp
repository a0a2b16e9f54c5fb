/*
 * Turns the UI elements of a running game into textured triangles laid over the 3D view. draw()
 * works out the scale from reference units to window pixels, walks the objects and hands each
 * visible element to button(), image() or text(). These end in quad(), which adds vertices to one
 * shared batch and notes where the texture changes; flush() then uploads the batch once and draws
 * it run by run. Order is kept throughout, so later elements paint over earlier ones. init() has
 * to succeed before the first draw(), with the same GL context current.
 */
#include "render/UiRenderer.hpp"

#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"

namespace ll {

namespace {

// Positions arrive in pixels with y pointing up from the bottom left corner: on an 800 x 600
// target, (400, 300) lands at clip position (0, 0). The flat colour program shares this stage and
// ignores the outputs it has no use for.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 1 is for glyphs: the atlas holds coverage in its red channel, which scales the alpha alone.
// Mode 0 is for pictures, where the texel tints all four components.
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vMode;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec4 t = texture(uTex, vUv);
    oColor = vMode > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Flat colour: most of the overlay, without a texture lookup per pixel.
const char* kSolidFs = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// The weights add up to 1, so a grey keeps its own value. Pure green gives 0.59, just under the
// 0.6 at which button() changes to a dark label.
float luminance(const glm::vec4& c) {
    return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z;
}

// Looks at direct children, not deeper ones. button() leaves out its own label when such a child
// already supplies the wording, or the two would overprint.
bool hasChildText(const Object& o) {
    for (auto& ch : o.children())
        if (ch->activeInWorld() && ch->getComponent<Text>()) return true;
    return false;
}

}  // namespace

// Needs the context still current. GL ignores the name 0, so a renderer whose init() failed early
// can be destroyed too.
UiRenderer::~UiRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool UiRenderer::init(std::string& error) {
    if (!program_.build(kVs, kFs, error) || !solid_.build(kVs, kSolidFs, error)) return false;
    program_.use();
    // Uniforms stay with their program, so the sampler is tied to unit 0 once, the unit draw()
    // makes active.
    program_.set("uTex", 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    // Each pointer call records the buffer bound now in the vertex array, so flush() can refill
    // that buffer without describing it again. A vertex is nine floats, 36 bytes, with offsets 0,
    // 8, 16 and 32; the locations must match those in kVs.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, mode)));
    glBindVertexArray(0);
    return true;
}

void UiRenderer::quad(const UiRect& p, const UiRect& uv, const glm::vec4& c, GLuint texture, float mode) {
    // Invisible or empty quads stop here, so callers may pass collapsed rectangles without
    // checking them first.
    if (c.w <= 0.0f || p.max.x <= p.min.x || p.max.y <= p.min.y) return;
    // Compares with the last run alone. Joining an earlier run of the same texture would save a
    // draw call but break the paint order: white, gradient, white has to stay three runs.
    if (runs_.empty() || runs_.back().texture != texture)
        runs_.push_back({texture, static_cast<GLint>(batch_.size()), 0});
    Vertex v[4] = {{p.min.x, p.min.y, uv.min.x, uv.min.y, c.x, c.y, c.z, c.w, mode},
                   {p.max.x, p.min.y, uv.max.x, uv.min.y, c.x, c.y, c.z, c.w, mode},
                   {p.max.x, p.max.y, uv.max.x, uv.max.y, c.x, c.y, c.z, c.w, mode},
                   {p.min.x, p.max.y, uv.min.x, uv.max.y, c.x, c.y, c.z, c.w, mode}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. There is no index buffer,
    // hence six vertices per quad.
    for (int k : {0, 1, 2, 0, 2, 3}) batch_.push_back(v[k]);
    runs_.back().count += 6;
}

void UiRenderer::flush() {
    // One upload for the whole overlay: refilling a buffer the rasteriser still reads from would
    // make the software driver finish everything drawn so far first.
    if (!batch_.empty()) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
                     GL_STREAM_DRAW);
        // Multiplying by a white texel changes nothing, so these runs take the cheaper program
        // that samples no texture.
        const GLuint white = textures_.white();
        for (const Run& r : runs_) {
            if (r.texture == white) {
                solid_.use();
            } else {
                program_.use();
                glBindTexture(GL_TEXTURE_2D, r.texture);
            }
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
        }
    }
    // clear() keeps the vectors' capacity, so later frames of similar size need no new allocation.
    batch_.clear();
    runs_.clear();
}

// A partial fill cuts the rectangle and the texture coordinates by the same fraction, so the
// picture is cropped, not squashed. 200 px at 0.25 becomes 50 px showing the left quarter; a
// vertical fill grows from the bottom.
void UiRenderer::image(const Image& img, const UiRect& px, glm::vec4 color) {
    float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    UiRect p = px, uv{{0, 0}, {1, 1}};
    if (img.fillHorizontal) {
        p.max.x = p.min.x + (px.max.x - px.min.x) * fill;
        uv.max.x = fill;
    } else {
        p.max.y = p.min.y + (px.max.y - px.min.y) * fill;
        uv.max.y = fill;
    }
    quad(p, uv, color, textures_.sprite(img.sprite), 0);
}

void UiRenderer::button(const Button& b, const UiRect& px) {
    glm::vec4 c = b.color;
    // Disabled is tested first and so wins over pressed. Pure red has luminance 0.3, is pulled 70%
    // towards that grey to (0.51, 0.21, 0.21), then darkened to about (0.36, 0.15, 0.15).
    if (!b.interactable) {
        float g = luminance(c);
        c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(g), 0.7f) * 0.7f, c.w * 0.6f);
    } else if (b.pressed()) {
        c = glm::vec4(glm::vec3(c) * 0.7f, c.w);
    }
    image(b, px, c);
    if (b.sprite.empty() && c.w > 0.0f) {
        // A frame and a lit top edge say "press me" on a flat colour.
        const float t = std::max(1.0f, std::round(2.0f * pixelsPerRef_));
        glm::vec4 edge(glm::vec3(c) * 0.55f, c.w);
        GLuint white = textures_.white();
        UiRect uv{{0, 0}, {1, 1}};
        // The bottom and top strips take the full width and the side strips fit between them. No
        // corner is painted twice, which would show on a translucent button.
        quad({px.min, {px.max.x, px.min.y + t}}, uv, edge, white, 0);
        quad({{px.min.x, px.max.y - t}, px.max}, uv, edge, white, 0);
        quad({{px.min.x, px.min.y + t}, {px.min.x + t, px.max.y - t}}, uv, edge, white, 0);
        quad({{px.max.x - t, px.min.y + t}, {px.max.x, px.max.y - t}}, uv, edge, white, 0);
        if (!b.pressed() && b.interactable) {
            // The upper half inside the frame, as y grows upwards. A pressed or disabled button
            // goes without it and looks flat.
            UiRect top{{px.min.x + t, px.min.y + (px.max.y - px.min.y) * 0.5f}, {px.max.x - t, px.max.y - t}};
            quad(top, uv, {1, 1, 1, 0.18f * c.w}, textures_.sprite("gradient"), 0);
        }
    }
    if (!b.label.empty() && !hasChildText(b.object())) {
        // Judged on the colour as drawn, after any dimming, so the label contrasts with what is on
        // screen.
        glm::vec4 tc = luminance(c) < 0.6f ? glm::vec4(1, 1, 1, 1) : glm::vec4(0.08f, 0.08f, 0.1f, 1);
        if (!b.interactable) tc.w = 0.6f;
        // A button 60 px high gets 27 px text. One 200 px high would get 90, but stops at 48
        // reference units.
        float size = std::min((px.max.y - px.min.y) * 0.45f, 48.0f * pixelsPerRef_);
        text(b.label, size, Align::Center, px, tc);
    }
}

void UiRenderer::text(const std::string& s, float pixelSize, Align align, const UiRect& box,
                      const glm::vec4& color) {
    if (s.empty() || color.w <= 0.0f || pixelSize < 1.0f) return;
    const Font::Atlas* atlas = font_.atlas(pixelSize);
    if (!atlas) return;
    // The atlas may have been made at another size than the one asked for: 24 px text from a 32 px
    // atlas is scaled by 0.75.
    const float scale = pixelSize / atlas->pixelSize;
    const float maxWidth = box.max.x - box.min.x;

    // Lines from the newlines, then word-wrapped to the box.
    std::vector<std::vector<int>> lines;
    // The test is <= so that a closing newline still yields an empty last line: for "a\n" the
    // second pass starts at 2, the string's length.
    for (size_t start = 0; start <= s.size();) {
        size_t nl = s.find('\n', start);
        if (nl == std::string::npos) nl = s.size();
        std::vector<int> cps = Font::decode(std::string_view(s).substr(start, nl - start));
        start = nl + 1;
        std::vector<int> line;
        size_t i = 0;
        while (i < cps.size()) {
            size_t j = i;
            while (j < cps.size() && cps[j] != ' ') ++j;
            std::vector<int> word(cps.begin() + static_cast<long>(i), cps.begin() + static_cast<long>(j));
            std::vector<int> trial = line;
            if (!trial.empty()) trial.push_back(' ');
            trial.insert(trial.end(), word.begin(), word.end());
            // A word moves to a new line only when the current one already holds something, so a
            // word wider than the box stays whole on its own line. A box without width turns
            // wrapping off.
            if (!line.empty() && maxWidth > 0 && Font::measure(*atlas, trial, scale) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = std::move(trial);
            }
            i = j + 1;
        }
        lines.push_back(line);
    }

    const float lineH = (atlas->ascent - atlas->descent + atlas->lineGap) * scale;
    const float blockH = lineH * static_cast<float>(lines.size()) - atlas->lineGap * scale;
    const float top = (box.min.y + box.max.y) * 0.5f + blockH * 0.5f;
    std::vector<Font::Quad> quads;
    for (size_t i = 0; i < lines.size(); ++i) {
        float w = Font::measure(*atlas, lines[i], scale);
        float x = align == Align::Left    ? box.min.x
                  : align == Align::Right ? box.max.x - w
                                          : (box.min.x + box.max.x - w) * 0.5f;
        float baseline = top - atlas->ascent * scale - static_cast<float>(i) * lineH;
        // Starting on whole pixels keeps a centred line from being smeared across two pixel
        // columns by filtering.
        Font::layout(*atlas, lines[i], std::round(x), std::round(baseline), scale, quads);
    }
    for (auto& q : quads)
        quad({{q.x0, q.y0}, {q.x1, q.y1}}, {{q.s0, q.t0}, {q.s1, q.t1}}, color, atlas->texture, 1);
}

void UiRenderer::draw(Runtime& rt, int w, int h) {
    drawn_ = 0;
    if (w <= 0 || h <= 0) return;
    // The runtime owns the mapping; take it from two corners so any scaling rule is honoured.
    const glm::vec2 ref0 = rt.ui().toReference(rt, {0.0f, 0.0f});
    // If 1600 px span 800 reference units starting at -400, k.x is 2 and reference x 0 lands on
    // pixel 800.
    const glm::vec2 ref1 = rt.ui().toReference(rt, {static_cast<float>(w), static_cast<float>(h)});
    const glm::vec2 span = ref1 - ref0;
    if (span.x <= 0 || span.y <= 0) return;
    const glm::vec2 k(static_cast<float>(w) / span.x, static_cast<float>(h) / span.y);
    pixelsPerRef_ = k.y;
    const float aspect = rt.ui().aspect(rt);
    auto toPixels = [&](const UiRect& r) { return UiRect{(r.min - ref0) * k, (r.max - ref0) * k}; };

    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
    // 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    solid_.use();
    solid_.set("uScreen", glm::vec2(static_cast<float>(w), static_cast<float>(h)));
    program_.use();
    program_.set("uScreen", glm::vec2(static_cast<float>(w), static_cast<float>(h)));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    batch_.clear();
    runs_.clear();

    rt.forEachObject([&](Object& o) {
        if (!o.activeInWorld()) return;
        for (auto& c : o.components()) {
            auto* el = dynamic_cast<const UiElement*>(c.get());
            if (!el || !c->enabled() || c->destroyed()) continue;
            // Button must be asked first: it is also an Image, and the next branch would draw it
            // without frame or label.
            if (auto* b = dynamic_cast<const Button*>(el)) {
                button(*b, toPixels(b->rect(aspect)));
            } else if (auto* img = dynamic_cast<const Image*>(el)) {
                image(*img, toPixels(img->rect(aspect)), img->color);
            } else if (auto* t = dynamic_cast<const Text*>(el)) {
                Align a = t->align == Text::Align::Left    ? Align::Left
                          : t->align == Text::Align::Right ? Align::Right
                                                           : Align::Center;
                text(t->text, t->fontSize * pixelsPerRef_, a, toPixels(t->rect(aspect)), t->color);
            } else {
                continue;  // containers and drag areas have no look of their own
            }
            ++drawn_;
        }
    });
    flush();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace ll
