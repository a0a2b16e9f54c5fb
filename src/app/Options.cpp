/*
 * Turns the command line into option fields and refuses values or combinations the program cannot
 * honour. parse() reads the arguments left to right, checking each value as it is met through
 * NumberText and the log's level parser, and tests combinations only after the last one, so the
 * order of options does not matter. The first problem ends the parse with a message in `error`. An
 * empty text field serves as "not given", which GameSetup and Difficulty rely on as well.
 */
#include "app/Options.hpp"

#include "app/NumberText.hpp"
#include "engine/services/Log.hpp"

namespace ll {

// The ranges in this text are typed by hand and appear again in the tests and messages of parse(),
// so a changed limit has to be changed in each place.
const char* Options::usage() {
    return "usage: loopline [options]\n"
           "  --headless            run without a window, frames of a fixed step\n"
           "  --realtime            pace the frames to the wall clock\n"
           "  --script FILE         follow an automation script (implies --headless unless a window is "
           "wanted)\n"
           "  --data-dir DIR        where saved progress lives (default ~/.local/share/loopline)\n"
           "  --start-scene NAME    load NAME right after the start-up scene\n"
           "  --dt S                fixed frame step in seconds, 0.001 to 1 (default 1/60)\n"
           "  --seconds S           stop after S seconds (at most a day, 86400)\n"
           "  --log-level LEVEL     debug, info, warning (default), error or off\n"
           "  --content-dir DIR     game content (default: ../share/loopline beside the program, else the "
           "source tree's content/)\n"
           "  --ads manual|auto     simulated ad networks follow the script, or a seeded policy\n"
           "  --autoplay ladder|megaramp|free LEVEL [--vehicle N]   play one level with the autopilot\n"
           "                        (ladder 1 to 20, megaramp 1 to 10, free 1)\n"
           "  --naive               with --autoplay: a driver that only holds the pedal\n"
           "  --difficulty          with --autoplay: the autopilot and the naive driver with vehicle 0;\n"
           "                        prints the level's line of the difficulty table, exit 0 when it holds\n"
           "  --records             print the personal bests: MODE LEVEL VEHICLE SECONDS MEDAL\n"
           "  --replay FILE         watch a saved run; with --headless, check that it re-drives exactly\n"
           "  --demo                the headless demo\n"
           "  --help                this text\n";
}

// Fields are written as they are read, so after a false return the object may be partly filled and
// should not be used to run anything. An option given twice keeps its last value.
bool Options::parse(const std::vector<std::string>& args, std::string& error) {
    // Returns false so that a caller can set the message and leave parse() in one statement.
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    // Every option that takes a value takes a non-empty one.
    auto need = [&](size_t& i, std::string& out) {
        // Moves `i` onto the value, so the loop's own increment then goes to the next option. The
        // value is not checked for leading dashes: "--dt -1" gets through here and is refused by
        // the range test.
        if (i + 1 >= args.size()) return fail("option " + args[i] + " needs a value");
        out = args[++i];
        // `i` has already moved, so the option's name is now one place back.
        if (out.empty()) return fail("option " + args[i - 1] + " needs a value, found an empty one");
        return true;
    };
    // Records that --vehicle was typed, since the number alone cannot tell an explicit 0 from a
    // default of 0.
    bool vehicleGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--headless")
            headless = true;
        else if (a == "--realtime")
            realtime = true;
        else if (a == "--demo")
            demo = true;
        else if (a == "--help" || a == "-h")
            help = true;
        else if (a == "--records")
            records = true;
        else if (a == "--replay") {
            if (!need(i, replay)) return false;
        } else if (a == "--script") {
            if (!need(i, script)) return false;
        } else if (a == "--data-dir") {
            if (!need(i, dataDir)) return false;
        } else if (a == "--start-scene") {
            if (!need(i, startScene)) return false;
        } else if (a == "--content-dir") {
            if (!need(i, contentDir)) return false;
        } else if (a == "--log-level") {
            if (!need(i, logLevel)) return false;
            // Parsed only to check the word; the option keeps the text itself.
            LogLevel l;
            if (!Log::parseLevel(logLevel, l))
                return fail("--log-level takes debug, info, warning, error or off, found \"" + logLevel +
                            "\"");
        } else if (a == "--ads") {
            if (!need(i, ads)) return false;
            if (ads != "manual" && ads != "auto")
                return fail("--ads takes manual or auto, found \"" + ads + "\"");
        } else if (a == "--dt") {
            if (!need(i, v)) return false;
            if (!NumberText::finiteFloat(v, dt) || dt < kMinDt || dt > kMaxDt)
                return fail("--dt takes a step in seconds from 0.001 to 1, found \"" + v + "\"");
        } else if (a == "--seconds") {
            if (!need(i, v)) return false;
            // Goes through a local because `seconds` must stay unset until the value has passed; 0
            // is a valid value and differs from not giving the option.
            float s = 0;
            if (!NumberText::finiteFloat(v, s) || s < 0 || s > kMaxSeconds)
                return fail("--seconds takes a number of seconds from 0 to 86400, found \"" + v + "\"");
            seconds = s;
        } else if (a == "--vehicle") {
            if (!need(i, v)) return false;
            if (!NumberText::whole(v, vehicle) || vehicle < 0 || vehicle > 15)
                return fail("--vehicle takes a vehicle from 0 to 15, found \"" + v + "\"");
            vehicleGiven = true;
        } else if (a == "--naive") {
            naive = true;
        } else if (a == "--difficulty") {
            difficulty = true;
        } else if (a == "--autoplay") {
            // Both values must be there: for "--autoplay ladder" at index 0 of two arguments, 0 +
            // 2 reaches the size and is refused, while a third argument lets it pass.
            if (i + 2 >= args.size()) return fail("--autoplay needs a mode and a level");
            autoplayMode = args[++i];
            if (autoplayMode != "ladder" && autoplayMode != "megaramp" && autoplayMode != "free")
                return fail("--autoplay mode must be ladder, megaramp or free, found \"" + autoplayMode +
                            "\"");
            v = args[++i];
            // The highest level of the mode just read, so the mode has to be checked first.
            // "megaramp 11" fails against 10, and "free" accepts 1 alone.
            const int last = autoplayMode == "ladder" ? 20 : autoplayMode == "megaramp" ? 10 : 1;
            if (!NumberText::whole(v, autoplayLevel) || autoplayLevel < 1 || autoplayLevel > last)
                return fail(autoplayMode == "free"
                                ? "--autoplay free has the one level 1, found \"" + v + "\""
                                : "--autoplay " + autoplayMode + " takes a level from 1 to " +
                                      std::to_string(last) + ", found \"" + v + "\"");
        } else {
            return fail("unknown option " + a);
        }
    }
    // A non-empty mode is the sign that --autoplay was given. When both flags are set without it,
    // the message names --naive.
    if ((naive || difficulty) && autoplayMode.empty())
        return fail(std::string(naive ? "--naive" : "--difficulty") + " only applies to --autoplay");
    // Difficulty::measure() picks both drivers and the vehicle itself, so these options would have
    // no effect. Even --vehicle 0 is refused.
    if (difficulty && (naive || vehicleGiven))
        return fail("--difficulty drives vehicle 0 with both drivers; it takes no --naive or --vehicle");
    if (vehicleGiven && autoplayMode.empty() && !demo)
        return fail("--vehicle only applies to --autoplay and --demo");
    // A script and the autopilot or demo would each want to control the run, so only one is
    // accepted.
    if (!script.empty() && (!autoplayMode.empty() || demo))
        return fail(std::string("--script cannot be combined with ") + (demo ? "--demo" : "--autoplay"));
    // A script may drive the replay window (screenshots), not the check.
    if (!replay.empty() && ((!script.empty() && headless) || !autoplayMode.empty() || demo || records))
        return fail(
            "--replay cannot be combined with --autoplay, --demo or --records, nor with --script when "
            "--headless");
    // --records with --replay has already been refused by the test above, so it is not repeated
    // here.
    if (records && (!script.empty() || !autoplayMode.empty() || demo))
        return fail("--records cannot be combined with --script, --autoplay or --demo");
    // From here on, a set `difficulty` or `naive` implies a valid autoplay mode and level.
    return true;
}

}  // namespace ll
