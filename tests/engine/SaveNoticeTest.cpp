/*
 * Caps file growth so that preference writes fail, and checks how the runtime tells the player. A
 * write is made through the preference store, a frame is run, and the notice is then looked up:
 * none while saves work, one on top through repeated failures, none after the next good save. The
 * frame matters, since the notice is only looked at after one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/FileSizeLimit.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/SaveNotice.hpp"
#include "engine/ui/Text.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

int objectsNamed(const Runtime& rt, const std::string& name) {
    int n = 0;
    // Objects awaiting removal stay in the world for a while, so they are left out of the count.
    rt.forEachObject([&](Object& o) { n += o.name == name && !o.destroyed(); });
    return n;
}

int linesWith(const Log& log, const std::string& text) {
    int n = 0;
    for (auto& l : log.lines()) n += l.text.find(text) != std::string::npos;
    return n;
}

TEST(SaveNoticeTest, OneBannerOnTopWhileSavesAreRefusedGoneOnceTheyWork) {
    fs::path dir = fs::path(LOOPLINE_TEST_TMP) / ("save-notice-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Runtime rt;
    rt.log().setEchoLevel(LogLevel::Off);
    ASSERT_EQ(rt.prefs().open(dir, rt.log()), PreferenceStore::OpenResult::Ok);
    rt.prefs().setInt("Mode", 1);
    rt.frame(1.0f / 60);
    EXPECT_EQ(rt.saveNotice().shown(), nullptr);
    EXPECT_EQ(objectsNamed(rt, SaveNotice::kObjectName), 0);
    {
        // The limit equals the log's present size, so the next write that has to extend it fails.
        FileSizeLimit full(fs::file_size(dir / "prefs.db-wal"));
        ASSERT_TRUE(full.ok());
        rt.prefs().setFloat("Cash", 500.0f);
        rt.frame(1.0f / 60);
        Object* banner = rt.saveNotice().shown();
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->survivesLoad());
        auto* text = banner->getComponentInChildren<Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, SaveNotice::kText);
        // Panels made later, as a scene load makes them, are drawn beneath the notice.
        rt.createObject("LaterPanel");
        for (int i = 0; i < 30; ++i) {
            rt.prefs().setInt("RateCont", i);
            rt.frame(1.0f / 60);
        }
        EXPECT_EQ(objectsNamed(rt, SaveNotice::kObjectName), 1);
        EXPECT_EQ(rt.roots().back().get(), rt.saveNotice().shown());
    }
    rt.prefs().setInt("Mode", 2);
    rt.frame(1.0f / 60);
    EXPECT_EQ(rt.saveNotice().shown(), nullptr);
    // There were 31 refused saves, yet the log has one line: it is written per outage, not per
    // failure.
    EXPECT_EQ(linesWith(rt.log(), "told the player"), 1);
    rt.prefs().close();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ll
