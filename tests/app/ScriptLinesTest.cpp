// Script lines through the real program: each must hold (exit 0), fail (exit 1, naming its line)
// or be refused before the game starts (exit 2, naming its line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramRun.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"

namespace ll::test {
namespace {

// Runs short scripts through the built program and judges each by its exit status and output. A
// row names a start scene and one or more script lines; play() puts the scene's preamble in front,
// writes the result to a file and starts the program headless on it. Three suites share that path
// and differ in what they expect: status 0, status 1 with a FAIL message, or status 2 with the
// script's file name and line. lastLine() must count over the same text that play() writes, or the
// line numbers looked for in the output would be off.
enum class Scene { MainMenu, Level1 };

// One row of a suite. The name becomes both the end of the test's name and a folder name, so it
// must be unique within its suite and made of letters and digits. The same name may appear in
// another suite, as Scene does in Holds and Fails.
struct Line {
    const char* name;
    Scene scene;
    const char* text;  // one or more lines; the last is the one the row is about
    // Extra program arguments, put after the fixed ones. AtPastSeconds uses them to pass --seconds
    // 1, which makes its "at 2" a time the run would not reach.
    std::vector<std::string> args = {};
};

// Two stored keys in the menu, a ladder level with its vehicle in the run.
const char* preamble(Scene s) {
    return s == Scene::MainMenu ? "at 0 set IntKey int 4\nat 0 set FloatKey float 2.5\n"
                                : "at 0 set Mode int 1\nat 0 set C_Level int 1\n";
}

// Gives the 1-based number, in the written script, of the row's last line. KeyIntOther has one
// line after the two of the preamble, so the result is 3; MusicMutedPlays adds the two lines of
// MUTED as well and gets 5.
int lastLine(const Line& l) {
    std::string all = std::string(preamble(l.scene)) + l.text;
    int n = 0;
    for (char c : all) n += c == '\n';
    // Text without a final newline has one more line than it has newlines. With one, the count is
    // already right. The preamble is not empty, so back() has a character to read.
    return all.back() == '\n' ? n : n + 1;
}

// Must be called from inside a running test, since the folder is named after the current one. The
// returned status and output are left for the caller to judge.
ProgramRun play(const Line& l) {
    // Rows of the two suites share names and may run at once: each suite has its own folders.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For a parameterised test the suite name already holds the prefix and a slash, so the row
    // KeyInt of Holds works in script-lines/Script/Holds/KeyInt.
    auto dir = freshDir(std::string("script-lines/") + test->test_suite_name() + "/" + l.name);
    // The file name matters: the Refused suite looks for "s.llscript:" in the output. The newline
    // added here ends the row's last line and does not change its number.
    writeFile(dir / "s.llscript", std::string(preamble(l.scene)) + l.text + "\n");
    std::vector<std::string> args = {"--headless",
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--script",
                                     (dir / "s.llscript").string(),
                                     "--start-scene",
                                     l.scene == Scene::MainMenu ? "MainMenu" : "Level1"};
    // Appended last, so a row can add options without disturbing the option and value pairs above.
    args.insert(args.end(), l.args.begin(), l.args.end());
    return runProgram(args);
}

// Gives the rows readable test names such as Script/Holds.ExitsZero/KeyInt in place of an index,
// which would shift whenever a row is inserted.
std::string nameOf(const ::testing::TestParamInfo<Line>& i) {
    return i.param.name;
}
// Short, since the test's name carries it.
void PrintTo(const Line& l, std::ostream* os) {
    *os << l.name;
}

// Three empty fixtures over the same parameter type: the type alone decides which expectation a
// row is held to, so moving a row to another list changes its meaning.
class Holds : public ::testing::TestWithParam<Line> {};
class Fails : public ::testing::TestWithParam<Line> {};
class Refused : public ::testing::TestWithParam<Line> {};

TEST_P(Holds, ExitsZero) {
    ProgramRun r = play(GetParam());
    // Status 0 covers the whole script, preamble included. On a mismatch the row's text and the
    // program's output are printed, since the script itself is in a file.
    EXPECT_EQ(r.status, 0) << GetParam().text << "\n" << r.output;
}

TEST_P(Fails, ExitsOneNamingTheLine) {
    ProgramRun r = play(GetParam());
    EXPECT_EQ(r.status, 1) << GetParam().text << "\n" << r.output;
    EXPECT_NE(r.output.find("FAIL line " + std::to_string(lastLine(GetParam())) + ":"), std::string::npos)
        << r.output;
}

TEST_P(Refused, ExitsTwoNamingTheLine) {
    ProgramRun r = play(GetParam());
    EXPECT_EQ(r.status, 2) << GetParam().text << "\n" << r.output;
    // A refusal is reported as file and line, for example "s.llscript:3: ", unlike the FAIL form
    // of a line that ran and did not hold.
    EXPECT_NE(r.output.find("s.llscript:" + std::to_string(lastLine(GetParam())) + ": "), std::string::npos)
        << r.output;
    // Tells a refusal on loading from a script that started and then failed: had a line been
    // carried out and failed, its FAIL would be in the output.
    EXPECT_EQ(r.output.find("FAIL"), std::string::npos) << "refused before anything ran\n" << r.output;
}

// Short names keep the scene from crowding the rows below.
constexpr Scene M = Scene::MainMenu;
constexpr Scene L = Scene::Level1;
// A string literal that the compiler joins to its neighbours, so the text before it must end in a
// space and the text after it must begin with one. MUTED below ends in a newline instead, so that
// the row's own line starts afresh.
#define VEH "VehicleManagerScript.SelectedVehhicle"
// Not a first start, and the music turned down in the settings.
#define MUTED "at 0 set Firrrrr int 1\nat 0 set Music float 0\n"

INSTANTIATE_TEST_SUITE_P(
    Script, Holds,
    ::testing::Values(
        Line{"KeyInt", M, "at 0.1 expect key IntKey int 4"},
        Line{"KeyIntAtTheTop", M, "at 0 set Big int 2147483647\nat 0.1 expect key Big int 2147483647"},
        Line{"KeyIntAbove", M, "at 0.1 expect key IntKey int >3"},
        Line{"KeyIntAtMost", M, "at 0.1 expect key IntKey int <=4"},
        Line{"KeyFloatWithinTolerance", M, "at 0.1 expect key FloatKey float 2.50005"},
        Line{"KeyFloatBelow", M, "at 0.1 expect key FloatKey float <2.6"},
        Line{"Absent", M, "at 0.1 expect absent NoSuchKey"}, Line{"Scene", M, "at 0.1 expect scene MainMenu"},
        Line{"TimeScale", M, "at 0.1 expect timescale 1"},
        Line{"CountSurvivor", M, "at 0.1 expect count AdsManager 1"},
        Line{"CountNone", M, "at 0.1 expect count GamePlayScript 0"},
        Line{"CountAtLeast", M, "at 0.1 expect count AudioSource >=1"},
        Line{"TryCallWithoutComponent", M, "at 0.1 try call GamePlayScript.ShowGameOver"},
        Line{"NoLog", M, "at 0.1 expect nolog \"no line says this\""},
        Line{"LogAtItsLevel", M,
             "at 0.1 call AdsManager.HandleShowResult 0\nat 0.2 expect log error \"The ad "
             "failed to be shown.\""},
        Line{"NoLogAtAnotherLevel", M,
             "at 0.1 call AdsManager.HandleShowResult 0\nat 0.2 expect nolog info \"The ad "
             "failed to be shown.\""},
        Line{"MusicPlays", M, "at 0.1 expect sound music playing"},
        Line{"MusicMutedIsSilent", M, MUTED "at 0.1 expect sound music silent"},
        Line{"SetFieldThenRead", M,
             "at 0.1 set field SettingScript.qualityno 2\nat 0.2 expect field "
             "SettingScript.qualityno value 2"},
        Line{"StaticReference", M, "at 0.1 expect field musicScript.instance active true"},
        Line{"ClockLeapDay", M, "at 0 clock 2024-02-29\nat 0.1 expect scene MainMenu"},
        Line{"Position", L, "at 0.1 expect field " VEH " position 0 1.17 0 0.05"},
        Line{"Rotation", L, "at 0.1 expect field " VEH " rotation 0 0 0 1"},
        Line{"RotationWrittenOtherwise", L, "at 0.1 expect field " VEH " rotation 0 360 0 1"},
        Line{"Heading", L, "at 0.1 expect field " VEH " heading 0"},
        Line{"FieldNumber", L, "at 0.1 expect field GamePlayScript.resetTries value 3"},
        Line{"FieldNumberBelow", L, "at 0.1 expect field GamePlayScript.resetTries value <4"},
        Line{"FieldText", L, "at 0.1 expect field GamePlayScript.CurrentMode value LevelsMode"},
        Line{"Active", L, "at 0.1 expect field GamePlayScript.ad1 active true"},
        Line{"CallWithInt", L, "at 0.1 call GamePlayScript.AddCash 250\nat 0.2 expect key Cash float 250"},
        Line{"Kinematic", L, "at 0.1 expect field " VEH " kinematic false"}),
    nameOf);

// Well-formed lines that turn out untrue, many of them a counterpart to a row in Holds, so that a
// check which accepts everything is caught here. 123456789 and 123456792 differ by 3, but floats
// of that size are 8 apart and both become 123456792, so ints must be compared as ints.
// KeyOtherType shows that a stored int 4 is not a float 4, and KeyMissing that a missing key does
// not count as 0. CallWithoutComponent is the call from Holds without "try", which makes it a
// failure.
INSTANTIATE_TEST_SUITE_P(
    Script, Fails,
    ::testing::Values(
        Line{"KeyIntOther", M, "at 0.1 expect key IntKey int 5"},
        // Above 2^24 a float would take both for the same number.
        Line{"KeyIntPastFloatPrecision", M,
             "at 0 set Big int 123456789\nat 0.1 expect key Big int 123456792"},
        Line{"KeyIntLower", M, "at 0.1 expect key IntKey int 3"},
        Line{"KeyFloatOther", M, "at 0.1 expect key FloatKey float 2.6"},
        Line{"KeyIntNotAbove", M, "at 0.1 expect key IntKey int >4"},
        Line{"KeyOtherType", M, "at 0.1 expect key IntKey float 4"},
        Line{"KeyMissing", M, "at 0.1 expect key NoSuchKey int 0"},
        Line{"AbsentButThere", M, "at 0.1 expect absent IntKey"},
        Line{"Scene", M, "at 0.1 expect scene Level1"}, Line{"TimeScale", M, "at 0.1 expect timescale 0.5"},
        Line{"CountMore", M, "at 0.1 expect count AdsManager 2"},
        Line{"CountNone", M, "at 0.1 expect count AdsManager 0"},
        Line{"CallWithoutComponent", M, "at 0.1 call GamePlayScript.ShowGameOver"},
        Line{"Log", M, "at 0.1 expect log \"no line says this\""},
        Line{"LogAtAnotherLevel", M,
             "at 0.1 call AdsManager.HandleShowResult 0\nat 0.2 expect log info \"The ad failed to be "
             "shown.\""},
        Line{"NoLogThere", M,
             "at 0.1 call AdsManager.HandleShowResult 0\nat 0.2 expect nolog \"The ad failed to be shown.\""},
        Line{"MusicMutedPlays", M, MUTED "at 0.1 expect sound music playing"},
        Line{"MusicSilent", M, "at 0.1 expect sound music silent"},
        Line{"SoundWithoutSource", M, "at 0.1 expect sound nosuchclip silent"},
        Line{"SetFieldThenOther", M,
             "at 0.1 set field SettingScript.qualityno 2\nat 0.2 expect field SettingScript.qualityno value "
             "3"},
        Line{"Position", L, "at 0.1 expect field " VEH " position 0 2 0"},
        Line{"Pitch", L, "at 0.1 expect field " VEH " rotation 10 0 0 1"},
        Line{"Roll", L, "at 0.1 expect field " VEH " rotation 0 0 10 1"},
        Line{"Heading", L, "at 0.1 expect field " VEH " heading 90"},
        Line{"FieldNumber", L, "at 0.1 expect field GamePlayScript.resetTries value 2"},
        Line{"FieldNumberNotBelow", L, "at 0.1 expect field GamePlayScript.resetTries value <3"},
        Line{"FieldText", L, "at 0.1 expect field GamePlayScript.CurrentMode value MegaRampMode"},
        Line{"Active", L, "at 0.1 expect field GamePlayScript.ad1 active false"},
        Line{"Speed", L, "at 0.1 expect field " VEH " speed 5 0.5"},
        Line{"Kinematic", L, "at 0.1 expect field " VEH " kinematic true"},
        Line{"Text", L, "at 0.1 expect field GamePlayScript.levelText text \"Level 2\""},
        Line{"CallWithInt", L, "at 0.1 call GamePlayScript.AddCash 250\nat 0.2 expect key Cash float 251"}),
    nameOf);

// Lines turned down on loading, for their form, their range or an unknown name. Many use the menu
// although they name GamePlayScript, which has no object there: the names and types are checked
// without one. Some rows sit just past a limit: 2147483648 is one more than the largest int, 1e39
// exceeds the largest float of about 3.4e38, and 2025-02-29 is no date while Holds takes
// 2024-02-29. The NaN tolerance rows matter because comparisons with NaN are false, so such a
// tolerance could decide a check by accident.
INSTANTIATE_TEST_SUITE_P(
    Script, Refused,
    ::testing::Values(
        Line{"AtNan", M, "at nan expect scene MainMenu"}, Line{"AtInf", M, "at inf expect scene MainMenu"},
        Line{"AtNegative", M, "at -1 expect scene MainMenu"},
        Line{"AtHex", M, "at 0x1 expect scene MainMenu"},
        Line{"AtPastADay", M, "at 1e300 expect scene MainMenu"},
        Line{"AtPastSeconds", M, "at 2 expect scene MainMenu", {"--seconds", "1"}},
        Line{"SetIntHuge", M, "at 0.1 set K int 1e20"}, Line{"SetIntNan", M, "at 0.1 set K int nan"},
        Line{"SetIntFraction", M, "at 0.1 set K int 2.9"},
        Line{"SetIntPastRange", M, "at 0.1 set K int 2147483648"},
        Line{"SetFloatNan", M, "at 0.1 set K float nan"}, Line{"SetFloatInf", M, "at 0.1 set K float inf"},
        Line{"SetFloatPastFloat", M, "at 0.1 set K float 1e39"},
        Line{"SetStrayWord", M, "at 0.1 set K int 5 6"},
        Line{"CallIntHuge", M, "at 0.1 call GamePlayScript.AddCash 1e20"},
        Line{"CallIntFraction", M, "at 0.1 call GamePlayScript.AddCash 2.5"},
        Line{"CallIntWithText", M, "at 0.1 call GamePlayScript.AddCash \"ten\""},
        Line{"CallIntWithWord", M, "at 0.1 call GamePlayScript.AddCash ten"},
        Line{"CallIntWithout", M, "at 0.1 call GamePlayScript.AddCash"},
        Line{"CallStrayArgument", M, "at 0.1 call GamePlayScript.ShowGameOver 1"},
        Line{"TryCallStrayArgument", M, "at 0.1 try call GamePlayScript.ShowGameOver 1"},
        Line{"CallBoolWithWord", M, "at 0.1 call GamePlayScript.NosPressed maybe"},
        Line{"CallUnknownClass", M, "at 0.1 call Nope.Op"},
        Line{"CallUnknownOperation", M, "at 0.1 call GamePlayScript.Nope"},
        Line{"PositionNan", M, "at 0.1 expect field " VEH " position 0 0 nan"},
        Line{"PositionTooFew", M, "at 0.1 expect field " VEH " position 0 0"},
        Line{"HeadingToleranceNan", M, "at 0.1 expect field " VEH " heading 0 nan"},
        Line{"HeadingNan", M, "at 0.1 expect field " VEH " heading nan"},
        Line{"HeadingWord", M, "at 0.1 expect field " VEH " heading abc"},
        Line{"RotationInf", M, "at 0.1 expect field " VEH " rotation 0 inf 0"},
        Line{"ValueNan", M, "at 0.1 expect field GamePlayScript.resetTries value nan"},
        Line{"ValueToleranceNan", M, "at 0.1 expect field GamePlayScript.resetTries value 3 nan"},
        Line{"ValueToleranceNegative", M, "at 0.1 expect field GamePlayScript.resetTries value 3 -1"},
        Line{"ValueStrayWords", M, "at 0.1 expect field GamePlayScript.resetTries value 3 0 0"},
        Line{"ValueOfNoName", M, "at 0.1 expect field VehicleKindRig.kind value Boat"},
        Line{"ObjectKindOfValue", M, "at 0.1 expect field GamePlayScript.resetTries active true"},
        Line{"ValueOfObject", M, "at 0.1 expect field GamePlayScript.ad1 value 1"},
        Line{"ActiveNotBool", M, "at 0.1 expect field GamePlayScript.ad1 active maybe"},
        Line{"IndexOfNoList", M, "at 0.1 expect field GamePlayScript.resetTries.2 value 1"},
        Line{"UnknownKind", M, "at 0.1 expect field GamePlayScript.ad1 colour red"},
        Line{"KeyWord", M, "at 0.1 expect key IntKey int abc"},
        Line{"TimeScaleNan", M, "at 0.1 expect timescale nan"},
        Line{"CountUnknownClass", M, "at 0.1 expect count Nope 1"},
        Line{"CountNegative", M, "at 0.1 expect count AdsManager -1"},
        Line{"CountFraction", M, "at 0.1 expect count AdsManager 1.5"},
        Line{"SoundState", M, "at 0.1 expect sound music loud"},
        Line{"LogLevel", M, "at 0.1 expect log fatal \"x\""},
        Line{"LogEmptyText", M, "at 0.1 expect log \"\""}, Line{"LogUnquoted", M, "at 0.1 expect log word"},
        Line{"TouchFinger", M, "at 0.1 touch begin 10 10 99"},
        Line{"TouchNan", M, "at 0.1 touch begin nan 10"}, Line{"TouchPhase", M, "at 0.1 touch press 10 10"},
        Line{"PointerTooFew", M, "at 0.1 pointer down 10"},
        Line{"SetFieldObject", M, "at 0.1 set field GamePlayScript.ad1 1"},
        Line{"SetFieldWord", M, "at 0.1 set field GamePlayScript.resetTries abc"},
        Line{"SetFieldHuge", M, "at 0.1 set field GamePlayScript.resetTries 1e20"},
        Line{"SetFieldBool", M, "at 0.1 set field pointScript.over 1"},
        Line{"KeyPhase", M, "at 0.1 key sideways Up"}, Line{"NetStrayWord", M, "at 0.1 net local now"},
        Line{"ClockPastMonthEnd", M, "at 0.1 clock 2025-02-29"},
        Line{"ClockNotDigits", M, "at 0.1 clock 2025-1-01"},
        Line{"QuoteNotClosed", M, "at 0.1 expect scene \"MainMenu"},
        Line{"AdAmountNan", M, "at 0.1 ad MobileAdSdk rewarded rewarded nan coins"},
        Line{"AdStrayWord", M, "at 0.1 ad EngineVideoAds rewarded ready now"},
        Line{"MoveNegative", M, "at 0.1 move vehicle to Checkpoint -1"},
        Line{"UnknownVerb", M, "at 0.1 dance"}),
    nameOf);

#undef VEH
#undef MUTED

}  // namespace
}  // namespace ll::test
