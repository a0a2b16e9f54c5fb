/*
 * Sorts trigger contacts by the other object's tag and passes the results on to GamePlayScript,
 * LevelsHandlerScript and VehicleNitro. The static flag `over` gates the flow: finishing or
 * failing raises it, and while it is up new trigger entries are ignored. GameOverCall needs it
 * raised and lowers it again, while FillTimeAgain and HidePlayerBody lower it so that a run can go
 * on. The crash display is a timed routine shared by three of the methods.
 */
#include "game/gameplay/pointScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

bool pointScript::over = false;

namespace {
void show(const Handle<Image>& img, bool on) {
    if (Image* i = img.get()) i->object().setActive(on);
}
void play(const Handle<AudioSource>& s) {
    if (AudioSource* a = s.get()) a->play();
}
}  // namespace

void pointScript::onStart() {
    // Handles set on this component are replaced by those of GamePlayScript when it exists;
    // otherwise they stay as they were.
    if (GamePlayScript* gp = GamePlayScript::instance.get()) {
        ad1 = gp->ad1;
        ad2 = gp->ad2;
        ad3 = gp->ad3;
        CrashedImage = gp->CrashedImage;
    }
    over = false;
    isHit = false;
}

void pointScript::onTriggerEnter(Object& other) {
    if (over) return;
    const std::string& t = other.tag;
    if (t == "mirror") {
        // Kinematic bodies are not moved by forces, so clearing the flag hands the direct children
        // to the simulation and the mirror comes apart.
        for (auto& piece : other.children())
            if (auto* rb = piece->getComponent<Rigidbody>()) rb->setKinematic(false);
    }
    // isHit stays up for one second, so touching several hurdles in quick succession resets the
    // player once.
    if (t == "hurdle" && !isHit) {
        if (GamePlayScript* gp = GamePlayScript::instance.get()) gp->ResetPlayerOnCoins();
        isHit = true;
        invoke("ResetHit", 1.0f);
    }
    if (t == "Checkpoint") {
        play(ad1);
        // Deactivated once taken; the handle stored next still refers to this object.
        other.setActive(false);
        LevelsHandlerScript::lastCheckPointPosition = &other;
    }
    if (t == "Finish") {
        over = true;
        if (GamePlayScript* gp = GamePlayScript::instance.get()) gp->ShowGameComplete();
        play(ad2);
        if (Object* effect = other.child(0)) effect->setActive(true);
        return;
    }
    if (t == "loop") {
        // Stronger nitro for the loop: 40 instead of 10 units/s^2, up to speed 80 instead of 50.
        if (VehicleNitro* n = VehicleNitro::instance.get()) {
            n->minval = 40.0f;
            n->maxVelocity = 80.0f;
        }
    }
}

// Puts back the defaults declared in VehicleNitro, not values remembered on entry, so change both
// places together. `over` is not checked, so leaving a loop after the run has ended still restores
// them.
void pointScript::onTriggerExit(Object& other) {
    if (other.tag != "loop") return;
    if (VehicleNitro* n = VehicleNitro::instance.get()) {
        n->minval = 10.0f;
        n->maxVelocity = 50.0f;
    }
}

void pointScript::ResetHit() {
    isHit = false;
}

void pointScript::FillTimeAgain() {
    if (Image* bar = videoBar.get()) bar->setFill(1.0f);
    over = false;
}

void pointScript::FillTimetoZero() {
    over = true;
    if (Image* bar = videoBar.get()) bar->setFill(0.0f);
}

void pointScript::GameOVER() {
    over = true;
    play(ad3);
    startRoutine(ShowCrashedStatus());
}

void pointScript::ShowPlayerBody() {
    over = true;
    startRoutine(ShowCrashedStatus());
}

void pointScript::HidePlayerBody() {
    over = false;
    if (Object* d = StuntFailedDialouge.get()) d->setActive(false);
}

// Same display as ShowPlayerBody, but `over` is left alone and trigger contacts keep counting.
void pointScript::ShowStuntDialouge() {
    startRoutine(ShowCrashedStatus());
}

void pointScript::STOP_CAR() {
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get())
        if (auto* rb = v->getComponent<Rigidbody>()) rb->setKinematic(true);
}

// Lowering `over` afterwards makes a second call do nothing until something raises it again.
void pointScript::GameOverCall() {
    if (!over) return;
    if (GamePlayScript* gp = GamePlayScript::instance.get()) gp->ShowGameOver();
    over = false;
}

// Image at 0 s, dialog at 1 s, image gone at 2 s. The dialog stays up until HidePlayerBody closes
// it.
Routine pointScript::ShowCrashedStatus() {
    show(CrashedImage, true);
    co_await WaitSeconds{1};
    if (Object* d = StuntFailedDialouge.get()) d->setActive(true);
    co_await WaitSeconds{1};
    show(CrashedImage, false);
}

}  // namespace ll

LL_REFLECT(pointScript) {
    r.field("ad1", &pointScript::ad1);
    r.field("ad2", &pointScript::ad2);
    r.field("ad3", &pointScript::ad3);
    r.field("over", &pointScript::over);
    r.field("StuntFailedDialouge", &pointScript::StuntFailedDialouge);
    r.field("CrashedImage", &pointScript::CrashedImage);
    r.field("videoBar", &pointScript::videoBar);
    r.field("isHit", &pointScript::isHit);
    // onTriggerEnter schedules this operation by the same string, so rename both together.
    r.op("ResetHit", &pointScript::ResetHit);
    r.op("FillTimeAgain", &pointScript::FillTimeAgain);
    r.op("FillTimetoZero", &pointScript::FillTimetoZero);
    r.op("GameOVER", &pointScript::GameOVER);
    r.op("ShowPlayerBody", &pointScript::ShowPlayerBody);
    r.op("HidePlayerBody", &pointScript::HidePlayerBody);
    r.op("ShowStuntDialouge", &pointScript::ShowStuntDialouge);
    r.op("STOP_CAR", &pointScript::STOP_CAR);
    r.op("GameOverCall", &pointScript::GameOverCall);
}
