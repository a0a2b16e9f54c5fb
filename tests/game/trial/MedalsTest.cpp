// Medal thresholds, the next target and the texts of the run's clock and splits.
#include <gtest/gtest.h>

#include "game/trial/Medals.hpp"
#include "game/trial/TimeTrialScript.hpp"

namespace ll {
namespace {

TEST(Medals, TimesEarnTheBestMedalTheyAreAtOrUnder) {
    // Thresholds are in seconds, from author to bronze, while the times tested are whole
    // milliseconds.
    const Medals m{40.0f, 44.0f, 50.0f, 60.0f};
    // Limits are inclusive: 40000 still earns author and 40020 drops to gold. Zero stands for no
    // run, so it earns nothing although it is under every limit.
    const std::vector<std::pair<int, std::string>> cases = {
        {39000, "author"}, {40000, "author"}, {40020, "gold"},   {44000, "gold"}, {44020, "silver"},
        {50000, "silver"}, {59980, "bronze"}, {60000, "bronze"}, {60020, "none"}, {0, "none"},
    };
    for (const auto& [ms, want] : cases) EXPECT_EQ(m.earned(ms), want) << ms;
    EXPECT_EQ(Medals{}.earned(1000), "none");  // a level without times gives none
}

TEST(Medals, NextTargetIsTheMedalAboveTheBest) {
    const Medals m{40.0f, 44.0f, 50.0f, 60.0f};
    struct Case {
        int best;
        std::string next;
        float seconds;
    };
    // No run and a run slower than bronze both aim for bronze. A best of 45000 already holds
    // silver, so gold at 44 is next; past the author time there is no target, given as an empty
    // name and 0 seconds.
    for (const Case& c : std::vector<Case>{{0, "bronze", 60},
                                           {70000, "bronze", 60},
                                           {55000, "silver", 50},
                                           {45000, "gold", 44},
                                           {43000, "author", 40},
                                           {39000, "", 0}}) {
        // Starts at a value that no case expects, so next has to write the seconds even when
        // nothing is left to reach.
        float s = -1;
        EXPECT_EQ(m.next(c.best, s), c.next) << c.best;
        EXPECT_FLOAT_EQ(s, c.seconds) << c.best;
    }
}

TEST(Medals, ThresholdsFromTheAuthorTimeRiseAndRoundUp) {
    // Rounding goes up to the next tenth. Rounding to the nearest would give 51.5 for silver and
    // 61.8 for bronze, so those two tell the methods apart.
    const Medals m = Medals::fromAuthor(41.23f);
    EXPECT_FLOAT_EQ(m.author, 41.23f);
    EXPECT_FLOAT_EQ(m.gold, 45.4f);    // 41.23 x 1.10 = 45.353
    EXPECT_FLOAT_EQ(m.silver, 51.6f);  // x 1.25 = 51.5375
    EXPECT_FLOAT_EQ(m.bronze, 61.9f);  // x 1.5 = 61.845
    EXPECT_EQ(m.earned(41230), "author");
}

TEST(TrialTexts, ClockAndSplitDeltas) {
    EXPECT_EQ(TimeTrialScript::clockTextOf(0), "0:00.00");
    // 65200 ms is one minute and 5.2 s: seconds are padded to two digits, minutes are not.
    EXPECT_EQ(TimeTrialScript::clockTextOf(65200), "1:05.20");
    EXPECT_EQ(TimeTrialScript::clockTextOf(600000), "10:00.00");
    // Behind the best is plus, ahead is minus.
    EXPECT_EQ(TimeTrialScript::deltaTextOf(1250), "+1.25");
    // Less than a second ahead is the awkward case: -400 / 1000 is 0 in whole numbers, so the sign
    // cannot come from the seconds part.
    EXPECT_EQ(TimeTrialScript::deltaTextOf(-400), "-0.40");
    EXPECT_EQ(TimeTrialScript::deltaTextOf(-12340), "-12.34");
}

}  // namespace
}  // namespace ll

#include "game/gameplay/LevelLoader.hpp"

namespace ll {
namespace {

TEST(MedalTimesInLevelFiles, AreReadAndCheckedByTheLoader) {
    // Left without its closing brace, so a case can append its medals before the test adds the
    // brace.
    const std::string head = R"({"name": "T", "reward": 1, "timeLimit": 10, "start": {"position": [0, 0, 0]},
        "spawn": {"position": [0, 1, 0]}, "pieces": [{"type": "finish", "position": [0, 0, 50], "width": 10, "height": 6}])";
    struct Case {
        const char* medals;
        bool loads;
    };
    // The refused cases are, in order: an author time slower than gold, no track, no silver, a
    // negative author time, and a list in place of an object.
    const std::vector<Case> cases = {
        {R"(, "medals": {"author": 10.5, "gold": 11.6, "silver": 13.2, "bronze": 15.8, "track": "00ff"})",
         true},
        {"", true},  // a level without times still loads; the content check asks for them
        {R"(, "medals": {"author": 12, "gold": 11.6, "silver": 13.2, "bronze": 15.8, "track": "00ff"})",
         false},
        {R"(, "medals": {"author": 10.5, "gold": 11.6, "silver": 13.2, "bronze": 15.8})", false},
        {R"(, "medals": {"author": 10.5, "gold": 11.6, "bronze": 15.8, "track": "00ff"})", false},
        {R"(, "medals": {"author": -1, "gold": 11.6, "silver": 13.2, "bronze": 15.8, "track": "00ff"})",
         false},
        {R"(, "medals": [10.5, 11.6, 13.2, 15.8])", false},
    };
    for (const Case& c : cases) {
        LevelData d;
        std::string error;
        EXPECT_EQ(LevelLoader::parse(head + c.medals + "}", "t.json", d, error), c.loads)
            << c.medals << " " << error;
        // Values are compared only where the case loads and has medals to read.
        if (c.loads && *c.medals) {
            EXPECT_FLOAT_EQ(d.authorTime, 10.5f);
            EXPECT_FLOAT_EQ(d.bronzeTime, 15.8f);
            EXPECT_EQ(d.medalTrack, "00ff");
        }
    }
}

}  // namespace
}  // namespace ll
