#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "game/menus/BusSelectionScript.hpp"
#include "game/menus/CameraRotate.hpp"
#include "game/menus/GarageFlow.hpp"
#include "game/menus/GarageModels.hpp"
#include "game/menus/LevelSelectionScript.hpp"
#include "game/menus/PanelSwitch.hpp"
#include "game/menus/VehicleRotationScript.hpp"
#include "game/menus/VehicleStats.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"
#include "game/trial/LevelMedalsScript.hpp"
#include "platform/DailyRewards.hpp"

namespace ll {

namespace {

const glm::vec2 kCentre{0.5f, 0.5f};
const glm::vec4 kShade{0.0f, 0.0f, 0.0f, 0.7f};
const glm::vec4 kBox{0.12f, 0.14f, 0.2f, 1.0f};
const glm::vec4 kGrey{0.35f, 0.37f, 0.42f, 1.0f};
const glm::vec4 kGreen{0.2f, 0.65f, 0.3f, 1.0f};

Object& dialog(Object& ui, const std::string& name, const std::string& message, float height = 300.0f,
               float messageY = 50.0f) {
    Object& d = *LayoutKit::dialog(ui, name, {620, height}, kShade, kBox).object().parent();
    LayoutKit::text(d, "Message", message, kCentre, {0, messageY}, {580, 100}, 32);
    return d;
}

// Level k (from 0) of a grid of five columns: the centre row offsets 90, -10, -110, -210.
glm::vec2 levelCell(int k) {
    return {static_cast<float>((k % 5 - 2) * 150), static_cast<float>(90 - (k / 5) * 100)};
}

// One ladder panel: its buttons pass their own position; a padlock image sits over each.
// Its mode's button gets an underline while the panel shows, so the player sees which ladder this is.
Object& levelPanel(Object& parent, const std::string& name, int count, LevelSelectionScript& sel,
                   const char* op, std::vector<Handle<Button>>& buttons, std::vector<Handle<Image>>& padlocks,
                   float modeButtonX) {
    Object& p = parent.addChild(name);
    p.addComponent<UiElement>().stretch = true;
    p.getComponent<UiElement>()->color = glm::vec4(0.0f);
    LayoutKit::image(p, "ModeMark", kCentre, {modeButtonX, 150}, {260, 6}, {1.0f, 0.8f, 0.25f, 1.0f});
    auto& medals = p.addComponent<LevelMedalsScript>();
    medals.mode = std::string(op) == "SelectLevel" ? "ladder" : "megaramp";
    for (int k = 0; k < count; ++k) {
        Button& b = LayoutKit::button(p, "Level" + std::to_string(k + 1), std::to_string(k + 1), kCentre,
                                      levelCell(k), {120, 80}, &sel, op, k);
        // A locked level says why instead of ignoring the press.
        b.onLockedPress.push_back(LayoutKit::bind(&sel, "LockedLevelPressed", k));
        buttons.emplace_back(&b);
        // In the corner, so the level's number still reads beside it.
        Image& lock = LayoutKit::image(b.object(), "Padlock", {1.0f, 1.0f}, {-4, -4}, {36, 36},
                                       glm::vec4(1.0f), "padlock");
        padlocks.emplace_back(&lock);
        // The level's best medal and time, along the button's foot, clear of the number. Over the
        // button, not in it: a button with a text inside takes that for its label and draws none.
        medals.badges.emplace_back(&LayoutKit::text(p, "BestMedal" + std::to_string(k + 1), "", kCentre,
                                                    levelCell(k) + glm::vec2(0, -30), {116, 20}, 15));
    }
    p.setActive(false);
    return p;
}

void buildGarageWorld(Runtime& rt, BusSelectionScript& garage, CameraRotate& cam, GarageFlow& flow) {
    Object& world = rt.createObject("GarageWorld");
    Object& floor = world.addChild("Floor");
    auto& fr = floor.addComponent<MeshRenderer>();
    fr.mesh = MeshBuilder::cylinder(9.0f, 0.2f, 48, 1);
    fr.color = {0.22f, 0.24f, 0.3f, 1.0f};
    floor.setLocalPosition({0, -0.1f, 0});
    Object& table = world.addChild("Turntable");
    auto& tr = table.addChild("Plate").addComponent<MeshRenderer>();
    tr.mesh = MeshBuilder::cylinder(5.5f, 0.1f, 48, 1);
    tr.color = {0.55f, 0.58f, 0.65f, 1.0f};
    tr.object().setLocalPosition({0, 0.05f, 0});
    auto& turn = world.addComponent<VehicleRotationScript>();
    turn.target = &table;
    turn.speed = 30;
    garage.turntable = &table;
    garage.carpos = &table.addChild("CarPos");
    Object& aim = world.addChild("CameraTarget");
    aim.setLocalPosition({0, 1.0f, 0});
    cam.targetObject = &aim;
    flow.garageWorld = &world;

    const auto vehicles = GarageModels::load(rt);
    garage.Planes = &GarageModels::buildHolder(rt, vehicles, "Planes");
    garage.busPrices.clear();
    for (size_t k = 1; k < vehicles.size() && k < BusSelectionScript::kVehicleCount; ++k)
        garage.busPrices.push_back(vehicles[k].price);
    garage.vehicleNames.clear();
    garage.vehicleStats.clear();
    for (const auto& v : vehicles) {
        garage.vehicleNames.push_back(v.name);
        garage.vehicleStats.push_back(VehicleStats::of(v));
    }
    if (Object* prizeCtl = garage.object().findChild("DailyRewards")) {
        auto* daily = prizeCtl->getComponent<DailyRewards>();
        daily->prizes.clear();
        for (int day = 1; day <= 7; ++day)
            daily->prizes.push_back(BusSelectionScript::describePrize(day, garage.vehicleNames));
    }
}

BusSelectionScript& buildGarageScreen(Object& ui, CameraRotate& cam, GarageFlow& flow) {
    Object& root = ui.addChild("Garage");
    auto& rootEl = root.addComponent<UiElement>();
    rootEl.stretch = true;
    rootEl.color = glm::vec4(0.0f);
    // The garage component lives on its screen: hidden with it, it stops listening for prizes.
    BusSelectionScript& g = root.addComponent<BusSelectionScript>();
    flow.garage = &root;

    // Drags anywhere that no control covers swing the camera.
    Object& dragObj = root.addChild("DragArea");
    auto& drag = dragObj.addComponent<DragArea>();
    drag.stretch = true;
    drag.color = glm::vec4(0.0f);
    drag.onBeginDrag.push_back(LayoutKit::bind(&cam, "OnBeginDrag"));
    drag.onEndDrag.push_back(LayoutKit::bind(&cam, "OnEndrag"));

    g.left = &LayoutKit::button(root, "Left", "<", {0, 0.5f}, {40, 0}, {90, 90}, &g, "LeftClicked");
    g.right = &LayoutKit::button(root, "Right", ">", {1, 0.5f}, {-40, 0}, {90, 90}, &g, "RightClicked");
    g.cashText =
        &LayoutKit::text(root, "Cash", "", {1, 1}, {-40, -20}, {240, 50}, 36, {1.0f, 0.85f, 0.3f, 1.0f});
    g.VideoButton = &LayoutKit::button(root, "VideoCash", "+500 VIDEO", {1, 1}, {-40, -90}, {240, 50}, &g,
                                       "VideoButtonClicked", {}, {0.75f, 0.45f, 0.1f, 1.0f});
    LayoutKit::button(root, "Back", "BACK", {0, 1}, {30, -30}, {160, 60}, &g, "BackButtonClicked", {}, kGrey)
        .keys = {"Escape"};
    g.NameText = &LayoutKit::text(root, "VehicleName", "", {0.5f, 1}, {0, -30}, {700, 70}, 52);
    g.BusPriceText = &LayoutKit::text(root, "Price", "", {0.5f, 0}, {0, 120}, {300, 50}, 40);
    g.BuyButton = &LayoutKit::button(root, "Buy", "BUY", {0.5f, 0}, {0, 40}, {260, 70}, &g,
                                     "BuyButtonClicked", {}, {0.85f, 0.55f, 0.1f, 1.0f});
    g.BuyButton->object().setActive(false);
    Button& select = LayoutKit::button(root, "Select", "SELECT", {0.5f, 0}, {0, 40}, {260, 70}, &g,
                                       "SelectButtonClicked", {}, kGreen);
    select.onClick.push_back(LayoutKit::bind(&flow, "VehicleChosen"));
    g.SelectButton = &select;

    // The padlock carries the vehicle-video button, so the two show and hide together. Both sit
    // in the top bar under the name, where no vehicle reaches in either view.
    Image& padlock =
        LayoutKit::image(root, "Locked", {0.5f, 1}, {-150, -100}, {56, 56}, glm::vec4(1.0f), "padlock");
    LayoutKit::button(padlock.object(), "VideoUnlock", "UNLOCK WITH VIDEO", {1, 0.5f}, {280, 0}, {270, 50},
                      &g, "ShowRewardedVideoVehicle", {}, {0.75f, 0.45f, 0.1f, 1.0f});
    padlock.object().setActive(false);
    g.Locked = &padlock;
    g.vidText = &LayoutKit::text(root, "Videos", "", {0.5f, 1}, {215, -100}, {80, 40}, 26);
    // Over the price, clear of the vehicle's wheels.
    Text& prizeNotice = LayoutKit::text(root, "PrizeNotice", "", {0.5f, 0}, {0, 175}, {1000, 50}, 32,
                                        {1.0f, 0.85f, 0.3f, 1.0f});
    prizeNotice.object().setActive(false);
    g.PrizeNotice = &prizeNotice;

    LayoutKit::button(root, "VehicleView", "VEHICLE VIEW", {0, 0}, {30, 40}, {210, 60}, &cam, "VehicleView",
                      {}, kGrey);
    LayoutKit::button(root, "FullView", "FULL VIEW", {0, 0}, {30, 120}, {210, 60}, &cam, "ShowFullBike", {},
                      kGrey);

    const glm::vec4 track{0.2f, 0.2f, 0.24f, 1.0f};
    // A dark card under the stats: white labels on the pale turntable were hard to read.
    LayoutKit::image(root, "StatsBacking", {1, 0}, {-24, 14}, {340, 170}, {0.05f, 0.06f, 0.1f, 0.55f},
                     "banner");
    // Filled from each vehicle's figures as it is shown.
    const char* stats[3] = {"Handling", "Accel", "Speed"};
    Handle<Image>* bars[3] = {&g.steerbar, &g.brakeBar, &g.speedBar};
    for (int i = 0; i < 3; ++i) {
        glm::vec2 at{-40, 40.0f + 40.0f * static_cast<float>(2 - i)};
        LayoutKit::text(root, std::string(stats[i]) + "Label", stats[i], {1, 0}, at + glm::vec2(-210, 0),
                        {100, 30}, 22);
        LayoutKit::image(root, std::string(stats[i]) + "Track", {1, 0}, at, {200, 20}, track);
        Image& fill = LayoutKit::image(root, std::string(stats[i]) + "Bar", {1, 0}, at, {200, 20},
                                       {0.3f, 0.7f, 0.95f, 1.0f});
        fill.fillAmount = 0.0f;
        *bars[i] = &fill;
    }

    // Daily prize: shown at start when today's prize waits; a button opens it again. The
    // button comes before the dialogs so their shade covers it and takes its presses.
    Object& prizeCtl = root.addChild("DailyRewards");
    auto& daily = prizeCtl.addComponent<DailyRewards>();
    auto& prizeSwitch = prizeCtl.addComponent<PanelSwitch>();
    LayoutKit::button(root, "DailyPrize", "DAILY PRIZE", {0, 1}, {30, -110}, {200, 60}, &daily, "OpenPanel",
                      {}, {0.75f, 0.45f, 0.1f, 1.0f});

    Object& buy = dialog(root, "BuyDialog", "Buy this vehicle?");
    LayoutKit::button(buy, "Yes", "YES", kCentre, {-130, -60}, {220, 70}, &g, "YesButtonClickedBuyDialog", {},
                      kGreen);
    LayoutKit::button(buy, "No", "NO", kCentre, {130, -60}, {220, 70}, &g, "NoButtonClickedBuyDialog", {},
                      kGrey);
    g.BuyDialog = &buy;
    Object& poor = dialog(root, "NotEnoughCashDialog", "Not enough cash.");
    LayoutKit::button(poor, "Ok", "OK", kCentre, {0, -60}, {220, 70}, &g, "OkButtonNotEnoughCash");
    g.NotEnoughCashDialog = &poor;

    // Tall enough to hold its close button.
    Object& prize = dialog(root, "DailyPrizePanel", "Daily prize", 400, 120);
    daily.dayText = &LayoutKit::text(prize, "Day", "", kCentre, {0, 45}, {500, 50}, 36);
    daily.prizeText =
        &LayoutKit::text(prize, "Prize", "", kCentre, {0, 0}, {580, 40}, 28, {1.0f, 0.85f, 0.3f, 1.0f});
    daily.claimButton =
        &LayoutKit::button(prize, "Claim", "CLAIM", kCentre, {0, -60}, {220, 70}, &daily, "Claim", {}, kGreen)
             .object();
    LayoutKit::button(prize, "Close", "CLOSE", kCentre, {0, -150}, {220, 60}, &prizeSwitch, "Hide", {},
                      kGrey);
    daily.panel = &prize;
    prizeSwitch.panel = &prize;

    Object& held = root.addChild("Btn");
    held.setActive(false);
    g.Btn = &held;
    return g;
}

void buildModeSelection(Object& ui, LevelSelectionScript& sel, GarageFlow& flow) {
    Object& root = LayoutKit::fullPanel(ui, "ModeSelection", {0.06f, 0.08f, 0.14f, 1.0f}).object();
    flow.modeSelection = &root;
    // In the top bar between back and garage, clear of the mode buttons.
    LayoutKit::text(root, "Heading", "CHOOSE A MODE", {0.5f, 1}, {0, -25}, {700, 70}, 48);
    LayoutKit::button(root, "FreeMode", "FREE DRIVE", kCentre, {-320, 200}, {260, 80}, &sel,
                      "EndlessClicked");
    LayoutKit::button(root, "Levels", "LEVELS", kCentre, {0, 200}, {260, 80}, &sel, "CareerClicked");
    LayoutKit::button(root, "MegaRamp", "MEGA RAMP", kCentre, {320, 200}, {260, 80}, &sel, "MegaRampClicked");
    LayoutKit::button(root, "Back", "BACK", {0, 1}, {30, -30}, {160, 60}, &sel, "BackClicked", {}, kGrey)
        .keys = {"Escape"};
    LayoutKit::button(root, "Garage", "GARAGE", {1, 1}, {-30, -30}, {160, 60}, &flow, "ShowGarage", {},
                      kGrey);
    sel.CareerLevelsPanel = &levelPanel(root, "CareerLevelsPanel", LevelSelectionScript::kLevels, sel,
                                        "SelectLevel", sel.locks, sel.locks_Img, 0);
    sel.MegaRampPanel = &levelPanel(root, "MegaRampPanel", LevelSelectionScript::kMegaLevels, sel,
                                    "SelectLevelMegaRamp", sel.locksMegaRamp, sel.locks_ImgMegaRamp, 320);
    // Below the level grid, over either ladder.
    Text& notice = LayoutKit::text(root, "LockedNotice", "", {0.5f, 0}, {0, 55}, {1000, 50}, 32,
                                   {1.0f, 0.8f, 0.25f, 1.0f});
    notice.object().setActive(false);
    sel.LockedNotice = &notice;
    root.setActive(false);
}

}  // namespace

// "LevelSelection" opens on the garage; selecting a vehicle moves on to the mode selection.
void buildLevelSelectionScene(Runtime& rt) {
    const glm::vec3 aim{0, 1.0f, 0};
    Camera& camera = LayoutKit::camera(rt, "GarageCamera", {0, 3.0f, -8.5f}, aim);
    auto& cam = camera.object().addComponent<CameraRotate>();
    // Never below the turntable: looking up from under it showed the floor's underside.
    cam.yMinLimit = 5;
    auto& sel = rt.createObject("LevelSelection").addComponent<LevelSelectionScript>();
    auto& flow = rt.createObject("Screens").addComponent<GarageFlow>();

    Object& ui = LayoutKit::canvas(rt);
    BusSelectionScript& garage = buildGarageScreen(ui, cam, flow);
    buildGarageWorld(rt, garage, cam, flow);
    // The camera starts on the first vehicle from the distance the vehicle view gives it, and the
    // orbit starts from that pose: the first drag turns from there instead of jumping to yaw 0,
    // pitch 0 at the default distance.
    if (!garage.vehicleStats.empty()) cam.viewRadius = garage.vehicleStats[0].radius;
    const glm::vec3 back = glm::normalize(camera.object().position() - aim);
    cam.averageDistance = CameraRotate::vehicleViewDistance(cam.viewRadius);
    camera.object().setPosition(aim + back * cam.averageDistance);
    cam.xDeg = glm::degrees(std::atan2(-back.x, -back.z));
    cam.yDeg = glm::degrees(std::asin(back.y));
    buildModeSelection(ui, sel, flow);
    // The cover goes last so it lies over both screens.
    Object& loading = LayoutKit::fullPanel(ui, "Loading", {0.03f, 0.04f, 0.07f, 1.0f}).object();
    LayoutKit::text(loading, "Text", "LOADING...", kCentre, {0, 0}, {600, 80}, 48);
    loading.setActive(false);
    sel.Loading = &loading;
    garage.Loading = &loading;
}

}  // namespace ll
