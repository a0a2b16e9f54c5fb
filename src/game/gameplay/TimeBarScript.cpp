/*
 * Counts a level's time down and drives the clock text, the vehicle's bar and the time-up dialog
 * from the one value timeLeft. The first onFrame reads the limit, and later frames take time off
 * it once the countdown is over and the controls are up. Reaching zero sets timedOut, which stops
 * the clock until Revive refills it. GiveUp leaves it set and ends the run through the vehicle's
 * pointScript.
 */
#include "game/gameplay/TimeBarScript.hpp"

#include <limits>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/pointScript.hpp"

namespace ll {

// Looked up on each use, so it follows the selected vehicle. It is null without a vehicle or when
// the vehicle has no pointScript, and callers must check.
pointScript* TimeBarScript::vehiclePoints() const {
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    return v ? v->getComponent<pointScript>() : nullptr;
}

void TimeBarScript::showTime() {
    Text* t = timeText.get();
    if (!t) return;
    // The clock reads whole seconds: its text changes once a second, not every frame.
    const int seconds = timeLimit > 0 ? static_cast<int>(timeLeft) : std::numeric_limits<int>::min();
    // The smallest int marks a level without a clock, a value no remaining time gives, so the
    // empty text is also written just once.
    if (t == shownOn_ && seconds == shownSeconds_) return;
    shownOn_ = t;
    shownSeconds_ = seconds;
    t->text = timeLimit > 0 ? GamePlayScript::ToMinuteSeconds(timeLeft) : "";
}

void TimeBarScript::onFrame() {
    // Done on the first frame, not at start, because LevelsHandlerScript creates the level in its
    // own onStart. Without a LevelInfo the limit already in the field is kept.
    if (!levelRead_) {
        levelRead_ = true;
        if (LevelInfo* info = LevelInfo::current(runtime())) timeLimit = info->timeLimit;
        timeLeft = timeLimit;
        showTime();
        // A level without a time limit shows no bar that never drains.
        if (timeLimit <= 0) {
            if (Object* f = barFrame.get()) f->setActive(false);
            if (pointScript* ps = vehiclePoints())
                if (Image* bar = ps->videoBar.get()) bar->object().setActive(false);
        }
    }
    if (timeLimit <= 0 || timedOut || pointScript::over) return;
    GamePlayScript* gp = GamePlayScript::instance.get();
    // The clock runs from the end of the countdown, while the controls are up. The objective's
    // OK shows the controls during the countdown already.
    if (!gp || !gp->countdownOver || !gp->Controls || !gp->Controls->activeSelf()) return;
    pointScript* ps = vehiclePoints();
    // With no vehicle to stop, no time is taken off either.
    if (!ps) return;
    timeLeft -= runtime().time().deltaTime;
    if (timeLeft <= 0) {
        // A long frame can overshoot zero, so the value is set back before showTime reads it.
        timeLeft = 0;
        timedOut = true;
        ps->FillTimetoZero();
        ps->STOP_CAR();
        if (Object* d = TimeUpDialog.get()) d->setActive(true);
        runtime().log().info("Time is up");
    } else if (Image* bar = ps->videoBar.get()) {
        // The share of time left: 30 of 60 seconds fills half the bar.
        bar->setFill(timeLeft / timeLimit);
    }
    showTime();
}

void TimeBarScript::Revive() {
    // A revive that arrives when time has not run out must not hand out a fresh clock.
    if (!timedOut) return;
    timedOut = false;
    timeLeft = timeLimit;
    if (pointScript* ps = vehiclePoints()) ps->FillTimeAgain();
    if (Object* d = TimeUpDialog.get()) d->setActive(false);
    showTime();
}

void TimeBarScript::ReviveClicked() {
    // Asks for the video and nothing more; the clock is refilled by Revive.
    if (GamePlayScript* gp = GamePlayScript::instance.get()) gp->ShowRewardedVideoVehicle();
}

void TimeBarScript::GiveUp() {
    // timedOut stays true, so the clock does not start again behind the end of the run.
    if (Object* d = TimeUpDialog.get()) d->setActive(false);
    if (pointScript* ps = vehiclePoints()) ps->GameOverCall();
}

}  // namespace ll

LL_REFLECT(TimeBarScript) {
    r.field("timeLimit", &TimeBarScript::timeLimit);
    r.field("timeLeft", &TimeBarScript::timeLeft);
    r.field("timedOut", &TimeBarScript::timedOut);
    r.field("timeText", &TimeBarScript::timeText);
    r.field("TimeUpDialog", &TimeBarScript::TimeUpDialog);
    r.field("barFrame", &TimeBarScript::barFrame);
    r.op("Revive", &TimeBarScript::Revive);
    r.op("ReviveClicked", &TimeBarScript::ReviveClicked);
    r.op("GiveUp", &TimeBarScript::GiveUp);
}
