#pragma once
#include <optional>
#include <string>

#include "app/Options.hpp"

namespace ll {

class Runtime;

// Plays one level the way a player would: it writes the keys the menus write, loads the gameplay
// scene and presses the run's on-screen controls (pedals, steering, nitro, the bike and plane
// controls, the reset and dialog buttons), following the track of the level file. Used by
// `--autoplay`, `--demo`, `--difficulty`, the level tests and the autoplay benchmark. Its naive
// driver only holds the pedal, to show what a level asks beyond that.
class Autopilot {
  public:
    struct Run {
        std::string mode = "ladder";  // ladder, megaramp or free
        int level = 1;
        int vehicle = 0;
        float dt = 1.0f / 60.0f;       // unscaled frame step
        bool print = true;             // the run's events on stdout
        bool trace = false;            // and the vehicle's pose four times a second
        bool naive = false;            // only hold the pedal (and press TRY AGAIN after a crash)
        std::optional<float> seconds;  // stop once the unscaled time since start reaches it
    };
    struct Result {
        bool finished = false;
        std::string outcome;       // "finished", "failed", "time is up", "gave up", or why it could not start
        float raceSeconds = 0.0f;  // from the end of the countdown to the finish
        float simSeconds = 0.0f;   // game time simulated in all
        float timeLimit = 0.0f;
        int checkpoints = 0;  // checkpoint gates passed
        int gates = 0;        // checkpoint gates on the level's way to the finish
        // Why the run does not count although the finish was reached: the first gate it passed out
        // of the way's order or had not passed at the finish, by name ("" when every one was, in order).
        std::string gateMissed;
        int triesSpent = 0;
        int crashes = 0;
        int recoveries = 0;  // upright, reverse or reset presses when stuck
    };

    static Result play(Runtime& rt, const Run& run);
    // The program's --autoplay and --demo: plays, prints, exit status 0 only at the finish.
    static int main(Runtime& rt, const Options& opt);
};

}  // namespace ll
