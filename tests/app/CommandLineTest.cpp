// The program's command line: each option either does what it says or stops with a clear message
// and exit status 2 before the game starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramRun.hpp"

namespace ll::test {
namespace {

// One row of the table below. The rows are filled by position, so a field added or moved here
// changes the meaning of every row.
struct CommandLine {
    // Names both the row's folder and its test, so it has to be unique and made of letters and
    // digits only, as gtest demands of parameter names.
    const char* name;
    // A placeholder is replaced only when it is the whole argument. "{empty}" is one too: a script
    // that holds no command.
    std::vector<std::string> args;  // "{dir}": a folder of the row's own; "{script}": a short script
    // 2 when the command line is refused, 1 when an autoplay run started but was cut off by
    // --seconds, 0 for a normal end. A program killed by a signal gives -1, which matches no row.
    int status;
    // Searched for as plain text in stdout and stderr together. One row per option can hold the
    // long message, as DtNan does, and its neighbours just the start of it.
    const char* says;  // part of what the program prints
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CommandLine.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandLine& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLine> {};

// Each row starts the real program as a process of its own, so no state in memory passes from one
// row to the next.
TEST_P(CommandLineTest, ExitStatusAndMessage) {
    const CommandLine& c = GetParam();
    // Emptied and made anew for each row, so saved data from an earlier run cannot change the
    // result.
    const auto dir = freshDir(std::string("command-line/") + c.name);
    // The check at 0.2 falls within the 0.5 seconds that ScriptRunsToSeconds allows, so that row
    // does reach it.
    writeFile(dir / "ok.llscript", "at 0.2 expect scene MainMenu\n");
    // A comment, a blank line and an option line: none of them counts as a command, so the program
    // must refuse the script.
    writeFile(dir / "empty.llscript", "# nothing to do\n\n#! --start-scene MainMenu\n");
    // These come before the row's own arguments. DataDirEmpty therefore passes --data-dir twice,
    // and the second, empty one must still be refused.
    std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string()};
    // Taken by value because the row is const: {"--script", "{script}"} becomes --script and the
    // path of ok.llscript in this row's folder.
    for (std::string a : c.args) {
        if (a == "{dir}") a = dir.string();
        if (a == "{script}") a = (dir / "ok.llscript").string();
        if (a == "{empty}") a = (dir / "empty.llscript").string();
        args.push_back(a);
    }
    // Waits for the program to exit, with no time limit of its own. A row that gets as far as
    // starting the game needs something to end it, such as --seconds.
    ProgramRun r = runProgram(args);
    std::string line;
    // The brackets show where each argument begins and ends, so an empty value appears as [] and
    // the one of DtLeadingSpace as [ 0.5].
    for (auto& a : args) line += "[" + a + "] ";
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << "expected \"" << c.says << "\" in:\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLineTest,
    ::testing::Values(
        CommandLine{"DtNan", {"--dt", "nan"}, 2, "--dt takes a step in seconds from 0.001 to 1"},
        CommandLine{"DtInf", {"--dt", "inf"}, 2, "--dt takes"},
        CommandLine{"DtTiny", {"--dt", "1e-30"}, 2, "--dt takes"},
        CommandLine{"DtZero", {"--dt", "0"}, 2, "--dt takes"},
        CommandLine{"DtAboveASecond", {"--dt", "2"}, 2, "--dt takes"},
        CommandLine{"DtHex", {"--dt", "0x0.1"}, 2, "--dt takes"},
        CommandLine{"DtLeadingSpace", {"--dt", " 0.5"}, 2, "--dt takes"},
        CommandLine{"DtTrailingWord", {"--dt", "0.5s"}, 2, "--dt takes"},
        CommandLine{"DtMissing", {"--dt"}, 2, "option --dt needs a value"},
        CommandLine{
            "SecondsNan", {"--seconds", "nan"}, 2, "--seconds takes a number of seconds from 0 to 86400"},
        CommandLine{"SecondsNegative", {"--seconds", "-1"}, 2, "--seconds takes"},
        CommandLine{"SecondsPastADay", {"--seconds", "1e9"}, 2, "--seconds takes"},
        CommandLine{
            "DataDirEmpty", {"--data-dir", ""}, 2, "option --data-dir needs a value, found an empty one"},
        CommandLine{
            "ScriptEmptyName", {"--script", ""}, 2, "option --script needs a value, found an empty one"},
        CommandLine{"ScriptIsAFolder", {"--script", "{dir}"}, 2, "is a folder, not a script"},
        CommandLine{"ScriptMissing", {"--script", "{dir}/none.llscript"}, 2, "none.llscript: cannot be read"},
        CommandLine{"ScriptWithoutCommands", {"--script", "{empty}"}, 2, "the script has no commands"},
        CommandLine{"ScriptWithAutoplay",
                    {"--script", "{script}", "--autoplay", "ladder", "1"},
                    2,
                    "--script cannot be combined with --autoplay"},
        CommandLine{"LogLevelEmpty", {"--log-level", ""}, 2, "option --log-level needs a value"},
        CommandLine{"LogLevelUnknown",
                    {"--log-level", "loud"},
                    2,
                    "--log-level takes debug, info, warning, error or off"},
        CommandLine{"StartSceneEmpty", {"--start-scene", ""}, 2, "option --start-scene needs a value"},
        CommandLine{"StartSceneUnknown", {"--start-scene", "Nowhere"}, 2, "no scene named Nowhere"},
        CommandLine{"AdsUnknown", {"--ads", "sometimes"}, 2, "--ads takes manual or auto"},
        CommandLine{"ReplayEmpty", {"--replay", ""}, 2, "option --replay needs a value"},
        CommandLine{"ReplayMissing", {"--replay", "{dir}/none.llreplay"}, 2, "none.llreplay: cannot read"},
        CommandLine{"ReplayIsAScript", {"--replay", "{script}"}, 2, "not a Loopline replay"},
        CommandLine{"ReplayWithAutoplay",
                    {"--replay", "{script}", "--autoplay", "ladder", "1"},
                    2,
                    "--replay cannot be combined with"},
        CommandLine{
            "RecordsWithScript", {"--records", "--script", "{script}"}, 2, "--records cannot be combined"},
        CommandLine{"VehicleWithoutAutoplay",
                    {"--vehicle", "3"},
                    2,
                    "--vehicle only applies to --autoplay and --demo"},
        CommandLine{"NaiveWithoutAutoplay", {"--naive"}, 2, "--naive only applies to --autoplay"},
        CommandLine{
            "DifficultyWithoutAutoplay", {"--difficulty"}, 2, "--difficulty only applies to --autoplay"},
        CommandLine{"DifficultyWithVehicle",
                    {"--autoplay", "ladder", "1", "--difficulty", "--vehicle", "2"},
                    2,
                    "--difficulty drives vehicle 0 with both drivers"},
        CommandLine{"NaiveStopsAtSeconds",
                    {"--autoplay", "ladder", "4", "--naive", "--seconds", "1"},
                    1,
                    "stopped at --seconds"},
        CommandLine{"VehiclePastGarage",
                    {"--autoplay", "ladder", "1", "--vehicle", "16"},
                    2,
                    "--vehicle takes a vehicle from 0 to 15"},
        CommandLine{
            "AutoplayFreeLevel", {"--autoplay", "free", "7"}, 2, "--autoplay free has the one level 1"},
        CommandLine{"AutoplayLadderPastEnd",
                    {"--autoplay", "ladder", "21"},
                    2,
                    "--autoplay ladder takes a level from 1 to 20"},
        CommandLine{"AutoplayMegaRampPastEnd",
                    {"--autoplay", "megaramp", "11"},
                    2,
                    "--autoplay megaramp takes a level from 1 to 10"},
        CommandLine{
            "AutoplayLevelWord", {"--autoplay", "ladder", "1x"}, 2, "--autoplay ladder takes a level"},
        CommandLine{"AutoplayMode",
                    {"--autoplay", "race", "1"},
                    2,
                    "--autoplay mode must be ladder, megaramp or free"},
        CommandLine{"UnknownOption", {"--fast"}, 2, "unknown option --fast"},
        CommandLine{"AutoplayStopsAtSeconds",
                    {"--autoplay", "ladder", "1", "--seconds", "1"},
                    1,
                    "stopped at --seconds"},
        CommandLine{"ScriptRunsToSeconds",
                    {"--script", "{script}", "--start-scene", "MainMenu", "--seconds", "0.5"},
                    0,
                    ""},
        CommandLine{"Help", {"--help"}, 0, "usage: loopline"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ll::test
