/*
 * Computes small pictures from formulas and hands them out as GL textures by name. surface() gives
 * repeating patterns and sprite() gives clamped shapes; each looks in its own map first, so a
 * picture is painted and uploaded once, on first use. Both go through make(), which uploads the
 * pixels, with a mipmap chain built on the CPU when asked. Names that match no formula are cached
 * too, as 0 for surfaces and as the white texture for sprites. A current GL context is needed for
 * lookups that create a texture and for the destructor.
 */
#include "render/TextureLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ll {

namespace {

// Channels run 0..1 and the colour is not multiplied by alpha; paint() does that while it sums.
struct Rgba {
    float r, g, b, a;
};

// A picture as a function of (u, v) in 0..1, v up; sampled 4x4 per texel for smooth edges.
std::vector<unsigned char> paint(int w, int h, const std::function<Rgba(float, float)>& f, int samples = 4) {
    // Row 0 holds the smallest v, which matches GL taking the first row as the texture's lower
    // edge.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    float u = (x + (sx + 0.5f) / samples) / w, v = (y + (sy + 0.5f) / samples) / h;
                    Rgba c = f(u, v);
                    // premultiplied accumulation keeps edges from darkening
                    acc[0] += c.r * c.a, acc[1] += c.g * c.a, acc[2] += c.b * c.a, acc[3] += c.a;
                }
            float n = static_cast<float>(samples * samples);
            // Alpha is averaged over all samples, colour only over the covered ones. With 8 of 16
            // samples opaque white, the texel is 255 at alpha 128. A fully clear texel becomes
            // white, which also avoids dividing by zero.
            float a = acc[3] / n;
            unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(
                    std::clamp(a > 0 ? acc[k] / acc[3] : 1.0f, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<unsigned char>(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    return px;
}

// Repeatable grain in 0..1: the same texel gives the same value on each run. The arithmetic is
// unsigned because it is meant to wrap.
float hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Finds the nearest point of the box shrunk by r on each side and tests the distance to it, which
// rounds the corners. r may be at most half the shorter side, or the clamp bounds cross over.
float roundedBox(float u, float v, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(u, x0 + r, x1 - r), cy = std::clamp(v, y0 + r, y1 - r);
    return std::hypot(u - cx, v - cy) <= r && u >= x0 && u <= x1 && v >= y0 && v <= y1 ? 1.0f : 0.0f;
}

// A point is outside when it lies left of one edge and right of another. Corners may come in
// either winding, and points on an edge count as inside.
bool inTriangle(float u, float v, float ax, float ay, float bx, float by, float cx, float cy) {
    auto side = [&](float px, float py, float qx, float qy) {
        return (qx - px) * (v - py) - (qy - py) * (u - px);
    };
    float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

Rgba surfacePattern(const std::string& name, float u, float v, int tx, int ty) {
    const Rgba light{1, 1, 1, 1}, dark{0.25f, 0.25f, 0.27f, 1};
    // The period of 0.5 fits twice into a tile along u and along v, so the stripes meet at the
    // seams.
    if (name == "stripes") return std::fmod(u + v, 0.5f) < 0.25f ? light : dark;
    if (name == "checker") return ((u < 0.5f) != (v < 0.5f)) ? light : Rgba{0.55f, 0.55f, 0.58f, 1};
    // v - |u - 0.5| * 0.8 can fall to -0.4, and fmod keeps the sign; adding 1, two whole periods,
    // makes it positive without moving the pattern.
    if (name == "arrows") {
        // chevrons pointing along +v
        float d = std::fmod(v - std::abs(u - 0.5f) * 0.8f + 1.0f, 0.5f);
        return d < 0.18f ? light : Rgba{0.45f, 0.45f, 0.48f, 1};
    }
    if (name == "road") {
        float n = 0.42f + 0.08f * hash(tx, ty);
        Rgba c{n, n, n * 1.03f, 1};
        // Later lines paint over earlier ones: grey grain, then pale borders along both sides,
        // then yellow dashes that fill 0.3 of every 0.5 of v.
        if (u < 0.04f || u > 0.96f) c = light;
        if (std::abs(u - 0.5f) < 0.015f && std::fmod(v, 0.5f) < 0.3f) c = {1, 0.9f, 0.4f, 1};
        return c;
    }
    if (name == "flag")
        return ((static_cast<int>(u * 8) + static_cast<int>(v * 2)) % 2) ? light
                                                                         : Rgba{0.05f, 0.05f, 0.06f, 1};
    if (name == "windows") {
        // Two storeys of two windows per tile (a tile is 4 m of wall).
        const float fu = std::fmod(u * 2.0f, 1.0f), fv = std::fmod(v * 2.0f, 1.0f);
        const bool glass = fu > 0.2f && fu < 0.8f && fv > 0.3f && fv < 0.85f;
        return glass ? Rgba{0.25f, 0.32f, 0.42f, 1} : light;
    }
    if (name == "puff") {
        // A soft round blob, clear at the rim: smoke, dust and glints.
        const float r = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2.0f);
        const float a = (1.0f - r * r) * (1.0f - r * r);
        // The hash is taken per block of 16 texels, so the blob gets coarse patches of 85 to 100
        // percent of its alpha instead of fine grain.
        return {1, 1, 1, a * (0.85f + 0.15f * hash(tx / 16, ty / 16))};
    }
    if (name == "grid") return (std::fmod(u, 0.25f) < 0.02f || std::fmod(v, 0.25f) < 0.02f) ? dark : light;
    // Any name not matched above ends here, so surface() has to sort out unknown names beforehand.
    float n = 0.75f + 0.25f * hash(tx, ty);  // "noise"
    return {n, n, n, 1};
}

}  // namespace

// Entries for unknown names hold 0 or the shared white texture; GL ignores 0 and names already
// deleted.
TextureLibrary::~TextureLibrary() {
    for (auto& [k, t] : surfaces_) glDeleteTextures(1, &t);
    for (auto& [k, t] : sprites_) glDeleteTextures(1, &t);
    if (white_) glDeleteTextures(1, &white_);
}

// Averages each 2x2 block, with + 2 to round to nearest: 0, 0, 255, 255 gives 128. out is resized
// before src is read, so the two must not share storage.
void TextureLibrary::halve(const unsigned char* src, int w, int h, int channels,
                           std::vector<unsigned char>& out) {
    const size_t c = static_cast<size_t>(channels), row = static_cast<size_t>(w) * c;
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    out.resize(static_cast<size_t>(nw) * static_cast<size_t>(nh) * c);
    unsigned char* d = out.data();
    for (int y = 0; y < nh; ++y) {
        // A side of one texel takes that texel twice.
        const unsigned char* r0 = src + static_cast<size_t>(std::min(2 * y, h - 1)) * row;
        const unsigned char* r1 = src + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * row;
        for (int x = 0; x < nw; ++x) {
            const size_t x0 = static_cast<size_t>(std::min(2 * x, w - 1)) * c,
                         x1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * c;
            for (size_t k = 0; k < c; ++k)
                *d++ =
                    static_cast<unsigned char>((r0[x0 + k] + r0[x1 + k] + r1[x0 + k] + r1[x1 + k] + 2) / 4);
        }
    }
}

void TextureLibrary::uploadMipmapped(GLint internalFormat, GLenum format, int w, int h, int channels,
                                     const unsigned char* pixels) {
    // Rows are packed tightly. Under GL's default alignment of 4, a row of 6 bytes (2 texels of 3
    // channels) would be read as 8. The default is put back at the end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    std::vector<unsigned char> above, below;
    const unsigned char* src = pixels;
    // Goes down to 1x1, since a mipmapped texture is incomplete if a level is missing; 128x128
    // gets 7 more levels. halve() needs the old size, so w and h shrink after it. Swapping the
    // buffers keeps the level just made as the next source while the other is overwritten.
    for (int level = 1; w > 1 || h > 1; ++level) {
        halve(src, w, h, channels, below);
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        src = above.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Leaves the new texture bound to the active unit, so a first lookup changes the caller's binding.
GLuint TextureLibrary::make(int w, int h, const unsigned char* rgba, bool repeat, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    if (mipmaps)
        uploadMipmapped(GL_RGBA8, GL_RGBA, w, h, 4, rgba);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps; a texture without them has to use GL_LINEAR
    // to be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return t;
}

GLuint TextureLibrary::white() {
    if (!white_) {
        const unsigned char px[4] = {255, 255, 255, 255};
        white_ = make(1, 1, px, true, false);
    }
    return white_;
}

void TextureLibrary::unknown(const std::string& what, const std::string& name) {
    // The name is marked as warned about even while warn is unset, so a handler set later does not
    // hear of it.
    if (warned_.insert(what + name).second && warn)
        warn("No " + what + " named \"" + name + "\"; drawn plain.");
}

GLuint TextureLibrary::surface(const std::string& name) {
    if (name.empty()) return 0;
    if (auto it = surfaces_.find(name); it != surfaces_.end()) return it->second;
    // Must agree with surfacePattern(): a name added only here is drawn as noise, one added only
    // there is never reached.
    static const char* known[] = {"stripes", "checker", "arrows",  "road", "grid",
                                  "noise",   "flag",    "windows", "puff"};
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
        unknown("texture", name);
        return surfaces_[name] = 0;
    }
    const int n = 128;
    std::vector<unsigned char> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // One sample at the texel's centre, unlike paint(); x and y go along so that the grain
            // can differ per texel.
            Rgba c = surfacePattern(name, (x + 0.5f) / n, (y + 0.5f) / n, x, y);
            unsigned char* p = &px[(y * n + x) * 4];
            p[0] = static_cast<unsigned char>(c.r * 255), p[1] = static_cast<unsigned char>(c.g * 255);
            p[2] = static_cast<unsigned char>(c.b * 255), p[3] = static_cast<unsigned char>(c.a * 255);
        }
    return surfaces_[name] = make(n, n, px.data(), true, true);
}

// Unlike surface(), this does not return 0 for an empty or unknown name but the white texture, so
// the sprite shows as a plain rectangle.
GLuint TextureLibrary::sprite(const std::string& name) {
    if (name.empty()) return white();
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    const Rgba none{1, 1, 1, 0}, white{1, 1, 1, 1};
    std::function<Rgba(float, float)> f;
    if (name == "padlock") {
        f = [=](float u, float v) -> Rgba {
            // keyhole, body, then the shackle above it
            float kx = u - 0.5f, ky = v - 0.33f;
            // Tested before the body, which would otherwise cover the keyhole.
            if ((std::hypot(kx, ky) < 0.07f) || (std::abs(kx) < 0.03f && ky < 0 && ky > -0.15f))
                if (roundedBox(u, v, 0.18f, 0.06f, 0.82f, 0.56f, 0.06f) > 0) return {0.18f, 0.16f, 0.12f, 1};
            if (roundedBox(u, v, 0.18f, 0.06f, 0.82f, 0.56f, 0.06f) > 0)
                return {1.0f, 0.82f - 0.25f * (0.56f - v), 0.25f, 1};
            float r = std::hypot(u - 0.5f, v - 0.6f);
            bool ring = r > 0.15f && r < 0.24f && v >= 0.6f;
            // The legs carry on the ring's width: at v = 0.6 a radius of 0.15 to 0.24 spans u
            // 0.26-0.35 and 0.65-0.74.
            bool legs = v < 0.6f && v > 0.5f && ((u > 0.26f && u < 0.35f) || (u > 0.65f && u < 0.74f));
            if (ring || legs) return {0.78f, 0.8f, 0.85f, 1};
            return none;
        };
    } else if (name == "circle") {
        f = [=](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) < 0.48f ? white : none; };
    } else if (name == "ring") {
        f = [=](float u, float v) {
            float r = std::hypot(u - 0.5f, v - 0.5f);
            return r < 0.48f && r > 0.38f ? white : none;
        };
    } else if (name == "star") {
        f = [=](float u, float v) {
            float a = std::atan2(v - 0.5f, u - 0.5f), r = std::hypot(u - 0.5f, v - 0.5f);
            // k peaks at 1 straight up and every 72 degrees from there, so the outline swings
            // between 0.48 at the five tips and 0.2 between them. Squaring k narrows the points.
            float k = std::cos(5.0f * (a - 1.5708f)) * 0.5f + 0.5f;
            return r < 0.2f + 0.28f * k * k ? white : none;
        };
    } else if (name == "pause") {
        f = [=](float u, float v) {
            bool bar = v > 0.2f && v < 0.8f && ((u > 0.25f && u < 0.42f) || (u > 0.58f && u < 0.75f));
            return bar ? white : none;
        };
    } else if (name == "banner") {
        f = [=](float u, float v) -> Rgba {
            if (roundedBox(u, v, 0.02f, 0.1f, 0.98f, 0.9f, 0.08f) == 0) return none;
            float g = 0.8f + 0.2f * v;
            return {g, g, g, 1};
        };
    } else if (name == "gradient") {
        f = [=](float, float v) -> Rgba { return {1, 1, 1, v}; };
    } else if (name.rfind("arrow", 0) == 0 && name.size() > 5) {
        // The triangle below points left; the other directions turn the sample point instead. For
        // Up, x = 1 - v puts the tip at v = 0.85. Other endings clear f and count as unknown.
        std::string dir = name.substr(5);
        f = [=](float u, float v) {
            float x = u, y = v;
            if (dir == "Right") x = 1 - u;
            if (dir == "Up") x = 1 - v, y = u;
            if (dir == "Down") x = v, y = u;
            return inTriangle(x, y, 0.15f, 0.5f, 0.8f, 0.12f, 0.8f, 0.88f) ? white : none;
        };
        if (dir != "Left" && dir != "Right" && dir != "Up" && dir != "Down") f = nullptr;
    }
    if (!f) {
        unknown("sprite", name);
        // this-> is needed because the local colour white hides the method.
        return sprites_[name] = this->white();
    }
    const int n = 64;
    auto px = paint(n, n, f);
    // Clamped, so filtering at one border does not blend in the opposite one.
    return sprites_[name] = make(n, n, px.data(), false, true);
}

}  // namespace ll
