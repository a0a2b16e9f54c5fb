// Drawing through the real window: SDL's offscreen driver (no display) or Xvfb. Skips cleanly
// when neither can give an OpenGL 3.3 context.
#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/mesh/MeshBuilder.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "physics/MeshCollider.hpp"
#include "physics/Physics.hpp"
#include "render/Font.hpp"
#include "render/RenderTestScene.hpp"
#include "render/Window.hpp"

namespace ll {
namespace {

constexpr int kW = 320, kH = 180;

struct Picture {
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    // x from the left, y from the bottom (as the UI lays out)
    glm::ivec3 at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    int distinctColours() const {
        std::set<int> s;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) s.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return static_cast<int>(s.size());
    }
    double differingFraction(const Picture& o) const {
        size_t n = 0;
        for (size_t i = 0; i < rgb.size() && i < o.rgb.size(); i += 3)
            n += rgb[i] != o.rgb[i] || rgb[i + 1] != o.rgb[i + 1] || rgb[i + 2] != o.rgb[i + 2];
        return static_cast<double>(n) / (static_cast<double>(rgb.size()) / 3);
    }
};

class WindowTest : public ::testing::Test {
  protected:
    // A small window stepped by hand, offscreen where there is no display.
    static Window::Options smallWindow() {
        Window::Options o;
        o.offscreenAllowed = true;
        o.realtime = false;
        o.width = kW;
        o.height = kH;
        return o;
    }
    void SetUp() override {
        driverLeaks = std::make_unique<test::DriverLeaksIgnored>();
        rt.log().setEchoLevel(LogLevel::Off);
        std::string error;
        win = Window::open(rt, smallWindow(), error);
        if (!win) GTEST_SKIP() << "no OpenGL window here: " << error;
    }
    void TearDown() override {
        win.reset();
        driverLeaks.reset();
    }
    Picture shot() {
        Picture p;
        EXPECT_TRUE(win->capture(p.rgb, p.w, p.h));
        return p;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) win->frame(1.0f / 60.0f);
    }
    Image& addImage(glm::vec2 offset, glm::vec2 size, glm::vec4 color) {
        auto& img = rt.createObject("Image").addComponent<Image>();
        img.offset = offset;
        img.size = size;
        img.color = color;
        return img;
    }
    // Reference units (1280 x 720, centred anchor) to window pixels.
    static glm::ivec2 px(glm::vec2 ref) {
        const float s = static_cast<float>(kH) / 720.0f;
        return glm::ivec2(glm::vec2(kW, kH) * 0.5f + ref * s);
    }

    std::unique_ptr<test::DriverLeaksIgnored> driverLeaks;
    Runtime rt;
    std::unique_ptr<Window> win;
};

TEST_F(WindowTest, OpensAtTheAskedSizeAndTellsTheDevice) {
    EXPECT_EQ(win->width(), kW);
    EXPECT_EQ(win->height(), kH);
    EXPECT_EQ(rt.device().screenWidth, kW);
    EXPECT_EQ(rt.device().screenHeight, kH);
}

TEST_F(WindowTest, SceneIsDrawnAndChangesWithTheWorld) {
    test::addBox(rt, "Ground", {0, -0.5f, 10}, {40, 1, 40}, {0.3f, 0.6f, 0.3f, 1});
    auto& box = test::addBox(rt, "Box", {0, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    test::addCamera(rt);
    step(2);
    Picture a = shot();
    ASSERT_EQ(a.w, kW);
    ASSERT_EQ(a.h, kH);
    // Sky, lit ground, a red box, shading and fog give many colours; a blank picture has one.
    EXPECT_GT(a.distinctColours(), 50);
    // The box sits in the middle of the view: red dominates there.
    glm::ivec3 mid = a.at(kW / 2, kH / 2 - 10);
    EXPECT_GT(mid.x, mid.y + 40) << mid.x << "," << mid.y << "," << mid.z;

    box.object().setLocalPosition({4, box.object().localPosition().y, box.object().localPosition().z});
    box.color = {0.1f, 0.1f, 0.9f, 1};
    step();
    Picture b = shot();
    EXPECT_GT(a.differingFraction(b), 0.01);
    glm::ivec3 mid2 = b.at(kW / 2, kH / 2 - 10);
    EXPECT_LT(mid2.x, mid2.y + 40);
}

TEST_F(WindowTest, ALoweredViewIsStretchedOverTheWholeWindowTheRightWayUp) {
    test::addBox(rt, "Ground", {0, -0.5f, 10}, {40, 1, 40}, {0.3f, 0.6f, 0.3f, 1});
    test::addBox(rt, "Box", {0, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    test::addCamera(rt);
    // Quality 0 draws the 3D view at half the window's size at most; 3 up to the full size.
    for (int level : {0, 3}) {
        rt.device().setQualityLevel(level);
        step(2);
        if (level == 0) {
            EXPECT_LT(win->stats().sceneScale, 0.99f);
        }
        Picture p = shot();
        const glm::ivec3 mid = p.at(kW / 2, kH / 2 - 10), topLeft = p.at(2, kH - 3),
                         topRight = p.at(kW - 3, kH - 3), bottomLeft = p.at(2, 2),
                         bottomRight = p.at(kW - 3, 2);
        EXPECT_GT(mid.x, mid.y + 40) << "no red box in the middle at quality " << level;
        for (const glm::ivec3& ground : {bottomLeft, bottomRight})
            EXPECT_GT(ground.y, ground.x + 20) << "no green ground at the bottom at quality " << level;
        for (const glm::ivec3& sky : {topLeft, topRight}) {
            EXPECT_GT(sky.z, sky.y - 10) << "no sky at the top at quality " << level;
            EXPECT_GT(sky.z, 100) << "a dark top corner at quality " << level;
        }
    }
}

TEST_F(WindowTest, DrawOnlyMeshesLetTheirArraysGoOnceUploadedAndLookTheSame) {
    // Three boxes: one plain, one draw-only, one a collider's shape too.
    Physics::install(rt);
    test::addBox(rt, "Ground", {0, -0.5f, 10}, {40, 1, 40}, {0.3f, 0.6f, 0.3f, 1});
    auto& plain = test::addBox(rt, "Plain", {-4, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    auto& paint = test::addBox(rt, "Paint", {0, 1, 0}, {2, 2, 2}, {0.1f, 0.1f, 0.9f, 1});
    auto& solid = test::addBox(rt, "Solid", {4, 1, 0}, {2, 2, 2}, {0.9f, 0.9f, 0.1f, 1});
    test::addCamera(rt);
    auto paintMesh = std::const_pointer_cast<Mesh>(paint.mesh);
    auto solidMesh = std::const_pointer_cast<Mesh>(solid.mesh);
    paintMesh->drawOnly = true;
    solid.object().addComponent<MeshCollider>().mesh = solid.mesh;
    // A collider given a draw-only mesh takes it for none, window or not.
    paint.object().addComponent<MeshCollider>().mesh = paint.mesh;
    // The reference: the same boxes drawn from meshes that keep their arrays.
    Runtime twin;
    twin.log().setEchoLevel(LogLevel::Off);
    test::addBox(twin, "Ground", {0, -0.5f, 10}, {40, 1, 40}, {0.3f, 0.6f, 0.3f, 1});
    for (auto* r : {&plain, &paint, &solid})
        test::addBox(twin, r->object().name.c_str(), r->object().localPosition(), {2, 2, 2}, r->color);
    test::addCamera(twin);
    Picture reference;
    {
        std::string error;
        auto other = Window::open(twin, smallWindow(), error);
        ASSERT_TRUE(other) << error;
        other->frame(1.0f / 60.0f);
        ASSERT_TRUE(other->capture(reference.rgb, reference.w, reference.h));
    }
    step(1);
    EXPECT_TRUE(paintMesh->positions.empty() && paintMesh->indices.empty() && paintMesh->normals.empty() &&
                paintMesh->uvs.empty());
    EXPECT_EQ(solidMesh->positions.size(), 24u);  // the collider reads them
    EXPECT_EQ(plain.mesh->positions.size(), 24u);
    EXPECT_EQ(shot().differingFraction(reference), 0.0);
    step(2);  // drawn on from the GPU copy
    EXPECT_EQ(shot().differingFraction(reference), 0.0);
    RayHit hit;
    ASSERT_TRUE(Physics::raycast(rt, {4, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.object, &solid.object());
    EXPECT_FALSE(Physics::raycast(rt, {0.5f, 5, 0.5f}, {0, -1, 0}, 10.0f, hit));
}

// Closed solids are drawn without their back faces. The face towards the camera is green and
// the rest red: were the front faces the ones left out (a mirrored model or the mirrored view
// taken the wrong way round), the far red face would show through. A sheet has no back to skip.
TEST_F(WindowTest, SolidsShowTheirNearFaceHoweverTheyAreTurned) {
    auto painted = test::boxMesh({2, 2, 2});
    for (size_t i = 0; i < painted->positions.size(); ++i)
        painted->colors.push_back(painted->normals[i].z < -0.5f ? glm::vec4(0.1f, 0.8f, 0.1f, 1)
                                                                : glm::vec4(0.8f, 0.1f, 0.1f, 1));
    auto& box = test::addBox(rt, "Box", {0, 1, 0}, {1, 1, 1}, glm::vec4(1.0f));
    box.mesh = painted;
    test::addCamera(rt);
    const struct {
        const char* name;
        glm::vec3 scale;
        float rollDeg;
    } cases[] = {
        {"as built", {1, 1, 1}, 0},
        {"mirrored across x", {-1, 1, 1}, 0},
        {"mirrored across x and y", {-1, -1, 1}, 0},
        {"mirrored and rolled over", {1, -1, 1}, 180},
    };
    for (const auto& c : cases) {
        box.object().setLocalScale(c.scale);
        box.object().setLocalEuler({0, 0, c.rollDeg});
        step();
        const glm::ivec3 mid = shot().at(kW / 2, kH / 2 - 10);
        EXPECT_GT(mid.y, mid.x + 40) << c.name << ": " << mid.x << "," << mid.y << "," << mid.z;
    }
    // A flat sheet seen from behind.
    box.object().setActive(false);
    auto sheet = std::make_shared<Mesh>();
    sheet->positions = {{-2, -1, 0}, {2, -1, 0}, {2, 3, 0}, {-2, 3, 0}};
    sheet->normals.assign(4, glm::vec3(0, 0, 1));
    sheet->uvs.assign(4, glm::vec2(0.0f));
    sheet->indices = {0, 1, 2, 0, 2, 3};
    test::addBox(rt, "Sheet", {0, 0, 0}, {1, 1, 1}, {0.1f, 0.1f, 0.9f, 1}).mesh = sheet;
    step();
    const glm::ivec3 mid = shot().at(kW / 2, kH / 2 - 10);
    EXPECT_GT(mid.z, mid.x + 40) << mid.x << "," << mid.y << "," << mid.z;
}

// A long mesh is drawn a stretch at a time: the stretch under the camera shows, the stretches
// behind it are left out. The mesh lies far from its object's origin, so a stretch placed by its
// own coordinates instead of the object's would not be seen.
TEST_F(WindowTest, LongMeshesDrawTheStretchInView) {
    std::vector<glm::vec3> centre, up;
    for (float z = 1000; z <= 2500; z += 1.0f) centre.push_back({0, 0, z}), up.push_back({0, 1, 0});
    auto road = MeshBuilder::sweep(centre, up, 6, 0.5f);
    const long whole = static_cast<long>(road->indices.size() / 3);
    test::addBox(rt, "Road", {0, 0, -1700}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1}).mesh = road;
    test::addCamera(rt);
    step(2);
    const glm::ivec3 mid = shot().at(kW / 2, kH / 2 - 10);
    EXPECT_GT(mid.x, mid.y + 40) << mid.x << "," << mid.y << "," << mid.z;
    EXPECT_GT(win->stats().triangles, 0);
    EXPECT_LT(win->stats().triangles, whole / 2);
}

// Static meshes share a few buffers, drawn from their own stretch of one; a mesh with colours of
// its own keeps buffers of its own. Painted white, the same pieces must look exactly alike either
// way, crease lines and the long road's stretches included.
TEST_F(WindowTest, MeshesInASharedBufferLookAsInTheirOwnAndTheBufferGoesWithThem) {
    auto build = [](Runtime& r, bool ownBuffers) {
        std::vector<glm::vec3> centre, up;
        for (float z = -20; z <= 400; z += 1.0f) centre.push_back({0, 0, z}), up.push_back({0, 1, 0});
        std::vector<std::shared_ptr<Mesh>> meshes = {MeshBuilder::sweep(centre, up, 6, 0.5f)};
        for (int i = 0; i < 12; ++i)
            meshes.push_back(test::boxMesh({1.0f + 0.2f * static_cast<float>(i), 1.5f, 1.0f}));
        for (size_t i = 0; i < meshes.size(); ++i) {
            if (ownBuffers) meshes[i]->colors.assign(meshes[i]->positions.size(), glm::vec4(1.0f));
            const float x = static_cast<float>(i % 4) * 3.0f - 4.5f, z = static_cast<float>(i / 4) * 3.0f;
            auto& mr = test::addBox(r, "Piece", {i == 0 ? 0.0f : x, i == 0 ? -0.5f : 1.0f, i == 0 ? 0.0f : z},
                                    {1, 1, 1}, {0.2f + 0.05f * static_cast<float>(i), 0.5f, 0.7f, 1});
            mr.mesh = meshes[i];
            mr.object().setLocalEuler({0, static_cast<float>(i) * 25.0f, 0});
        }
        test::addCamera(r);
        r.device().setQualityLevel(3);
    };
    build(rt, false);
    Runtime twin;
    twin.log().setEchoLevel(LogLevel::Off);
    build(twin, true);
    Picture reference;
    {
        std::string error;
        auto other = Window::open(twin, smallWindow(), error);
        ASSERT_TRUE(other) << error;
        other->frame(1.0f / 60.0f);
        EXPECT_EQ(other->stats().meshBlocks, 0);
        ASSERT_TRUE(other->capture(reference.rgb, reference.w, reference.h));
    }
    step();
    EXPECT_EQ(win->stats().meshBlocks, 1);
    EXPECT_GT(win->stats().lines, 0);
    const Picture pooled = shot();
    EXPECT_GT(pooled.distinctColours(), 50);
    EXPECT_EQ(pooled.differingFraction(reference), 0.0);

    // The pieces go and a new one comes, then that one goes too: an emptied block is given back.
    std::vector<Object*> pieces;
    rt.forEachObject([&](Object& o) {
        if (o.name == "Piece") pieces.push_back(&o);
    });
    for (Object* o : pieces) rt.destroy(*o);
    step();
    auto& late = test::addBox(rt, "Late", {0, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    step();
    EXPECT_EQ(win->stats().meshBlocks, 1);
    rt.destroy(late.object());
    step(121);
    EXPECT_EQ(win->stats().meshBlocks, 0);
}

TEST_F(WindowTest, NoCameraStillDrawsTheUi) {
    addImage({0, 0}, {200, 100}, {0, 1, 0, 1});
    step();
    Picture p = shot();
    glm::ivec3 c = p.at(kW / 2, kH / 2);
    EXPECT_EQ(c, glm::ivec3(0, 255, 0));
}

TEST_F(WindowTest, ImagesShowColourAlphaAndFill) {
    test::addCamera(rt);
    addImage({-300, 0}, {200, 200}, {1, 0, 0, 1});
    auto& half = addImage({0, 0}, {200, 200}, {0, 0, 1, 1});
    half.fillAmount = 0.5f;  // from the left
    auto& up = addImage({300, 0}, {200, 200}, {1, 1, 0, 1});
    up.fillHorizontal = false;
    up.fillAmount = 0.25f;                                      // from the bottom
    auto& veil = addImage({0, 250}, {200, 100}, {1, 1, 1, 0});  // invisible
    step();
    Picture p = shot();

    glm::ivec2 red = px({-300, 0});
    EXPECT_EQ(p.at(red.x, red.y), glm::ivec3(255, 0, 0));
    glm::ivec2 filled = px({-50, 0}), empty = px({50, 0});
    EXPECT_EQ(p.at(filled.x, filled.y), glm::ivec3(0, 0, 255));
    EXPECT_NE(p.at(empty.x, empty.y), glm::ivec3(0, 0, 255));
    glm::ivec2 low = px({300, -80}), high = px({300, 50});
    EXPECT_EQ(p.at(low.x, low.y), glm::ivec3(255, 255, 0));
    EXPECT_NE(p.at(high.x, high.y), glm::ivec3(255, 255, 0));

    // Alpha 0 draws nothing; the same image made opaque does.
    glm::ivec2 hidden = px({0, 250});
    veil.color.w = 1;
    step();
    Picture shown = shot();
    EXPECT_EQ(shown.at(hidden.x, hidden.y), glm::ivec3(255, 255, 255));
    EXPECT_NE(p.at(hidden.x, hidden.y), glm::ivec3(255, 255, 255));
}

TEST_F(WindowTest, ButtonsLookPressedAndDisabled) {
    auto make = [&](float x) -> Button& {
        auto& b = rt.createObject("Button").addComponent<Button>();
        b.offset = {x, 0};
        b.size = {300, 200};
        b.color = {0.2f, 0.6f, 1.0f, 1};
        return b;
    };
    make(-400);
    auto& pressed = make(0);
    auto& disabled = make(400);
    pressed.pressCount = 1;
    disabled.interactable = false;
    step();
    Picture p = shot();
    glm::ivec2 a = px({-400, -40}), b = px({0, -40}), c = px({400, -40});
    glm::ivec3 normal = p.at(a.x, a.y), down = p.at(b.x, b.y), off = p.at(c.x, c.y);
    EXPECT_LT(down.z, normal.z);                                        // darker when held
    EXPECT_LT(std::abs(off.x - off.z), std::abs(normal.x - normal.z));  // greyed when disabled
}

TEST_F(WindowTest, TextAndLabelsPutInkInTheirBox) {
    addImage({0, 0}, {1280, 720}, {0, 0, 0, 1});
    auto& t = rt.createObject("Text").addComponent<Text>();
    t.text = "LEVEL 12";
    t.fontSize = 80;
    t.size = {600, 120};
    t.offset = {0, 200};
    t.color = {1, 1, 1, 1};
    auto& b = rt.createObject("Button").addComponent<Button>();
    b.label = "PLAY";
    b.size = {400, 160};
    b.offset = {0, -200};
    b.color = {0, 0, 0, 1};
    step();
    Picture p = shot();
    auto inkIn = [&](glm::vec2 c, glm::vec2 s) {
        int n = 0;
        glm::ivec2 lo = px(c - s * 0.5f), hi = px(c + s * 0.5f);
        for (int y = lo.y; y < hi.y; ++y)
            for (int x = lo.x; x < hi.x; ++x) n += p.at(x, y).x > 128;
        return n;
    };
    EXPECT_GT(inkIn({0, 200}, {600, 120}), 100);
    EXPECT_GT(inkIn({0, -200}, {380, 140}), 20);  // white label on a dark button
    EXPECT_EQ(inkIn({0, 0}, {600, 100}), 0);      // nothing between them
}

TEST_F(WindowTest, GlyphAtlasesOfTextsGoneAWhileAreFreedAndBakedAgainAlike) {
    addImage({0, 0}, {1280, 720}, {0, 0, 0, 1});
    auto& t = rt.createObject("Text").addComponent<Text>();
    t.text = "MENU 3";
    t.fontSize = 96;
    t.size = {700, 140};
    t.color = {1, 1, 1, 1};
    step();
    ASSERT_EQ(win->stats().fontAtlases, 1);
    const Picture before = shot();
    t.object().setActive(false);
    step(Font::kIdleFrames / 2);
    EXPECT_EQ(win->stats().fontAtlases, 1);  // a short absence keeps it
    step(Font::kIdleFrames);
    EXPECT_EQ(win->stats().fontAtlases, 0);
    t.object().setActive(true);
    step();
    EXPECT_EQ(win->stats().fontAtlases, 1);
    EXPECT_EQ(shot().differingFraction(before), 0.0);
}

TEST_F(WindowTest, ShadowsFollowTheQualityLevel) {
    test::addBox(rt, "Ground", {0, 0, 0}, {60, 0.2f, 60}, {0.8f, 0.8f, 0.8f, 1});
    test::addBox(rt, "Roof", {0, 3, 0}, {3, 0.3f, 3}, {0.8f, 0.8f, 0.8f, 1});
    Camera& cam = test::addCamera(rt, {0, 14, -12}, {50, 0, 0});
    auto toScreen = [&](glm::vec3 p) {
        glm::vec4 clip = cam.projection(rt) * cam.view() * glm::vec4(p, 1);
        return glm::ivec2((glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kW, kH));
    };
    // Where the roof's shadow falls on the ground, and a sunny patch beside it.
    const glm::vec3 l = glm::normalize(glm::vec3(0.35f, 0.85f, 0.4f));
    const glm::vec3 onGround = glm::vec3(0, 3, 0) - l * (2.9f / l.y);
    const glm::ivec2 s = toScreen(onGround), s2 = toScreen(onGround + glm::vec3(-8, 0, -3));
    // Each level draws with its own shader variant, shadow map size and filtering.
    const struct {
        int level;
        bool shadows;
    } levels[] = {{3, true}, {0, false}, {1, true}, {2, true}, {4, true}, {5, true}, {0, false}};
    for (const auto& c : levels) {
        rt.device().setQualityLevel(c.level);
        step();
        Picture p = shot();
        const int shaded = p.at(s.x, s.y).y, sunny = p.at(s2.x, s2.y).y;
        if (c.shadows)
            EXPECT_LT(shaded + 40, sunny) << "no shadow under the roof at quality " << c.level;
        else
            EXPECT_NEAR(shaded, sunny, 12) << "a shadow at quality " << c.level;
        EXPECT_GT(sunny, 60) << "the lit ground is dark at quality " << c.level;
    }
}

TEST_F(WindowTest, ScreenshotWritesAPngOfTheWindow) {
    test::addCamera(rt);
    step();
    const auto file = std::filesystem::path(LOOPLINE_TEST_TMP) / "render-shot.png";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    ASSERT_TRUE(win->screenshot(file.string()));
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_TRUE(in);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
    // IHDR: width and height, big-endian, at bytes 16 and 20
    auto be = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be(16), kW);
    EXPECT_EQ(be(20), kH);
    EXPECT_FALSE(win->screenshot("/nonexistent-dir/x.png"));
}

TEST_F(WindowTest, RestoresTheRuntimeHooksWhenClosed) {
    bool quality = false;
    win.reset();
    rt.device().onQualityChanged = [&](int) { quality = true; };
    std::string error;
    Window::Options o;
    o.offscreenAllowed = true;
    win = Window::open(rt, o, error);
    ASSERT_TRUE(win) << error;
    rt.device().setQualityLevel(1);
    EXPECT_TRUE(quality);  // the window chains to the game's own handler
    win.reset();
    EXPECT_FALSE(rt.drawHook);
    quality = false;
    rt.device().setQualityLevel(2);
    EXPECT_TRUE(quality);
}

TEST(WindowWithoutDisplay, RefusesToPlayUnseen) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is present";
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    Window::Options o;  // offscreen not allowed
    std::string error;
    EXPECT_EQ(Window::open(rt, o, error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Window::run(rt, o, [] { return false; }), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
}

}  // namespace
}  // namespace ll
#endif
