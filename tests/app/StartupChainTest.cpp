// The program's start-up chain, set up the way main() does it.
#include <gtest/gtest.h>

#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"

namespace ll {
namespace {

TEST(StartupChain, SplashShowsTwoSecondsAndTouchesNoKey) {
    Runtime rt;
    Options opt;
    ASSERT_EQ(GameSetup::install(rt, opt), "");
    rt.device().fixReachability(Reachability::NotReachable);
    rt.loadScene(0);
    rt.flushSceneLoad();
    int frames = 0;
    while (rt.sceneName() != "MainMenu" && frames < 600) {
        rt.frame(1.0f / 60.0f);
        ++frames;
        if (rt.sceneName() != "MainMenu") {
            EXPECT_EQ(rt.prefs().readCount(), 0u) << "frame " << frames;
            EXPECT_EQ(rt.prefs().writeCount(), 0u) << "frame " << frames;
        }
    }
    EXPECT_EQ(rt.sceneName(), "MainMenu");
    // The call comes 2 s after the first frame; the load takes effect at the end of that frame.
    EXPECT_NEAR(frames / 60.0, 2.0 + 1.0 / 60.0, 1.5 / 60.0);
}

}  // namespace
}  // namespace ll
