// The records screen in the main menu: every best in columns, ten to a page, in the records' order.
#include <gtest/gtest.h>

#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/ui/Text.hpp"
#include "game/menus/RecordsScreen.hpp"
#include "game/trial/RecordStore.hpp"

namespace ll {
namespace {

TEST(RecordsScreen, ListsEveryBestAPageAtATime) {
    Runtime rt;
    ASSERT_EQ(GameSetup::install(rt, Options{}), "");
    rt.device().fixReachability(Reachability::NotReachable);
    rt.loadScene("MainMenu");
    rt.flushSceneLoad();
    rt.frame(1.0f / 60.0f);
    RecordsScreen* screen = rt.findFirst<RecordsScreen>();
    ASSERT_TRUE(screen);
    screen->Show();
    EXPECT_EQ(screen->pageText->text, "No records yet: finish a level to set one");
    ASSERT_EQ(screen->levels.size(), size_t(RecordsScreen::kRows));
    EXPECT_EQ(screen->levels[0]->text, "");

    RecordStore& records = rt.service<RecordStore>();
    // Eleven ladder levels with the first car, one mega-ramp level with the bus, free mode.
    for (int level = 1; level <= 11; ++level)
        records.submit({"ladder", level, 0, 10000 + level, {}, "", "gold"});
    records.submit({"free", 1, 15, 65430, {}, "", "none"});
    records.submit({"megaramp", 10, 1, 5010, {}, "", "author"});
    screen->Show();
    EXPECT_EQ(screen->count, 13);
    EXPECT_EQ(screen->pageText->text, "1 / 2");
    EXPECT_FALSE(screen->previousButton->object().activeSelf());
    EXPECT_TRUE(screen->nextButton->object().activeSelf());
    EXPECT_EQ(screen->levels[0]->text, "Ladder 1");
    EXPECT_EQ(screen->levels[9]->text, "Ladder 10");
    EXPECT_EQ(screen->times[0]->text, "0:10.00");

    screen->NextPage();
    EXPECT_EQ(screen->pageText->text, "2 / 2");
    struct Row {
        const char* level;
        const char* time;
        const char* medal;
    };
    // The rest of the page is blank, not left over from page one.
    const Row rows[RecordsScreen::kRows] = {{"Ladder 11", "0:10.01", "Gold"},
                                            {"Mega ramp 10", "0:05.01", "Author"},
                                            {"Free mode", "1:05.43", "-"}};
    for (int i = 0; i < RecordsScreen::kRows; ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        EXPECT_EQ(screen->levels[size_t(i)]->text, r.level ? r.level : "");
        EXPECT_EQ(screen->times[size_t(i)]->text, r.time ? r.time : "");
        EXPECT_EQ(screen->medals[size_t(i)]->text, r.medal ? r.medal : "");
        EXPECT_EQ(screen->vehicles[size_t(i)]->text.empty(), r.level == nullptr);
    }
    EXPECT_TRUE(screen->previousButton->object().activeSelf());
    EXPECT_FALSE(screen->nextButton->object().activeSelf());
    // No page past the last.
    screen->NextPage();
    EXPECT_EQ(screen->page, 1);
    screen->PreviousPage();
    EXPECT_EQ(screen->levels[0]->text, "Ladder 1");
}

}  // namespace
}  // namespace ll
