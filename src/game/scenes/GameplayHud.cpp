#include "game/scenes/GameplayHud.hpp"

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/services/Log.hpp"
#include "game/core/GameMode.hpp"
#include "game/gameplay/CrashWatcher.hpp"
#include "game/gameplay/DestroyText.hpp"
#include "game/gameplay/GameCompleteScript.hpp"
#include "game/gameplay/GameFailedScript.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/NitroFlame.hpp"
#include "game/gameplay/ObjectiveScript.hpp"
#include "game/gameplay/PauseScript.hpp"
#include "game/gameplay/RunFeedback.hpp"
#include "game/gameplay/SpawnedVehicleBindings.hpp"
#include "game/gameplay/TimeBarScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/scenes/DrivingRig.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/TextBacking.hpp"
#include "game/trial/TimeTrialScript.hpp"
#include "game/trial/TrialGhost.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/CarPhysics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

const glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.6f};
const glm::vec4 kBox{0.09f, 0.11f, 0.16f, 0.96f};
const glm::vec4 kGreen{0.15f, 0.7f, 0.3f, 1.0f};
const glm::vec4 kRed{0.85f, 0.2f, 0.2f, 1.0f};
const glm::vec4 kOrange{0.95f, 0.55f, 0.1f, 1.0f};
// Titles on the dark dialog box: lighter than the button colours so they read at a glance.
const glm::vec4 kRedTitle{1.0f, 0.42f, 0.4f, 1.0f};
const glm::vec4 kGreenTitle{0.35f, 0.88f, 0.45f, 1.0f};
const glm::vec4 kOrangeTitle{1.0f, 0.68f, 0.25f, 1.0f};
const glm::vec4 kMessage{0.82f, 0.85f, 0.9f, 1.0f};
const glm::vec4 kBacking{0.03f, 0.04f, 0.08f, 0.0f};
// Wide enough for the longest label, "+500 CASH (VIDEO)".
const glm::vec2 kDialogButton{320.0f, 64.0f};

// A hidden dialog: a dimmed screen with a box and a title. Returns the box to put buttons in.
Object& dialog(Object& canvas, const std::string& name, const std::string& title, glm::vec4 titleColor,
               Object*& panelOut, glm::vec2 size = {620.0f, 420.0f}) {
    Image& box = LayoutKit::dialog(canvas, name, size, kDim, kBox);
    LayoutKit::text(box.object(), "Title", title, {0.5f, 1.0f}, {0, -24}, {size.x - 40, 70}, 48, titleColor);
    panelOut = box.object().parent();
    return box.object();
}

// A short line under a dialog's title, in the room above its buttons.
void dialogMessage(Object& box, const std::string& text) {
    LayoutKit::text(box, "Message", text, {0.5f, 1.0f}, {0, -120}, {560, 80}, 28, kMessage);
}

// A rounded dark backing, drawn before the text it serves and shown only while that text is set.
Image& backing(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
               const std::string& sprite = "banner") {
    return LayoutKit::image(parent, name, anchor, offset, size, kBacking, sprite);
}

void showWhileSet(Image& back, Text& text, float alpha = 0.4f) {
    auto& b = back.object().addComponent<TextBacking>();
    b.text = &text;
    b.alpha = alpha;
}

Button& dialogButton(Object& box, const std::string& name, const std::string& label, float y,
                     Component* target, const std::string& op,
                     glm::vec4 color = glm::vec4(0.16f, 0.45f, 0.85f, 1.0f)) {
    return LayoutKit::button(box, name, label, {0.5f, 0.0f}, {0, y}, kDialogButton, target, op, {}, color);
}

Image& banner(Object& canvas, const std::string& name, const std::string& label, glm::vec4 color) {
    Image& img = LayoutKit::image(canvas, name, {0.5f, 0.62f}, {0, 0}, {700, 130}, color, "banner");
    LayoutKit::text(img.object(), "Label", label, {0.5f, 0.5f}, {0, 0}, {680, 110}, 64);
    img.object().setActive(false);
    return img;
}

AudioSource& sound(Object& parent, const std::string& name, const std::string& clip, bool loop = false) {
    auto& s = parent.addChild(name).addComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    return s;
}

// A plain box car, so a run can still be played when the garage's file does not load.
Object& fallbackCar(Runtime& rt, int i) {
    Object& car = rt.createTemplate("Vehicle" + std::to_string(i));
    auto& rb = car.addComponent<Rigidbody>();
    rb.mass = 1200.0f;
    rb.centerOfMass = {0, -0.3f, 0};
    auto& box = car.addComponent<BoxCollider>();
    box.size = {1.9f, 1.0f, 4.2f};
    box.center = {0, 0.2f, 0};
    car.addComponent<CarPhysics>();
    auto& body = car.addComponent<MeshRenderer>();
    body.mesh = MeshBuilder::box({1.9f, 1.0f, 4.2f});
    body.color = {0.9f, 0.25f, 0.2f, 1.0f};
    car.addChild("CameraTarget").setLocalPosition({0, 1.0f, 0});
    car.addChild("FixedView").setLocalPosition({0, 1.6f, -0.4f});
    return car;
}

// The garage's vehicles as templates, garage order; kept switched off until spawned so the body
// is made at the spawn point.
std::vector<Object*> vehicleTemplates(Runtime& rt) {
    std::vector<VehicleSpec> specs;
    std::string error;
    if (!VehicleCatalog::load(rt.contentDir / "vehicles.json", specs, error)) {
        rt.log().error("Vehicle file " + error);
        specs.clear();
    }
    std::vector<Object*> out;
    for (int i = 0; i < VehicleCatalog::kVehicleCount; ++i) {
        Object& car =
            static_cast<size_t>(i) < specs.size() ? VehicleBuilder::build(rt, specs[i]) : fallbackCar(rt, i);
        DrivingRig::equip(rt, car,
                          static_cast<size_t>(i) < specs.size() && specs[i].kind == VehicleKind::Bus);
        car.setActive(false);
        out.push_back(&car);
    }
    return out;
}

struct Hud {
    Object* controls = nullptr;
    Object* stuntDialog = nullptr;
    Image* timeBar = nullptr;
    Object* completeBox = nullptr;
};

// The time-trial lines under the time bar: running time, next medal, and the split for a moment.
// Before the dialogs, so they cover these lines.
void buildTrialHud(Object& canvas, TimeTrialScript& trial) {
    Image& clockBack = backing(canvas, "TrialClockBacking", {0.5f, 1}, {0, -88}, {150, 34}, "");
    trial.clockText = &LayoutKit::text(canvas, "TrialClock", "", {0.5f, 1}, {0, -88}, {220, 34}, 28);
    showWhileSet(clockBack, *trial.clockText, 0.3f);
    trial.targetText = &LayoutKit::text(canvas, "TrialTarget", "", {0.5f, 1}, {0, -122}, {260, 26}, 20,
                                        {1.0f, 0.85f, 0.3f, 1.0f});
    Text& split = LayoutKit::text(canvas, "TrialSplit", "", {0.5f, 0.66f}, {0, 0}, {360, 44}, 36);
    split.object().setActive(false);
    trial.splitText = &split;
    // The finish: the new-record moment under the complete banner.
    Text& record = LayoutKit::text(canvas, "TrialNewRecord", "NEW RECORD!", {0.5f, 0.42f}, {0, 0}, {600, 70},
                                   60, {1.0f, 0.85f, 0.2f, 1.0f});
    record.object().setActive(false);
    trial.recordText = &record;
}

Hud buildHud(Runtime& rt, Object& canvas, GamePlayScript& gp, pointScript& vehiclePoints,
             GameplayHud::Kind kind, const LevelData* level, Object& controller) {
    Hud hud;
    auto* complete = controller.getComponent<GameCompleteScript>();
    auto* failed = controller.getComponent<GameFailedScript>();
    auto* pause = controller.getComponent<PauseScript>();
    auto* timer = controller.getComponent<TimeBarScript>();

    // Run state: level label, countdown, tries, time bar. The texts sit over the track (the
    // finish gate is often right behind them), so each has a soft backing while it shows.
    Image& levelBack = backing(canvas, "LevelTextBacking", {0.5f, 0.78f}, {0, 2}, {340, 84});
    gp.levelText =
        &LayoutKit::text(canvas, "LevelText", kind == GameplayHud::Kind::Free ? "Free Drive" : "Level",
                         {0.5f, 0.78f}, {0, 0}, {700, 80}, 56);
    showWhileSet(levelBack, *gp.levelText);
    Image& startBack = backing(canvas, "StartTextBacking", {0.5f, 0.52f}, {0, 0}, {210, 210}, "circle");
    gp.Starttext = &LayoutKit::text(canvas, "StartText", "3", {0.5f, 0.52f}, {0, 0}, {300, 200}, 150,
                                    {1.0f, 0.85f, 0.2f, 1.0f});
    showWhileSet(startBack, *gp.Starttext, 0.3f);
    Image& triesBack = backing(canvas, "TriesBacking", {0, 1}, {12, -22}, {200, 40}, "");
    triesBack.color.a = 0.3f;
    LayoutKit::text(triesBack.object(), "TriesLabel", "Resets", {0, 0.5f}, {14, 0}, {120, 44}, 30).align =
        Text::Align::Left;
    gp.triesText = &LayoutKit::text(triesBack.object(), "TriesText", "3", {0, 0.5f}, {130, 0}, {60, 44}, 34);
    timer->barFrame =
        &LayoutKit::image(canvas, "TimeBarBack", {0.5f, 1}, {0, -24}, {420, 26}, {0.1f, 0.1f, 0.1f, 0.7f})
             .object();
    hud.timeBar =
        &LayoutKit::image(canvas, "TimeBar", {0.5f, 1}, {0, -24}, {420, 26}, {0.55f, 0.9f, 0.2f, 1.0f});
    Image& timeBack = backing(canvas, "TimeTextBacking", {0.5f, 1}, {0, -54}, {120, 34}, "");
    timer->timeText = &LayoutKit::text(canvas, "TimeText", "", {0.5f, 1}, {0, -54}, {200, 34}, 28);
    showWhileSet(timeBack, *timer->timeText, 0.3f);
    // The mode's name shows for a moment under the level label; its backing goes with it.
    Image& modeBack = backing(canvas, "ModeHint", {0.5f, 0.7f}, {0, -4}, {230, 50});
    modeBack.color.a = 0.4f;
    LayoutKit::text(modeBack.object(), "Label",
                    kind == GameplayHud::Kind::MegaRamp ? "Mega Ramp"
                    : kind == GameplayHud::Kind::Ladder ? "Levels"
                                                        : "Free Mode",
                    {0.5f, 0.5f}, {0, 0}, {400, 50}, 34);
    modeBack.object().addComponent<DestroyText>();

    // Driving controls: hidden until the countdown ends. The driving rig adds steering, pedals
    // and the camera button; nitro and the resets are the run's own.
    Object& controls = LayoutKit::group(canvas, "Controls");
    controls.setActive(false);
    gp.Controls = &controls;
    hud.controls = &controls;
    LayoutKit::holdButton(controls, "NitroButton", "NITRO", {1, 0}, {-200, 220}, {150, 90}, &gp, "NosPressed",
                          true, false, {"Space"}, {0.1f, 0.6f, 0.95f, 0.75f});
    gp.ResetBtn = &LayoutKit::button(controls, "ResetButton", "RESET", {0, 0.5f}, {30, 0}, {170, 60}, &gp,
                                     "ResetPlayerOnCoins");
    Button& video = LayoutKit::button(controls, "VideoResetButton", "RESET (VIDEO)", {0, 0.5f}, {30, 0},
                                      {170, 60}, &gp, "ShowRewardedVideoVehicle", {}, kOrange);
    video.object().setActive(false);
    gp.VideoBtn = &video;
    LayoutKit::button(controls, "UprightButton", "UPRIGHT", {0, 0.5f}, {30, 80}, {170, 60}, &gp,
                      "ResetVehicleOnSpot");

    // Always on top of the run: pause and the controls help, below the corner where the mobile
    // banner (320 x 50, top right) would cover them and take their presses.
    const float belowBanner = -(50.0f + 14.0f);
    LayoutKit::button(canvas, "PauseButton", "II", {1, 1}, {-20, belowBanner}, {90, 64}, &gp,
                      "pausebuttonclicked")
        .keys = {"Escape"};
    LayoutKit::button(canvas, "HelpButton", "?", {1, 1}, {-120, belowBanner}, {64, 64}, pause,
                      "ShowPauseDialouge");

    // Speed for cars, buses and the plane, on the left between RESET and the steering, clear of the
    // vehicle, the controls and the trial lines under the clock; the bike shows its own dashboard.
    Image& speedo = LayoutKit::image(controls, "Speedometer", {0, 0.5f}, {30, -110}, {170, 74},
                                     {0.03f, 0.04f, 0.08f, 0.45f}, "banner");
    Text& speed = LayoutKit::text(speedo.object(), "SpeedText", "0", {0.5f, 0.5f}, {0, 9}, {160, 52}, 46);
    LayoutKit::text(speedo.object(), "SpeedUnit", "km/h", {0.5f, 0}, {0, 4}, {160, 24}, 20, kMessage);

    // A hurdle hit: the screen flashes red and a banner says what it cost.
    Image& flash = LayoutKit::fullPanel(canvas, "HitFlash", {0.9f, 0.1f, 0.05f, 0.0f});
    flash.raycastTarget = false;  // the controls beneath still take presses
    flash.object().setActive(false);
    Image& hitBanner = banner(canvas, "HitBanner", "HURDLE HIT!  -1 RESET", kRed);
    hitBanner.anchor = {0.5f, 0.4f};
    auto& fb = controller.addComponent<RunFeedback>();
    fb.speedometer = &speedo.object();
    fb.speedText = &speed;
    fb.hitFlash = &flash;
    fb.hitBanner = &hitBanner;

    // Banners.
    gp.completeImg = &banner(canvas, "CompleteBanner", "LEVEL COMPLETE", kGreen);
    gp.failedImg = &banner(canvas, "FailedBanner", "LEVEL FAILED", kRed);
    gp.CrashedImage = &banner(canvas, "CrashedBanner", "CRASHED!", kOrange);
    fb.crashedImage = gp.CrashedImage;
    fb.crashSound = &sound(controller, "CrashSound", "crash");
    fb.music = gp.MainSound;

    // Stunt failed: go on from the last checkpoint, or give up.
    Object* stunt = nullptr;
    Object& stuntBox = dialog(canvas, "StuntFailedDialog", "STUNT FAILED", kOrangeTitle, stunt);
    dialogMessage(stuntBox, "Go on from the last checkpoint?");
    Button& goOn =
        dialogButton(stuntBox, "ContinueButton", "TRY AGAIN", 130, &vehiclePoints, "HidePlayerBody");
    goOn.onClick.push_back(LayoutKit::bind(&gp, "ResetVehicle"));
    Button& giveUp =
        dialogButton(stuntBox, "GiveUpButton", "GIVE UP", 40, &vehiclePoints, "GameOverCall", kRed);
    giveUp.onClick.push_back(LayoutKit::bind(&vehiclePoints, "HidePlayerBody"));
    hud.stuntDialog = stunt;

    // Time is up: a rewarded video revives the run, or give up.
    Object* timeUp = nullptr;
    Object& timeBox = dialog(canvas, "TimeUpDialog", "TIME IS UP", kOrangeTitle, timeUp);
    dialogMessage(timeBox, "Watch a video to refill the clock.");
    dialogButton(timeBox, "ReviveButton", "REVIVE (VIDEO)", 130, timer, "ReviveClicked", kOrange);
    dialogButton(timeBox, "GiveUpButton", "GIVE UP", 40, timer, "GiveUp", kRed);
    timer->TimeUpDialog = timeUp;

    // Pause.
    Object* pausePanel = nullptr;
    Object& pauseBox = dialog(canvas, "PauseDialog", "PAUSED", glm::vec4(1.0f), pausePanel);
    dialogButton(pauseBox, "ResumeButton", "RESUME", 220, &gp, "ResumeGame").keys = {"Backspace"};
    dialogButton(pauseBox, "RestartButton", "RESTART", 130, &gp, "RestartAfterPause");
    dialogButton(pauseBox, "HomeButton", "HOME", 40, &gp, "GotoHomeAfterPause");
    gp.PauseDialouge = pausePanel;

    // Controls help, the second pause panel.
    Object* help = nullptr;
    Object& helpBox = dialog(canvas, "HelpDialog", "CONTROLS", glm::vec4(1.0f), help, {700, 460});
    LayoutKit::text(helpBox, "Keys",
                    "Steer: Left/Right or A/D   Drive: Up/Down or W/S\n"
                    "Nitro: Space   Camera: C   Flip: Return\n"
                    "Pause: Escape   Resume: Backspace",
                    {0.5f, 0.5f}, {0, 20}, {660, 200}, 28);
    dialogButton(helpBox, "CloseButton", "CLOSE", 30, pause, "HidePauseDialouge");
    pause->Pausedialouge = help;

    // Level complete.
    Object* done = nullptr;
    // Tall enough that the reward line clears the top button.
    Object& doneBox = dialog(canvas, "CompleteDialog", "LEVEL COMPLETE", kGreenTitle, done, {620, 580});
    // "Reward" ends and the amount starts at the middle, so a long amount never runs into the label.
    Text& rewardLabel =
        LayoutKit::text(doneBox, "RewardLabel", "Reward", {0.5f, 1}, {-12, -104}, {240, 50}, 36);
    rewardLabel.pivot = {1.0f, 1.0f};
    rewardLabel.align = Text::Align::Right;
    Text& reward = LayoutKit::text(doneBox, "RewardText", "0", {0.5f, 1}, {12, -104}, {240, 50}, 40,
                                   {1.0f, 0.85f, 0.2f, 1.0f});
    reward.pivot = {0.0f, 1.0f};
    reward.align = Text::Align::Left;
    gp.RewardText = &reward;
    hud.completeBox = &doneBox;
    if (kind == GameplayHud::Kind::Ladder)
        dialogButton(doneBox, "NextButton", "NEXT", 290, complete, "NextClicked", kGreen);
    if (kind == GameplayHud::Kind::MegaRamp)
        dialogButton(doneBox, "NextButton", "NEXT", 290, complete, "NextClickedMegaRamp", kGreen);
    dialogButton(doneBox, "CashVideoButton", "+500 CASH (VIDEO)", 200, &gp, "ShowRewardedForCash", kOrange);
    dialogButton(doneBox, "RestartButton", kind == GameplayHud::Kind::Free ? "DRIVE AGAIN" : "RESTART", 110,
                 &gp, "RestartGame");
    dialogButton(doneBox, "HomeButton", "HOME", 20, &gp, "GoToHome");
    gp.CompleteDialog = done;

    // Failure.
    Object* fail = nullptr;
    Object& failBox = dialog(canvas, "FailDialog", "LEVEL FAILED", kRedTitle, fail);
    dialogMessage(failBox, "Try the level again?");
    dialogButton(failBox, "RestartButton", "RESTART", 130, failed, "RestartClicked");
    dialogButton(failBox, "HomeButton", "HOME", 40, failed, "HomeClicked");
    gp.FailDialog = fail;

    // The objective, when the level gives one: the run waits for OK.
    if (level && !level->objective.empty()) {
        Object* obj = nullptr;
        Object& objBox = dialog(canvas, "ObjectiveDialog", "OBJECTIVE", glm::vec4(1.0f), obj);
        obj->setActive(true);
        LayoutKit::text(objBox, "ObjectiveText", level->objective, {0.5f, 0.5f}, {0, 30}, {560, 160}, 32);
        auto& os = controller.addComponent<ObjectiveScript>();
        os.ObjDialouge = obj;
        os.controls = &controls;
        dialogButton(objBox, "OKButton", "OK", 40, &os, "OKClicked", kGreen);
    }

    // The loading cover goes last, over everything.
    Image& loading = LayoutKit::fullPanel(canvas, "Loading", {0.02f, 0.03f, 0.05f, 1.0f});
    LayoutKit::text(loading.object(), "LoadingText", "Loading...", {0.5f, 0.5f}, {0, 0}, {500, 80}, 52);
    loading.object().setActive(false);
    gp.Loading = &loading.object();

    canvas.addComponent<SpawnedVehicleBindings>();
    (void)rt;
    return hud;
}

}  // namespace

void GameplayHud::buildScene(Runtime& rt, Kind kind) {
    // Levels first: the rewards, the templates, and where the chosen level starts.
    const ModeInfo& mode = modeInfo(kind);
    // Every file is read for the rewards, but only the level played is built, when it starts.
    auto ladderRead = std::make_shared<LevelLoader::Ladder>(
        kind == Kind::Free ? LevelLoader::loadFree(rt)
                           : LevelLoader::loadLadder(rt, mode.name, mode.levels, false));
    LevelLoader::Ladder& ladder = *ladderRead;
    const int chosen = LevelLoader::chosenLevel(rt, static_cast<int>(ladder.templates.size()));
    const LevelData* level = ladder.data.empty() ? nullptr : &ladder.data[chosen - 1];

    // The controller and the screens' scripts; created first, so the time scale and the statics
    // are set before the vehicle spawns.
    Object& controller = rt.createObject("GameController");
    auto& gp = controller.addComponent<GamePlayScript>();
    controller.addComponent<GameCompleteScript>();
    controller.addComponent<GameFailedScript>();
    controller.addComponent<PauseScript>();
    controller.addComponent<TimeBarScript>();
    controller.addComponent<CrashWatcher>();
    auto& trial = controller.addComponent<TimeTrialScript>();
    controller.addComponent<TrialGhost>();
    gp.LevelReward = ladder.rewards;
    gp.ad1 = &sound(controller, "CheckpointSound", "checkpoint");
    gp.ad2 = &sound(controller, "FinishSound", "finish");
    gp.ad3 = &sound(controller, "FailSound", "fail");
    gp.nitroSound = &sound(controller, "NitroSound", "nitro", true);
    AudioSource& music = sound(controller, "MainSound", "drive", true);  // RunFeedback sets its volume
    music.playOnStart = true;
    gp.MainSound = &music;

    Object& spawn = rt.createObject("SpawnPoint");
    Object& start = rt.createObject("StartPoint");
    if (level) {
        spawn.setPosition(level->spawnPosition);
        spawn.setEuler({0, level->spawnHeading, 0});
        start.setPosition(level->startPosition);
        start.setEuler({0, level->startHeading, 0});
    }

    // Vehicle templates, each with the run's trigger watcher and nitro.
    std::vector<Object*> cars = vehicleTemplates(rt);
    Object& canvas = LayoutKit::canvas(rt);
    pointScript* firstPoints = nullptr;
    for (Object* car : cars) {
        auto& ps = car->addComponent<pointScript>();
        auto& nitro = car->addComponent<VehicleNitro>();
        Object& flame = car->addChild("NitroParticles");
        flame.setLocalPosition({0, 0.5f, -2.6f});
        flame.setActive(false);
        NitroFlame::build(flame, 2.0f, 4.5f);
        nitro.NitroParticles = &flame;
        if (!firstPoints) firstPoints = &ps;
    }
    pointScript placeholderPoints;  // only when no vehicle could be built
    buildTrialHud(canvas, trial);
    Hud hud =
        buildHud(rt, canvas, gp, firstPoints ? *firstPoints : placeholderPoints, kind, level, controller);
    if (hud.completeBox)
        trial.resultText =
            &LayoutKit::text(*hud.completeBox, "TrialResult", "", {0.5f, 1}, {0, -162}, {600, 36}, 22);
    for (Object* car : cars) {
        auto* ps = car->getComponent<pointScript>();
        ps->videoBar = hud.timeBar;
        ps->StuntFailedDialouge = hud.stuntDialog;
    }

    Object& spawner = rt.createObject("VehicleManager");
    auto& vm = spawner.addComponent<VehicleManagerScript>();
    for (Object* car : cars) vm.Cars.push_back(car);
    vm.carTrasn = &spawn;

    // The level handler builds the chosen level under "Level"; its own child is a placeholder.
    Object& levelParent = rt.createObject("Level");
    Object& handlerObj = rt.createObject("LevelsHandler");
    Object& placeholder = handlerObj.addChild("PlaceholderGround");
    placeholder.addComponent<MeshRenderer>().mesh = MeshBuilder::box({20, 0.2f, 20});
    auto& handler = handlerObj.addComponent<LevelsHandlerScript>();
    handler.CarsPositions = &start;
    handler.currentLevel = 1;
    for (auto& t : ladder.templates) handler.Levels.push_back(t);
    handler.parent = &levelParent;
    Handle<GamePlayScript> play = &gp;
    handler.levelBuilder = [&rt, ladderRead, play](int index) -> Object* {
        Object* t = LevelLoader::buildLevel(rt, *ladderRead, index);
        // A level that does not build pays nothing, as one whose file did not load.
        if (GamePlayScript* g = play.get(); !t && g && static_cast<size_t>(index) < g->LevelReward.size())
            g->LevelReward[static_cast<size_t>(index)] = 0;
        return t;
    };

    Camera& cam = LayoutKit::camera(rt, "MainCamera",
                                    glm::vec3(0, 6, -12) + (level ? level->spawnPosition : glm::vec3(0)),
                                    level ? level->spawnPosition : glm::vec3(0));
    DrivingRig::add(rt, cam.object(), *hud.controls, canvas);
}

}  // namespace ll
