#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiBinding.hpp"
#include "game/trial/Medals.hpp"
#include "game/trial/RecordStore.hpp"
#include "game/trial/Replay.hpp"

namespace ll {

// The run's clock for personal bests: counts physics steps from the end of the countdown to the
// finish, so a time depends on nothing but the run itself; notes the time at each checkpoint
// and, at the finish, keeps a faster run as the new best for this level and vehicle.
class TimeTrialScript : public ComponentOf<TimeTrialScript> {
  public:
    LL_CLASS(TimeTrialScript)
    static Handle<TimeTrialScript> instance;
    std::string mode;  // "ladder", "megaramp" or "free"
    int level = 1;
    int vehicle = 0;
    int steps = 0;
    bool finished = false;
    bool newRecord = false;
    std::string medal = "none";
    int bestMillis = 0;  // the best before this run, 0 for none
    std::vector<int> splits;
    std::vector<int> bestSplits;
    Medals medals;
    // The HUD: the running time, the split against the best for a moment, the next medal.
    Handle<Text> clockText, splitText, targetText;
    // The finish: "NEW RECORD!" for a moment, and time, best and medal on the complete screen.
    Handle<Text> recordText, resultText;
    float recordShownFor = 0;
    float splitShownFor = 0;
    bool splitAhead = false;  // the last split was at or under the best's: shown green

    void onCreate() override;
    void onStart() override;
    void onPhysicsStep() override;
    void onFrame() override;
    void onDestroy() override;
    // The finish was reached (from GamePlayScript.ShowGameComplete).
    void Finished();

    int millis() const { return steps * kStepMillis; }
    static constexpr int kStepMillis = 20;
    // "1:05.20": minutes, seconds and hundredths.
    static std::string clockTextOf(int millis);
    // "+1.25" or "-0.40", behind or ahead of the best.
    static std::string deltaTextOf(int deltaMillis);

    // The run so far as a replay; complete once finished.
    const Replay& replay() const { return replay_; }
    std::string lastReplayFile;  // where the finished run was saved, empty when it was not
    bool recording = true;       // false while a replay drives the run
    // Finished runs other than the bests kept in the replays folder.
    static constexpr int kKeptRuns = 5;
    // The level was read: mode, level and the content checksum of the run are known.
    bool levelKnown() const { return levelRead_; }
    uint64_t contentChecksum() const { return replay_.contentChecksum; }
    // The saved best run of a level and vehicle, under the replays folder.
    static std::string bestFileName(const std::string& mode, int level, int vehicle);

  private:
    bool running() const;
    void notePress(const UiBinding& b, bool inFrame);
    void noteFrame();
    void notePose();
    void saveReplay();
    Replay replay_;
    uint64_t startFrame_ = 0;
    void showTarget(int best);
    void readLevel();
    bool levelRead_ = false;
    Handle<Object> lastGate_;
    bool started_ = false;
};

}  // namespace ll
