/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs the game in it. Each pass of run()
 * drains the events into the input mapper, advances the runtime, draws, syncs the audio and swaps
 * the buffers. Drawing goes through a hook on the runtime: the 3D view is rendered into a target
 * of its own, whose scale follows measured frame times, then copied or stretched to the window
 * with the UI on top. The window's state sits in Impl, which open() fills step by step and its
 * destructor takes down. Size and full screen state are written back to the runtime's device
 * whenever they change here.
 */
#include "render/Window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "render/AudioMixer.hpp"
#include "render/Font.hpp"
#include "render/GlProgram.hpp"
#include "render/InputMapper.hpp"
#include "render/QualityPreset.hpp"
#include "render/RenderScaler.hpp"
#include "render/SceneRenderer.hpp"
#include "render/TextureLibrary.hpp"
#include "render/UiRenderer.hpp"

namespace ll {

namespace {
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The same mask starts and quits the subsystems, because SDL counts the starts of each one.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// The lowered 3D view stretched over the window, filtered: a triangle twice the screen's size.
const char* kStretchVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The triangle's corners have texture coordinates (0, 0), (2, 0) and (0, 2). Whatever lies beyond
// 1 falls outside the window and is clipped, so the visible part samples the view exactly once.
const char* kStretchFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 outColor;
void main() {
    outColor = texture(uScene, vUv);
}
)";
}  // namespace

struct Window::Impl {
    Impl(Runtime& r, const Options& o) : rt(r), opts(o), audio(r.log()), input(r.input()) {}
    ~Impl();
    bool open(std::string& error);
    void draw();
    void resizeScene(int w, int h);
    void releaseScene();
    void syncSize();
    void applyQuality(int level);
    void swap();

    // Has to outlive the window: the destructor still writes to its hooks and its device.
    Runtime& rt;
    Options opts;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Record which SDL subsystems were really started, so the destructor quits those and no
    // others.
    bool sdlVideo = false, sdlPads = false;
    std::unique_ptr<TextureLibrary> textures;
    std::unique_ptr<Font> font;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiRenderer> ui;
    AudioMixer audio;
    InputMapper input;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;  // the colour is a texture, to be stretched
    std::unique_ptr<GlProgram> stretch;
    GLuint stretchVao = 0;
    // The size the target was last allocated with, 0 while there is none. resizeScene() compares
    // against it.
    int sceneW = 0, sceneH = 0;
    RenderScaler scaler;
    // Still at the clock's epoch until the first draw(), which is how that draw knows it has no
    // earlier frame to measure from.
    std::chrono::steady_clock::time_point lastDraw{};
    double swapMs = 0;  // the last swap's wait, left out of the frame's time under vsync
    bool vsyncOn = false;
    int w = 0, h = 0;
    // The draw hook sets drawn, and frame() reads it to see whether the runtime drew by itself.
    // closed stays set once the user has asked to quit.
    bool drawn = false, closed = false;
    Stats stats;
    // The callbacks found in place when open() installed its own. The new ones call them first.
    std::function<void()> prevDrawHook;
    std::function<void(int)> prevQuality;
    std::function<void(int, int, bool)> prevResolution;
};

// The null checks and flags let the SDL teardown follow an open() that stopped at any step.
Window::Impl::~Impl() {
    rt.drawHook = prevDrawHook;
    rt.device().onQualityChanged = prevQuality;
    rt.device().onResolutionChanged = prevResolution;
    if (context) {
        // GL objects go while their context is still current.
        SDL_GL_MakeCurrent(window, context);
        // The UI and scene renderers were built on references to the font and the textures, so
        // they go before them.
        ui.reset();
        scene.reset();
        font.reset();
        textures.reset();
        releaseScene();
        stretch.reset();
        if (stretchVao) glDeleteVertexArrays(1, &stretchVao);
        SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    if (sdlPads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (sdlVideo) SDL_QuitSubSystem(kSubsystems);
}

bool Window::Impl::open(std::string& error) {
    // The GL driver keeps its textures, render targets and buffers in ordinary heap memory. glibc
    // raises its mmap threshold each time such a big block is freed, after which the next ones
    // land in the heap, which cannot give fragmented memory back: a fixed threshold keeps big
    // blocks mapped on their own and returned when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        error = std::string("no display: SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    sdlVideo = true;
    // SDL returns null when no driver is running, and a std::string must not be built from null.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "dummy") {
        error = "no display: SDL's \"dummy\" video driver cannot draw";
        return false;
    }
    if (driver == "offscreen" && !opts.offscreenAllowed) {
        error =
            "no display: SDL fell back to its \"offscreen\" video driver (DISPLAY and WAYLAND_DISPLAY are "
            "unset), "
            "so nobody would see the game";
        return false;
    }
    // Controllers are optional: a failure here is remembered for the teardown but does not stop
    // the window from opening.
    sdlPads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the 3D view has its own
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (rt.device().fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(64, opts.width), std::max(64, opts.height), flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("OpenGL 3.3 core is not available: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // epoxy reports ten times the major version plus the minor: 3.3 is 33, and 31 is printed as
    // 3.1.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 core is not available (got " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ")";
        return false;
    }
    if (opts.realtime && opts.vsync) {
        // -1 asks for adaptive vsync, which swaps at once when a frame is late; drivers without it
        // get plain vsync. If both are refused vsyncOn stays false, and draw() then takes no swap
        // wait off the frame time.
        vsyncOn = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }

    textures = std::make_unique<TextureLibrary>();
    textures->warn = [this](const std::string& m) { rt.log().warning(m); };
    font = std::make_unique<Font>();
    std::string fontError;
    // A missing font costs the texts but not the game, so it is a warning, unlike shaders that
    // fail to build.
    if (!font->load(kFontPath, fontError)) rt.log().warning("Texts are not drawn: " + fontError);
    scene = std::make_unique<SceneRenderer>(*textures, *font);
    ui = std::make_unique<UiRenderer>(*textures, *font);
    stretch = std::make_unique<GlProgram>();
    std::string glError;
    // Stops at the first failure, so glError belongs to the program that failed.
    if (!scene->init(glError, rt.device().qualityLevel()) || !ui->init(glError) ||
        !stretch->build(kStretchVs, kStretchFs, glError)) {
        error = "the shaders did not build: " + glError;
        return false;
    }
    stretch->use();
    stretch->set("uScene", 0);
    // The triangle has no vertex attributes, yet a core profile refuses to draw without a vertex
    // array bound.
    glGenVertexArrays(1, &stretchVao);
    applyQuality(rt.device().qualityLevel());
    // Unseen runs (tests, benchmarks, screenshots without a display) stay silent but keep the
    // clips' timing, unless an audio driver was asked for by name (the disk driver records a run).
    const char* askedAudio = SDL_getenv("SDL_AUDIODRIVER");
    // audio.open() comes last so that a silent run never touches a sound device. The flag is false
    // both for a run kept silent and for a device that did not open.
    stats.sound = (driver != "offscreen" || (askedAudio && *askedAudio)) && audio.open();

    Device& dev = rt.device();
    prevQuality = dev.onQualityChanged;
    dev.onQualityChanged = [this](int level) {
        if (prevQuality) prevQuality(level);
        // The callback can arrive outside draw(), when another context may be current, and a new
        // quality may touch GL objects.
        SDL_GL_MakeCurrent(window, context);
        applyQuality(level);
    };
    prevResolution = dev.onResolutionChanged;
    dev.onResolutionChanged = [this](int rw, int rh, bool full) {
        if (prevResolution) prevResolution(rw, rh, full);
        // Full screen is left first so that the new size applies to the ordinary window, the one
        // the user returns to later.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, std::max(64, rw), std::max(64, rh));
        if (full) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Reads back what the window system granted, which can differ from what was asked.
        syncSize();
    };
    prevDrawHook = rt.drawHook;
    // Runs in the middle of rt.frame(). An earlier hook goes first, and drawn tells
    // Window::frame() not to draw a second time.
    rt.drawHook = [this] {
        if (prevDrawHook) prevDrawHook();
        draw();
        drawn = true;
    };
    syncSize();
    return true;
}

// The preset's own scale is the upper bound and its lowest scale the floor; between them the
// scaler reacts to frame times. The scene renderer must already exist.
void Window::Impl::applyQuality(int level) {
    const QualityPreset q = QualityPreset::forLevel(level);
    scene->setQuality(q);
    scaler.setRange(q.lowestScale, q.resolutionScale);
}

void Window::Impl::syncSize() {
    // The drawable size is in pixels and can be larger than the window size on a high density
    // display.
    SDL_GL_GetDrawableSize(window, &w, &h);
    rt.device().screenWidth = w;
    rt.device().screenHeight = h;
    // SDL's desktop full screen flag contains the plain full screen bit, so this one test covers
    // both kinds.
    rt.device().fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Does nothing while the size is unchanged, as in most frames. Otherwise the GL names are kept and
// only their storage is replaced, so the picture held before is lost.
void Window::Impl::resizeScene(int sw, int sh) {
    if (sceneFbo && sw == sceneW && sh == sceneH) return;
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sw, sh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has a single level: without a
    // plain filter it would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, filtering at the border would mix in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sw, sh);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneW = sw, sceneH = sh;
}

void Window::Impl::releaseScene() {
    if (!sceneFbo) return;
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteTextures(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
    // Zeroed names make a second call harmless and tell resizeScene() to create everything afresh.
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneW = sceneH = 0;
}

void Window::Impl::draw() {
    auto t0 = std::chrono::steady_clock::now();
    if (lastDraw.time_since_epoch().count() != 0) {
        // Measured from one draw's start to the next, so game logic and audio count too. With
        // vsync, 16.7 ms of which the swap waited 12 reach the scaler as 4.7.
        double frameMs = std::chrono::duration<double, std::milli>(t0 - lastDraw).count();
        // With vsync the swap waits for the screen, which says nothing about the picture's cost.
        if (vsyncOn) frameMs -= swapMs;
        scaler.frame(frameMs);
    }
    lastDraw = t0;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_GetDrawableSize(window, &w, &h);
    // A minimised window can have no pixels. Nothing is drawn then, and the figures in stats keep
    // their last values.
    if (w <= 0 || h <= 0) return;
    const float s = scaler.scale();
    stats.sceneScale = s;
    // The 3D view always goes through a target of its own, stretched to the window when the
    // scale is lowered; the UI stays sharp on top. So the window needs no depth buffer, and the
    // rasteriser builds its shaders for one kind of target only. The target follows the scale
    // (it moves every few frames at most), so a lowered view also holds less memory.
    const bool full = s >= 0.999f;
    // 1280 x 720 at scale 0.75 gives a 960 x 540 target. The lower limit of 1 keeps a tiny window
    // from asking for an empty one.
    const int sw = full ? w : std::max(1, static_cast<int>(std::lround(w * s))),
              sh = full ? h : std::max(1, static_cast<int>(std::lround(h * s)));
    resizeScene(sw, sh);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    scene->draw(rt, sw, sh);
    if (full) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Both sides have the same size here, so nearest filtering is an exact copy.
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // One triangle over the window sampling the view: on the software rasteriser the
        // filtered blit costs more per window pixel, a tenth of the window's whole frame.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The scene pass had its own viewport and may leave tests enabled that would cut into the
        // triangle, so each setting it depends on is stated again.
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        stretch->use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glBindVertexArray(stretchVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
    // Both branches above leave the window's framebuffer bound, and the UI draws into whichever is
    // bound.
    ui->draw(rt, w, h);
    // Must follow the UI: its quads refer to atlas textures until ui->draw() has flushed them.
    font->endFrame();
    scene->meshes().endFrame();
    stats.fontAtlases = static_cast<int>(font->atlasCount());
    stats.meshBlocks = static_cast<int>(scene->meshes().blocks());
    // Time spent on the CPU in this function. The swap is not in it, and the GPU may still be
    // working.
    stats.drawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    stats.meshesDrawn = scene->stats().drawn;
    stats.meshesCulled = scene->stats().culled;
    stats.batches = scene->stats().batches;
    stats.triangles = scene->stats().triangles;
    stats.shadowTriangles = scene->stats().shadowTriangles;
    stats.lines = scene->stats().lines;
    stats.uiElements = ui->elementsDrawn();
}

void Window::Impl::swap() {
    const auto t0 = std::chrono::steady_clock::now();
    SDL_GL_SwapWindow(window);
    // Used by the next draw(), which takes this wait off the frame time when vsync is on.
    swapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Window::Window() = default;
// Defined here because destroying impl_ needs the complete Impl type.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(Runtime& rt, const Options& options, std::string& error) {
    std::unique_ptr<Window> win(new Window());
    win->impl_ = std::make_unique<Impl>(rt, options);
    // Returning null also destroys the half opened window, and Impl's destructor cleans up what
    // had been started.
    if (!win->impl_->open(error)) return nullptr;
    return win;
}

bool Window::pumpEvents() {
    Impl& m = *impl_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            m.closed = true;
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Releases of keys still held go to whichever window has the focus next, so
                // without this they would stay down in the game.
                m.input.releaseAll();
                if (m.opts.onFocusLost) m.opts.onFocusLost();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                m.syncSize();
            }
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
            // Key repeats are skipped above, or holding F11 would flicker between the two modes.
            bool full = (SDL_GetWindowFlags(m.window) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(m.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            m.syncSize();
        } else {
            int ww = 0, wh = 0;
            // SDL gives mouse positions in window units, not drawable pixels, so the mapper gets
            // the window's size to relate them to.
            SDL_GetWindowSize(m.window, &ww, &wh);
            m.input.handle(e, ww, wh);
        }
    }
    return !m.closed;
}

void Window::frame(float dt) {
    Impl& m = *impl_;
    m.drawn = false;
    m.rt.frame(dt);
    // Covers a frame in which the runtime did not call its draw hook, so the swap below always
    // follows a draw().
    if (!m.drawn) m.draw();
    m.audio.sync(m.rt, dt);
    m.swap();
}

// Draws and swaps without advancing the runtime, so the picture is refreshed while the game stands
// still.
void Window::present(float dt) {
    Impl& m = *impl_;
    m.draw();
    m.audio.sync(m.rt, dt);
    m.swap();
}

// Blocks until GL has completed the commands issued so far; timings taken after it include the
// rendering itself.
void Window::finish() {
    glFinish();
}

bool Window::capture(std::vector<unsigned char>& rgb, int& width, int& height) {
    Impl& m = *impl_;
    // Draws anew because the back buffer's contents are undefined after a swap. The new picture is
    // read before any swap and is not shown by this call.
    m.draw();
    width = m.w, height = m.h;
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> raw(static_cast<size_t>(width) * height * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL pads rows to 4 bytes by default. A picture 5 pixels wide has rows of 15 bytes, which
    // would be written as 16 and run past the end of raw.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom up; images run top down.
    rgb.resize(raw.size());
    // With a height of 720, output row 0 comes from GL row 719 and output row 719 from row 0.
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &rgb[static_cast<size_t>(y) * row]);
    return true;
}

bool Window::screenshot(const std::string& file) {
    std::vector<unsigned char> rgb;
    int cw = 0, ch = 0;
    if (!capture(rgb, cw, ch)) {
        impl_->rt.log().error("Screenshot failed: the picture could not be read back");
        return false;
    }
    if (!stbi_write_png(file.c_str(), cw, ch, 3, rgb.data(), cw * 3)) {
        impl_->rt.log().error("Screenshot failed: cannot write " + file);
        return false;
    }
    impl_->rt.log().info("Screenshot " + file);
    return true;
}

int Window::width() const {
    return impl_->w;
}
int Window::height() const {
    return impl_->h;
}
std::string Window::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}
std::string Window::glRenderer() const {
    const auto* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "";
}
Window::Stats Window::stats() const {
    return impl_->stats;
}

int Window::run(Runtime& rt, const Options& options, std::function<bool()> perFrame) {
    std::function<bool(Window&)> f;
    // An empty callback stays empty instead of being wrapped, so the other overload's test for one
    // still works.
    if (perFrame) f = [perFrame](Window&) { return perFrame(); };
    return run(rt, options, std::move(f));
}

int Window::run(Runtime& rt, const Options& options, std::function<bool(Window&)> perFrame) {
    std::string error;
    auto win = open(rt, options, error);
    if (!win) {
        std::fprintf(stderr, "loopline: %s\n", error.c_str());
        // 2 means the window could not be opened; a loop that ended normally returns 0.
        return 2;
    }
    rt.log().info("Window: " + win->videoDriver() + ", " + win->glRenderer());
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (win->pumpEvents()) {
        // Called after the events and before the frame. Returning false ends the loop without
        // another frame.
        if (perFrame && !perFrame(*win)) break;
        // Without realtime each step has this fixed length however long the frame took, so runs
        // can be repeated. In realtime a pause of 3 s still counts as 0.1 s.
        float dt = options.fixedDt;
        if (options.realtime) {
            auto now = Clock::now();
            // A stall (a dragged window, a breakpoint) must not become one huge step.
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
            last = now;
        }
        win->frame(dt);
        // Checked after the frame, so the picture of the frame that asked to quit is still shown.
        if (rt.device().quitRequested()) break;
    }
    return 0;
}

}  // namespace ll
