#pragma once
#include <string>
#include <vector>

#include "app/Autopilot.hpp"
#include "app/Options.hpp"

namespace ll {

// How hard a level is, measured: the autopilot and the naive driver (it only holds the pedal)
// each play it with vehicle 0 on a store of their own, and the level is held to the rules every
// shipped level keeps (see holds()).
class Difficulty {
  public:
    struct Row {
        std::string mode;
        int level = 1;
        float timeLimit = 0.0f;
        Autopilot::Result pilot, naive;
    };

    // Plays the level with both drivers; the stores go under `dataDir` (fresh ones).
    static Row measure(const Options& base, const std::string& mode, int level, const std::string& dataDir);
    // What the level breaks, one text each: the autopilot finishes inside the time limit with a
    // try to spare, through every gate of the way; the naive driver finishes no more than the first three
    // ladder levels; the time limit gives about 1.5 times the autopilot's time.
    static std::vector<std::string> broken(const Row& row);
    static std::string header();
    static std::string line(const Row& row);
    // --autoplay MODE LEVEL --difficulty: the header, the level's line and what it breaks.
    static int main(const Options& opt);
};

}  // namespace ll
