// The music player outlives scene changes, and a copy in a re-entered scene removes itself.
#include <gtest/gtest.h>

#include "app/GameSetup.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "game/core/musicScript.hpp"

namespace ll {
namespace {

// Destroyed objects are left out, since a copy that removed itself may still be listed.
int countNamed(Runtime& rt, const std::string& name) {
    int n = 0;
    rt.forEachObject([&](Object& o) { n += (o.name == name && !o.destroyed()) ? 1 : 0; });
    return n;
}

TEST(musicScript, OnePlayerSurvivesReenteringItsScene) {
    Runtime rt;
    ASSERT_EQ(GameSetup::install(rt, Options{}), "");
    rt.device().fixReachability(Reachability::NotReachable);
    auto load = [&](const char* scene) {
        rt.loadScene(scene);
        rt.flushSceneLoad();
        // These frames give a newly loaded copy time to start, find the first player and remove
        // itself.
        for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60.0f);
    };
    load("MainMenu");
    // The first player is kept to compare against after each scene change; equal names alone would
    // not show that it is the same object.
    Handle<musicScript> first = musicScript::instance;
    ASSERT_TRUE(first);
    auto* src = first->ad.get();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->isPlaying());

    load("LevelSelection");
    EXPECT_EQ(musicScript::Instance(), first.get()) << "the player lives on in the next scene";
    EXPECT_EQ(countNamed(rt, "MainmenuSound"), 1);

    load("MainMenu");
    EXPECT_EQ(musicScript::Instance(), first.get()) << "the player from the first visit stays";
    EXPECT_EQ(countNamed(rt, "MainmenuSound"), 1) << "the new copy removed itself";
    EXPECT_TRUE(first->ad->isPlaying()) << "and its music did not restart or stop";
    // A player that had been restarted would also report that it is playing, so the count of plays
    // must still be 1.
    EXPECT_EQ(first->ad->playCount(), 1);
}

}  // namespace
}  // namespace ll
