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
    EXPECT_EQ(screen->levels->text, "");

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
    EXPECT_EQ(screen->levels->text.substr(0, 18), "Ladder 1\nLadder 2\n");
    EXPECT_EQ(screen->times->text.substr(0, 8), "0:10.00\n");

    screen->NextPage();
    EXPECT_EQ(screen->pageText->text, "2 / 2");
    EXPECT_EQ(screen->levels->text, "Ladder 11\nMega ramp 10\nFree mode");
    EXPECT_EQ(screen->times->text, "0:10.01\n0:05.01\n1:05.43");
    EXPECT_EQ(screen->medals->text, "Gold\nAuthor\n-");
    EXPECT_EQ(std::count(screen->vehicles->text.begin(), screen->vehicles->text.end(), '\n'), 2);
    EXPECT_TRUE(screen->previousButton->object().activeSelf());
    EXPECT_FALSE(screen->nextButton->object().activeSelf());
    // No page past the last.
    screen->NextPage();
    EXPECT_EQ(screen->page, 1);
    screen->PreviousPage();
    EXPECT_EQ(screen->levels->text.substr(0, 9), "Ladder 1\n");
}

}  // namespace
}  // namespace ll
