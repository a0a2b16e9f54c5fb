// The game's own screens drawn in a real window: each has a picture of its own, and a locked
// level shows its padlock where an open one shows none.
#include <gtest/gtest.h>

#ifdef LOOPLINE_HAS_WINDOW

#include <cmath>
#include <filesystem>
#include <vector>

#include "RenderTestScene.hpp"
#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiSystem.hpp"
#include "render/Window.hpp"

extern "C" int stbi_write_png(const char* filename, int w, int h, int comp, const void* data, int stride);

namespace ll {
namespace {

struct Picture {
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    // Mean colour of a rect given in window pixels from the bottom left.
    glm::vec3 mean(glm::vec2 min, glm::vec2 max) const {
        glm::dvec3 sum(0);
        int n = 0;
        for (int y = int(min.y); y < int(max.y); ++y)
            for (int x = int(min.x); x < int(max.x); ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const unsigned char* p = &rgb[size_t((h - 1 - y) * w + x) * 3];  // rows from the top
                sum += glm::dvec3(p[0], p[1], p[2]);
                ++n;
            }
        return n ? glm::vec3(sum / double(n)) : glm::vec3(0);
    }
    // The share of light grey to white pixels in a rect: a label on a coloured or greyed button.
    double lightShare(glm::vec2 min, glm::vec2 max) const {
        int n = 0, light = 0;
        for (int y = int(min.y); y < int(max.y); ++y)
            for (int x = int(min.x); x < int(max.x); ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const unsigned char* p = &rgb[size_t((h - 1 - y) * w + x) * 3];
                light += p[0] > 140 && p[1] > 140 && p[2] > 140;
                ++n;
            }
        return n ? double(light) / n : 0.0;
    }
    // How much the picture varies: the share of pixels far from the mean colour.
    double variety() const {
        glm::vec3 m = mean({0, 0}, {float(w), float(h)});
        size_t far = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (glm::length(glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) - m) > 40.0f) ++far;
        return double(far) / double(w * h);
    }
    double differenceTo(const Picture& o) const {
        size_t diff = 0;
        for (size_t i = 0; i + 2 < rgb.size() && i + 2 < o.rgb.size(); i += 3)
            if (std::abs(rgb[i] - o.rgb[i]) + std::abs(rgb[i + 1] - o.rgb[i + 1]) +
                    std::abs(rgb[i + 2] - o.rgb[i + 2]) >
                60)
                ++diff;
        return double(diff) / double(w * h);
    }
};

class GameScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GameSetup::install(rt, Options{}), "");
        rt.device().fixReachability(Reachability::NotReachable);
        Window::Options o;
        o.realtime = false;
        o.offscreenAllowed = true;
        std::string err;
        win = Window::open(rt, o, err);
        if (!win) GTEST_SKIP() << "no window here: " << err;
        rt.loadScene(0);
        rt.flushSceneLoad();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) win->frame(1.0f / 60.0f);
    }
    void load(const char* scene) {
        rt.loadScene(scene);
        rt.flushSceneLoad();
        frames(10);
    }
    Picture shot(const char* name) {
        Picture p;
        EXPECT_TRUE(win->capture(p.rgb, p.w, p.h));
        // Kept for a person to look at.
        std::filesystem::path dir = std::filesystem::path(LOOPLINE_TEST_TMP) / "screens";
        std::filesystem::create_directories(dir);
        stbi_write_png((dir / (std::string(name) + ".png")).c_str(), p.w, p.h, 3, p.rgb.data(), p.w * 3);
        return p;
    }
    // A UI element's rect in window pixels.
    std::pair<glm::vec2, glm::vec2> pixels(const UiElement& e) {
        float aspect = rt.ui().aspect(rt);
        UiRect r = e.rect(aspect);
        float s = float(win->height()) / UiElement::kReferenceHeight;
        return {r.min * s, r.max * s};
    }
    Component* find(const char* cls) { return rt.findComponent(cls); }

    test::DriverLeaksIgnored leaks;
    Runtime rt;
    std::unique_ptr<Window> win;
};

TEST_F(GameScreensTest, EveryScreenHasAPictureOfItsOwnAndLockedLevelsShowPadlocks) {
    load("MainMenu");
    Picture menu = shot("main-menu");

    load("LevelSelection");
    Picture garage = shot("garage");
    ASSERT_NE(find("GarageFlow"), nullptr);
    find("GarageFlow")->call("ShowModeSelection");
    find("LevelSelectionScript")->call("CareerClicked");
    frames(3);
    Picture selection = shot("level-selection");

    rt.prefs().setInt("Mode", 1);
    rt.prefs().setInt("C_Level", 1);
    load("Level1");
    frames(4 * 60);  // past the countdown
    if (Component* in = find("VehicleStandardInput")) in->call("MyRace", 1.0f);
    frames(90);
    Picture driving = shot("level-driving");
    find("GamePlayScript")->call("ShowGameComplete");
    frames(150);  // banner, then the level-complete screen
    Picture complete = shot("level-complete");

    const std::vector<std::pair<const char*, const Picture*>> all = {{"menu", &menu},
                                                                     {"garage", &garage},
                                                                     {"selection", &selection},
                                                                     {"driving", &driving},
                                                                     {"complete", &complete}};
    for (auto& [name, p] : all) EXPECT_GT(p->variety(), 0.02) << name << " looks blank";
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_GT(all[i].second->differenceTo(*all[j].second), 0.03)
                << all[i].first << " and " << all[j].first << " look the same";

    // On a fresh install level 1 is open and level 8 locked: the padlock is drawn over the latter.
    load("LevelSelection");
    find("GarageFlow")->call("ShowModeSelection");
    Component* sel = find("LevelSelectionScript");
    sel->call("CareerClicked");
    frames(3);
    Picture locks = shot("padlocks");
    const ClassInfo& ci = sel->classInfo();
    auto imgAt = [&](int i) { return dynamic_cast<Image*>(ci.field("locks_Img")->ref(sel, i).component); };
    Image* open = imgAt(0);
    Image* locked = imgAt(7);
    ASSERT_TRUE(open && locked);
    ASSERT_FLOAT_EQ(open->color.a, 0.0f);
    ASSERT_FLOAT_EQ(locked->color.a, 1.0f);
    auto [omin, omax] = pixels(*open);
    auto [lmin, lmax] = pixels(*locked);
    glm::vec3 openMean = locks.mean(omin, omax), lockedMean = locks.mean(lmin, lmax);
    EXPECT_GT(glm::length(lockedMean - openMean), 20.0f)
        << "padlock area " << lockedMean.x << "," << lockedMean.y << "," << lockedMean.z << " vs open "
        << openMean.x << "," << openMean.y << "," << openMean.z;
    // Every button says its level's number, open or locked, the best-medal line below it or not.
    for (int i : {0, 7, 19}) {
        auto* button = dynamic_cast<Button*>(ci.field("locks")->ref(sel, i).component);
        ASSERT_TRUE(button);
        auto [bmin, bmax] = pixels(*button);
        const glm::vec2 mid = (bmin + bmax) * 0.5f, half = (bmax - bmin) * 0.2f;
        EXPECT_GT(locks.lightShare(mid - half, mid + half), 0.03)
            << "no number on level " << i + 1 << "'s button";
    }
}

}  // namespace
}  // namespace ll

#endif  // LOOPLINE_HAS_WINDOW
