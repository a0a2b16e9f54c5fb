#include "game/trial/TimeTrialScript.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/trial/ReplayControls.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

Handle<TimeTrialScript> TimeTrialScript::instance;

namespace {
constexpr float kSplitShownSeconds = 3.0f;
const glm::vec4 kAhead{0.3f, 1.0f, 0.35f, 1.0f}, kBehind{1.0f, 0.3f, 0.25f, 1.0f}, kPlain{1, 1, 1, 1};
}  // namespace

std::string TimeTrialScript::clockTextOf(int millis) {
    if (millis < 0) millis = 0;
    const int hundredths = millis / 10;
    // Shown afresh every frame the clock runs: put together by hand rather than through printf.
    const int seconds = hundredths / 100 % 60, rest = hundredths % 100;
    std::string s = std::to_string(hundredths / 6000);
    const char tail[] = {':', static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10),
                         '.', static_cast<char>('0' + rest / 10),    static_cast<char>('0' + rest % 10)};
    s.append(tail, sizeof tail);
    return s;
}

std::string TimeTrialScript::deltaTextOf(int d) {
    const int h = std::abs(d) / 10;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%d.%02d", d > 0 ? '+' : '-', h / 100, h % 100);
    return buf;
}

void TimeTrialScript::onCreate() {
    instance = this;
    steps = 0;
    finished = newRecord = false;
    splits.clear();
    const int m = runtime().prefs().getInt("Mode", 0);
    mode = m == 1 ? "ladder" : m == 2 ? "megaramp" : "free";
    vehicle = runtime().prefs().getInt("SelectedCar", 0);

    // The recording starts with the scene: the clock as it stands now is where a replay starts.
    Runtime& rt = runtime();
    replay_ = Replay{};
    replay_.mode = mode;
    replay_.vehicle = vehicle;
    replay_.gameTime = rt.time().time;
    replay_.unscaledTime = rt.time().unscaledTime;
    replay_.physicsBacklog = rt.physicsBacklog();
    replay_.frameCount = rt.time().frameCount;
    replay_.physicsSteps = rt.time().physicsSteps;
    replay_.timeScale = rt.time().timeScale;
    startFrame_ = rt.time().frameCount;
    Handle<TimeTrialScript> self = this;
    rt.inputWatcher = [self](const UiBinding& b, bool inFrame) {
        if (TimeTrialScript* t = self.get()) t->notePress(b, inFrame);
    };
}

void TimeTrialScript::onDestroy() {
    if (instance.get() == this) runtime().inputWatcher = nullptr;
}

void TimeTrialScript::noteFrame() {
    Runtime& rt = runtime();
    if (!rt.inFrame()) return;
    const uint64_t now = rt.time().frameCount - startFrame_;
    while (replay_.frames() < now) replay_.addFrame(rt.time().unscaledDeltaTime);
}

void TimeTrialScript::notePress(const UiBinding& b, bool inFrame) {
    Component* c = b.target.get();
    if (!recording || finished || !c) return;
    noteFrame();
    Replay::Press p;
    p.frame = static_cast<uint32_t>(runtime().time().frameCount - startFrame_);
    p.inFrame = inFrame;
    p.control = replay_.controlIndex({ReplayControls::pathOf(c->object()), c->className(), b.op});
    p.arg = b.arg;
    replay_.presses.push_back(std::move(p));
}

void TimeTrialScript::onStart() {
    started_ = true;
    readLevel();
    if (Text* t = clockText.get()) t->text = clockTextOf(0);
}

// The level handler builds the level when the scene starts, maybe after this component started.
void TimeTrialScript::readLevel() {
    if (levelRead_) return;  // before the search: it walks the whole world, every step and frame
    LevelInfo* info = LevelInfo::current(runtime());
    if (!info) return;
    levelRead_ = true;
    // The level that was built, not the stored number: a number outside the ladder builds level 1.
    medals = {info->authorTime, info->goldTime, info->silverTime, info->bronzeTime};
    level = 1;
    const std::string& f = info->file;
    const size_t slash = f.find_last_of('/');
    if (mode != "free" && slash != std::string::npos) level = std::atoi(f.c_str() + slash + 1);
    if (level < 1) level = 1;
    replay_.contentChecksum = ReplayControls::contentChecksum(runtime().contentDir, info->trackChecksum);
    replay_.level = level;
    const TrialRecord* best = runtime().service<RecordStore>().best(mode, level, vehicle);
    bestMillis = best ? best->millis : 0;
    bestSplits = best ? best->splits : std::vector<int>{};
    showTarget(bestMillis);
}

bool TimeTrialScript::running() const {
    const GamePlayScript* gp = GamePlayScript::instance.get();
    // Crashes and their dialogs cost time like any other part of the run; a pause stops physics.
    return started_ && !finished && gp && gp->countdownOver;
}

void TimeTrialScript::onPhysicsStep() {
    readLevel();
    Object* g = LevelsHandlerScript::lastCheckPointPosition.get();
    // The start point is the first reset point, set before the clock runs; it is no split.
    if (!running()) {
        lastGate_ = g;
        return;
    }
    // A gate passed in the last step's triggers: its split is the time through that step.
    if (g && g != lastGate_.get()) {
        lastGate_ = g;
        splits.push_back(millis());
        const size_t i = splits.size() - 1;
        if (Text* t = splitText.get()) {
            if (i < bestSplits.size()) {
                const int d = splits[i] - bestSplits[i];
                t->text = clockTextOf(splits[i]) + "  " + deltaTextOf(d);
                splitAhead = d <= 0;
                t->color = splitAhead ? kAhead : kBehind;
            } else {
                t->text = clockTextOf(splits[i]);
                splitAhead = false;
                t->color = kPlain;
            }
            t->object().setActive(true);
            splitShownFor = kSplitShownSeconds;
        }
    }
    if (steps % Replay::kPoseEvery == 0) notePose();
    ++steps;
}

// Before the step: where the vehicle stands after `steps` steps of the clock, for a ghost.
void TimeTrialScript::notePose() {
    if (!recording) return;
    Replay::Pose p = replay_.poses.empty() ? Replay::Pose{} : replay_.poses.back();
    // The simulated pose: the object itself may still show last frame's blend of two steps.
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) {
        if (const Rigidbody* rb = v->getComponent<Rigidbody>()) {
            rb->pose(p.position, p.rotation);  // one look at the body for both
        } else {
            p.position = v->position();
            p.rotation = v->rotation();
        }
    }
    replay_.poses.push_back(p);
}

void TimeTrialScript::onFrame() {
    readLevel();
    if (!finished) noteFrame();
    if (Text* t = clockText.get(); t && started_) t->text = clockTextOf(millis());
    if (recordShownFor > 0) {
        recordShownFor -= runtime().time().deltaTime;
        if (recordShownFor <= 0)
            if (Text* t = recordText.get()) t->object().setActive(false);
    }
    if (splitShownFor > 0) {
        splitShownFor -= runtime().time().deltaTime;
        if (splitShownFor <= 0)
            if (Text* t = splitText.get()) t->object().setActive(false);
    }
}

void TimeTrialScript::showTarget(int best) {
    Text* t = targetText.get();
    if (!t) return;
    float s = 0;
    const std::string next = medals.next(best, s);
    t->text = next.empty() ? "" : next + " " + clockTextOf(static_cast<int>(s * 1000.0f + 0.5f));
}

void TimeTrialScript::Finished() {
    if (finished || !started_) return;
    readLevel();
    noteFrame();
    // The vehicle at the finish, when it falls on a pose of its own.
    if (steps % Replay::kPoseEvery == 0) notePose();
    finished = true;
    replay_.millis = static_cast<uint32_t>(millis());
    medal = medals.earned(millis());
    TrialRecord run;
    run.mode = mode;
    run.level = level;
    run.vehicle = vehicle;
    run.millis = millis();
    run.splits = splits;
    run.date = runtime().device().today().text();
    run.medal = medal;
    newRecord = runtime().service<RecordStore>().submit(run);
    char buf[160];
    std::snprintf(buf, sizeof buf, "Time trial: %s %d vehicle %d %.2f s, medal %s%s", mode.c_str(), level,
                  vehicle, run.seconds(), medal.c_str(), newRecord ? ", new record" : "");
    runtime().log().info(buf);
    if (Text* t = clockText.get()) t->text = clockTextOf(millis());
    if (Text* t = resultText.get()) {
        const int best = newRecord || bestMillis == 0 ? millis() : bestMillis;
        const std::string medalName = medal == "author"   ? "Author medal"
                                      : medal == "gold"   ? "Gold medal"
                                      : medal == "silver" ? "Silver medal"
                                      : medal == "bronze" ? "Bronze medal"
                                                          : "No medal";
        t->text = "Time " + clockTextOf(millis()) + "  Best " + clockTextOf(best) + "  " + medalName +
                  (newRecord ? "  NEW RECORD" : "");
    }
    if (Text* t = recordText.get(); t && newRecord) {
        // A first run is a record too; beating a best also says by how much.
        t->text = bestMillis > 0 ? "NEW RECORD! " + deltaTextOf(millis() - bestMillis) : "NEW RECORD!";
        t->object().setActive(true);
        recordShownFor = 2.0f;
    }
    showTarget(newRecord ? millis() : bestMillis);
    if (recording) saveReplay();
}

std::string TimeTrialScript::bestFileName(const std::string& mode, int level, int vehicle) {
    char name[96];
    std::snprintf(name, sizeof name, "%s-%02d-v%d-best.llreplay", mode.c_str(), level, vehicle);
    return name;
}

// The best of each level and vehicle is always kept; of the other runs, the last few.
void TimeTrialScript::saveReplay() {
    namespace fs = std::filesystem;
    const fs::path folder = runtime().service<RecordStore>().replayFolder();
    if (folder.empty()) return;
    char name[96];
    std::snprintf(name, sizeof name, "%s-%02d-v%d", mode.c_str(), level, vehicle);
    std::string why;
    if (newRecord && !replay_.save(folder / bestFileName(mode, level, vehicle), why))
        runtime().log().error("TimeTrialScript: " + why);
    const fs::path runs = folder / "runs";
    std::error_code ec;
    fs::create_directories(runs, ec);
    // Numbered in order, so the oldest go first.
    int next = 1;
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(runs, ec)) {
        const std::string f = e.path().filename().string();
        if (e.path().extension() != ".llreplay") continue;
        kept.push_back(e.path());
        next = std::max(next, std::atoi(f.c_str()) + 1);
    }
    char runName[128];
    std::snprintf(runName, sizeof runName, "%06d-%s.llreplay", next, name);
    const fs::path file = runs / runName;
    if (!replay_.save(file, why)) {
        runtime().log().error("TimeTrialScript: " + why);
        return;
    }
    lastReplayFile = file.string();
    kept.push_back(file);
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + kKeptRuns < kept.size(); ++i) fs::remove(kept[i], ec);
}

}  // namespace ll

LL_REFLECT(TimeTrialScript) {
    r.field("instance", &TimeTrialScript::instance);
    r.field("mode", &TimeTrialScript::mode);
    r.field("level", &TimeTrialScript::level);
    r.field("vehicle", &TimeTrialScript::vehicle);
    r.field("steps", &TimeTrialScript::steps);
    r.field("finished", &TimeTrialScript::finished);
    r.field("newRecord", &TimeTrialScript::newRecord);
    r.field("medal", &TimeTrialScript::medal);
    r.field("bestMillis", &TimeTrialScript::bestMillis);
    r.field("clockText", &TimeTrialScript::clockText);
    r.field("splitText", &TimeTrialScript::splitText);
    r.field("targetText", &TimeTrialScript::targetText);
    r.field("recordText", &TimeTrialScript::recordText);
    r.field("splitAhead", &TimeTrialScript::splitAhead);
    r.field("resultText", &TimeTrialScript::resultText);
    r.field("recording", &TimeTrialScript::recording);
    r.op("Finished", &TimeTrialScript::Finished);
}
