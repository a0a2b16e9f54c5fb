#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ll {

// The command line of the loopline program.
struct Options {
    bool headless = false;
    bool realtime = false;
    bool demo = false;
    bool help = false;
    bool records = false;  // --records: print the personal bests and stop
    std::string replay;    // --replay FILE
    std::string script;
    std::string dataDir;
    std::string startScene;
    std::string contentDir;
    std::string logLevel;
    std::string ads = "manual";
    // A step below a millisecond would take hours to reach a second of play.
    static constexpr float kMinDt = 0.001f, kMaxDt = 1.0f;
    static constexpr float kMaxSeconds = 86400.0f;
    float dt = 1.0f / 60.0f;
    std::optional<float> seconds;
    // --autoplay MODE LEVEL [--vehicle N]
    std::string autoplayMode;
    int autoplayLevel = 1;
    int vehicle = -1;
    bool naive = false;       // --naive: the driver that only holds the pedal
    bool difficulty = false;  // --difficulty: both drivers, one line of the difficulty table

    // Parses argv; on failure returns false with a message.
    bool parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};

}  // namespace ll
