/*
 * Turns a TrueType file into glyph textures and lines of text into quads. load() checks the file
 * and keeps its bytes; atlas() bakes a size from them on first request and returns the cached
 * atlas after that. Text goes through decode() to code points, which measure() and layout() look
 * up in an atlas. A frame counter, moved on by endFrame(), stamps each atlas when it is asked for
 * and decides which ones are freed. Baking and freeing need the GL context current.
 */
#include "render/Font.hpp"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "render/TextureLibrary.hpp"

namespace ll {

namespace {
constexpr int kMaxBaked = 128;
// Each pair is a first code point and a count: {32, 95} covers 32 to 126.
const int kRanges[][2] = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2022, 1}, {0x20AC, 1}};
}  // namespace

Font::~Font() {
    for (auto& [k, a] : atlases_) glDeleteTextures(1, &a->texture);
}

// A code point that was not baked falls back to '?'; the result is null only when that is missing
// too, so callers check it.
const Font::Glyph* Font::Atlas::glyph(int cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

bool Font::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + path;
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // This info only tests the data. It points into the buffer it was given, so atlas() sets up
    // its own from data_.
    if (bytes.empty() || !stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
        error = "not a TrueType font: " + path;
        return false;
    }
    data_ = std::move(bytes);
    return true;
}

float Font::bakedSize(float pixelSize) {
    // Rounds to a whole size from 6 to 128: 17.4 gives 17 and 200 gives 128. Nearby sizes thus
    // share one atlas.
    return static_cast<float>(std::clamp(static_cast<int>(std::lround(pixelSize)), 6, kMaxBaked));
}

const Font::Atlas* Font::atlas(float pixelSize) {
    if (data_.empty()) return nullptr;
    int px = static_cast<int>(bakedSize(pixelSize));
    if (auto it = atlases_.find(px); it != atlases_.end()) {
        it->second->used = frame_;
        return it->second.get();
    }

    auto a = std::make_unique<Atlas>();
    a->pixelSize = static_cast<float>(px);
    a->used = frame_;
    stbtt_fontinfo info;
    stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    float s = stbtt_ScaleForPixelHeight(&info, a->pixelSize);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    a->ascent = asc * s, a->descent = desc * s, a->lineGap = gap * s;

    std::vector<unsigned char> pixels;
    std::vector<std::vector<stbtt_packedchar>> chars;
    // The smallest of 256x256, 512x256, 512x512, ... that holds every glyph: a wide atlas where
    // a square one would stand half empty.
    for (int step = 0; step < 9; ++step) {
        // Width doubles on odd steps and height on even ones: step 3 gives 1024x512, and the last,
        // step 8, gives 4096x4096.
        const int width = 256 << ((step + 1) / 2), height = 256 << (step / 2);
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, 1, nullptr)) return nullptr;
        stbtt_PackSetOversampling(&pc, 1, 1);
        bool ok = true;
        chars.clear();
        for (auto& r : kRanges) {
            chars.emplace_back(r[1]);
            // After one range fails to fit, the rest are skipped and the next step packs
            // everything again from an empty bitmap.
            ok = ok &&
                 stbtt_PackFontRange(&pc, data_.data(), 0, a->pixelSize, r[0], r[1], chars.back().data());
        }
        stbtt_PackEnd(&pc);
        if (ok) {
            a->width = width;
            a->height = height;
            break;
        }
    }
    // Width is still 0 when no step held all the glyphs; nothing is cached then, and no texture
    // has been made yet.
    if (!a->width) return nullptr;
    for (size_t r = 0; r < chars.size(); ++r)
        for (int i = 0; i < kRanges[r][1]; ++i) {
            auto& c = chars[r][i];
            a->glyphs[kRanges[r][0] + i] = {float(c.x0), float(c.y0), float(c.x1), float(c.y1), c.xoff,
                                            c.yoff,      c.xoff2,     c.yoff2,     c.xadvance};
        }

    glGenTextures(1, &a->texture);
    glBindTexture(GL_TEXTURE_2D, a->texture);
    TextureLibrary::uploadMipmapped(GL_R8, GL_RED, a->width, a->height, 1, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // The map owns the atlas through a pointer, so baking further sizes does not move those
    // already handed out.
    return (atlases_[px] = std::move(a)).get();
}

void Font::endFrame(int idleFrames) {
    ++frame_;
    for (auto it = atlases_.begin(); it != atlases_.end();) {
        // With idleFrames at 30, an atlas last used in frame 10 survives frame 40 and is freed
        // when the counter reaches 41.
        if (frame_ - it->second->used > idleFrames) {
            glDeleteTextures(1, &it->second->texture);
            it = atlases_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<int> Font::decode(std::string_view s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int cp = '?', len = 1;
        // The lead byte gives the length and the top bits: E2 82 AC starts with 2, then takes in 2
        // and 0x2C to make 0x20AC. A stray continuation byte matches no case and stays '?'.
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6)
            cp = c & 0x1f, len = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0f, len = 3;
        else if ((c >> 3) == 30)
            cp = c & 0x07, len = 4;
        if (i + len > s.size()) len = 1, cp = '?';
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            // A broken sequence yields one '?' and decoding resumes at the offending byte, so E2
            // 82 41 gives '?' and then 'A'.
            if ((d >> 6) != 2) {
                cp = '?', len = k;
                break;
            }
            cp = (cp << 6) | (d & 0x3f);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Adds up the same advances that layout() steps by, so the width matches where its pen ends.
float Font::measure(const Atlas& a, const std::vector<int>& line, float scale) {
    float w = 0;
    for (int cp : line)
        if (auto* g = a.glyph(cp)) w += g->advance;
    return w * scale;
}

void Font::layout(const Atlas& a, const std::vector<int>& line, float x, float baseline, float scale,
                  std::vector<Quad>& out) {
    const float iw = 1.0f / a.width, ih = 1.0f / a.height;
    for (int cp : line) {
        const Glyph* g = a.glyph(cp);
        if (!g) continue;
        // A glyph with an empty box, such as a space, adds no quad but still moves the pen. For
        // the others, baseline 100, yoff -10 and yoff2 2 at scale 1 give a box from 98 up to 110.
        if (g->x1 > g->x0) {
            // stb's boxes run y down from the baseline; ours run up
            out.push_back({x + g->xoff * scale, baseline - g->yoff2 * scale, x + g->xoff2 * scale,
                           baseline - g->yoff * scale, g->x0 * iw, g->y1 * ih, g->x1 * iw, g->y0 * ih});
        }
        x += g->advance * scale;
    }
}

}  // namespace ll
