#include "app/Options.hpp"

#include <charconv>
#include <cstdlib>

namespace ll {

namespace {
bool toFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}
bool toInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

const char* Options::usage() {
    return "usage: loopline [options]\n"
           "  --headless            run without a window, frames of a fixed step\n"
           "  --realtime            pace the frames to the wall clock\n"
           "  --script FILE         follow an automation script (implies --headless unless a window is "
           "wanted)\n"
           "  --data-dir DIR        where saved progress lives (default ~/.local/share/loopline)\n"
           "  --start-scene NAME    load NAME right after the start-up scene\n"
           "  --dt S                fixed frame step in seconds (default 1/60)\n"
           "  --seconds S           stop after S seconds\n"
           "  --log-level LEVEL     debug, info, warning (default), error or off\n"
           "  --content-dir DIR     game content (default: ../share/loopline beside the program, else the "
           "source tree's content/)\n"
           "  --ads manual|auto     simulated ad networks follow the script, or a seeded policy\n"
           "  --autoplay ladder|megaramp|free LEVEL [--vehicle N]   play one level with the autopilot\n"
           "  --demo                the headless demo\n"
           "  --help                this text\n";
}

bool Options::parse(const std::vector<std::string>& args, std::string& error) {
    auto need = [&](size_t& i, std::string& out) {
        if (i + 1 >= args.size()) {
            error = "option " + args[i] + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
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
        else if (a == "--script") {
            if (!need(i, script)) return false;
        } else if (a == "--data-dir") {
            if (!need(i, dataDir)) return false;
        } else if (a == "--start-scene") {
            if (!need(i, startScene)) return false;
        } else if (a == "--content-dir") {
            if (!need(i, contentDir)) return false;
        } else if (a == "--log-level") {
            if (!need(i, logLevel)) return false;
        } else if (a == "--ads") {
            if (!need(i, ads)) return false;
            if (ads != "manual" && ads != "auto") return error = "--ads takes manual or auto", false;
        } else if (a == "--dt") {
            if (!need(i, v)) return false;
            if (!toFloat(v, dt) || dt <= 0 || dt > 1)
                return error = "--dt takes a step in seconds, above 0 and at most 1", false;
        } else if (a == "--seconds") {
            if (!need(i, v)) return false;
            float s;
            if (!toFloat(v, s) || s < 0) return error = "--seconds takes a number of seconds", false;
            seconds = s;
        } else if (a == "--vehicle") {
            if (!need(i, v)) return false;
            if (!toInt(v, vehicle) || vehicle < 0 || vehicle > 15)
                return error = "--vehicle takes 0 to 15", false;
        } else if (a == "--autoplay") {
            if (i + 2 >= args.size()) return error = "--autoplay needs a mode and a level", false;
            autoplayMode = args[++i];
            if (autoplayMode != "ladder" && autoplayMode != "megaramp" && autoplayMode != "free")
                return error = "--autoplay mode must be ladder, megaramp or free", false;
            if (!toInt(args[++i], autoplayLevel) || autoplayLevel < 1)
                return error = "--autoplay level must be a number from 1", false;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

}  // namespace ll
