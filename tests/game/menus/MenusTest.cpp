// Menu pieces that want frame-exact or value-exact checks: the garage camera and turntable, the
// garage's texts and buying guard, the settings volume on the surviving player, quality levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "game/core/musicScript.hpp"
#include "game/menus/BusSelectionScript.hpp"
#include "game/menus/CameraRotate.hpp"
#include "game/menus/GarageModels.hpp"
#include "game/menus/KeyBindings.hpp"
#include "game/menus/MainMenuScript.hpp"
#include "game/menus/SettingScript.hpp"
#include "game/menus/VehicleRotationScript.hpp"
#include "game/menus/VehicleStats.hpp"
#include "game/scenes/Scenes.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleCatalog.hpp"
#include "physics/Collider.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;
// With a fixed step, 60 frames make one second of game time, so the frame counts in these tests
// can be read as durations.
constexpr float kDt = 1.0f / 60.0f;

void frames(Runtime& rt, int n) {
    for (int i = 0; i < n; ++i) rt.frame(kDt);
}

// Wipes the store's directory before opening it, so nothing saved by an earlier run is read back.
// The ASSERT leaves only this helper, not the test that calls it. A test that starts twice on the
// same data must not use this for its second start, as it would erase what the first one saved.
void openStore(Runtime& rt, const std::string& name) {
    const fs::path dir = fs::path(LOOPLINE_TEST_TMP) / name;
    fs::remove_all(dir);
    ASSERT_EQ(rt.prefs().open(dir, rt.log()), PreferenceStore::OpenResult::Ok);
}

// ---------------------------------------------------------------- garage camera

TEST(CameraRotateTest, ClampAngleTable) {
    // An angle beyond a full turn is brought back by one turn and then held to the limits: 370
    // becomes 10, while -725 becomes -365 and stops at -360. Exactly 360 is not beyond the turn
    // and stays as it is.
    const struct {
        float angle, min, max, want;
    } cases[] = {{370, -360, 360, 10}, {-370, -360, 360, -10}, {90, -80, 80, 80},      {-95, -80, 80, -80},
                 {45, -80, 80, 45},    {360, -360, 360, 360},  {-725, -360, 360, -360}};
    for (auto& c : cases) EXPECT_FLOAT_EQ(CameraRotate::ClampAngle(c.angle, c.min, c.max), c.want) << c.angle;
}

class CameraRotateFixture : public ::testing::Test {
  protected:
    // The target is set before the first frame, since a camera without one makes its own. The
    // pointer is placed before that frame too, so the first drag is measured from (640, 360). The
    // start pose is read after the frame, so tests compare with the pose the camera has once it is
    // running.
    void SetUp() override {
        Object& aim = rt.createObject("Aim");
        aim.setPosition({0, 1, 0});
        Object& camObj = rt.createObject("Cam");
        camObj.setPosition({0, 3, -8});
        camObj.setEuler({10, 0, 0});
        cam = &camObj.addComponent<CameraRotate>();
        cam->targetObject = &aim;
        rt.input().pointerMove(pointer);
        frames(rt, 1);
        startPos = camObj.position();
        startRot = camObj.rotation();
    }
    // One frame with the pointer moved by (dx, dy) pixels.
    void drag(float dx, float dy) {
        // pointerMove takes a position, not a step, so the offsets add up here and the pointer
        // stays where the last drag put it. A positive dy counts as upward and lowers the pitch.
        pointer += glm::vec2(dx, dy);
        rt.input().pointerMove(pointer);
        rt.frame(kDt);
    }
    Runtime rt;
    CameraRotate* cam = nullptr;
    glm::vec2 pointer{640, 360};
    glm::vec3 startPos{0.0f};
    glm::quat startRot{1, 0, 0, 0};
};

TEST_F(CameraRotateFixture, KeepsTheLayoutPoseUntilTheFirstDragAndStaysWhereTheLastLeftIt) {
    drag(40, 10);  // no drag begun: the pointer alone moves nothing
    frames(rt, 5);
    EXPECT_LT(glm::length(cam->object().position() - startPos), 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared: close to 1 means the same orientation, whichever sign came out.
    EXPECT_GT(std::fabs(glm::dot(cam->object().rotation(), startRot)), 1.0f - 1e-6f);

    cam->OnBeginDrag();
    for (int i = 0; i < 5; ++i) drag(20, 0);
    cam->OnEndrag();
    const glm::vec3 pos = cam->object().position();
    const glm::quat rot = cam->object().rotation();
    // Half a second without a drag shows that no smoothing left over from the drag carries the
    // camera on after OnEndrag.
    frames(rt, 30);
    EXPECT_LT(glm::length(cam->object().position() - pos), 1e-5f);
    EXPECT_GT(std::fabs(glm::dot(cam->object().rotation(), rot)), 1.0f - 1e-6f);
}

TEST_F(CameraRotateFixture, SidewaysDragTurnsYawOnlyAndPitchStaysWithinItsLimits) {
    cam->OnBeginDrag();
    drag(0, 0);   // the frame that takes up the begin
    drag(20, 0);  // one unit of "Mouse X": 200 x 0.02 = 4 degrees
    EXPECT_NEAR(cam->xDeg, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cam->yDeg, 0.0f);
    for (int i = 0; i < 40; ++i) drag(0, 400);  // far upward: the pitch goes down to its limit
    EXPECT_FLOAT_EQ(cam->yDeg, -80.0f);
    // Twice as many frames as before, because the pitch now has to cross the whole range from -80
    // to 80 instead of half of it.
    for (int i = 0; i < 80; ++i) drag(0, -400);
    EXPECT_FLOAT_EQ(cam->yDeg, 80.0f);
    EXPECT_NEAR(cam->xDeg, 4.0f, 1e-4f);
    cam->xDeg = 366.0f;  // beyond a turn after a frame: brought back by one turn
    // The same 20 pixels add 4 degrees: 366 + 4 = 370, and one turn less is 10. The tolerance is
    // wider because the sum is made at a larger magnitude.
    drag(20, 0);
    EXPECT_NEAR(cam->xDeg, 10.0f, 1e-3f);
}

TEST_F(CameraRotateFixture, VehicleViewTakes20FramesAndLooksAtTheVehicleFromItsDistance) {
    cam->targetOffset = {1, -2, 3};  // an offset left over is taken back to none
    cam->VehicleView();
    // One frame short of the end the yaw and the distance must still be on their way. The next
    // frame has to land on the exact values, so a move that is one frame too fast or too slow
    // fails.
    frames(rt, 19);
    EXPECT_LT(cam->xDeg, 215.0f);
    EXPECT_GT(cam->desiredDistance, 5.0f);
    frames(rt, 1);
    EXPECT_FLOAT_EQ(cam->xDeg, 215.0f);
    EXPECT_FLOAT_EQ(cam->yDeg, 12.0f);
    EXPECT_EQ(cam->targetOffset, glm::vec3(0.0f));
    cam->OnBeginDrag();
    // Frames with no pointer movement leave the angles alone and only give the current distance
    // time to close in on the desired one.
    for (int i = 0; i < 200; ++i) drag(0, 0);
    // The fixture's radius of 2.5 m: 3 + 1.9 x 2.5.
    EXPECT_FLOAT_EQ(cam->desiredDistance, 7.75f);
    EXPECT_NEAR(cam->currentDistance, 7.75f, 1e-3f);
}

// Both views aim at the vehicle (the aim point in the middle of the screen) from above the floor.
TEST_F(CameraRotateFixture, ViewButtonsMoveTheCameraWithoutADrag) {
    const glm::vec3 aim(0, 1, 0);
    const struct {
        const char* view;
        float pitch, yaw, distance;
    } cases[] = {{"ShowFullBike", 28.0f, 215.0f, 10.25f}, {"VehicleView", 12.0f, 215.0f, 7.75f}};
    // The cases share one camera, so the second view starts from where the first ended and the
    // switch between the two views is checked as well.
    for (const auto& c : cases) {
        if (std::string(c.view) == "ShowFullBike")
            cam->ShowFullBike();
        else
            cam->VehicleView();
        frames(rt, 120);
        const glm::quat want = CameraRotate::orbitRotation(c.pitch, c.yaw);
        EXPECT_GT(std::fabs(glm::dot(cam->object().rotation(), want)), 1.0f - 1e-5f) << c.view;
        // The camera looks along its own +z, so its place is the aim point moved back along that
        // direction by the distance. For the full view that is 10.25 m, which is 4 + 2.5 x the
        // fixture's radius of 2.5.
        const glm::vec3 expected = aim - want * glm::vec3(0, 0, 1) * c.distance;
        EXPECT_LT(glm::length(cam->object().position() - expected), 0.05f) << c.view;
        EXPECT_GT(cam->object().position().y, 1.0f) << c.view;
        const glm::vec3 ahead = cam->object().rotation() * glm::vec3(0, 0, 1);
        // A dot product of 0.9999 allows the aim point to be about 0.8 degrees off the middle of
        // the screen.
        EXPECT_GT(glm::dot(glm::normalize(aim - cam->object().position()), ahead), 0.9999f) << c.view;
    }
}

// A new vehicle on show keeps the view's angles and takes the distance its size needs, also when
// it comes while a view is on its way; the distance never passes the camera's limits.
TEST_F(CameraRotateFixture, EachVehicleIsFramedFromItsOwnDistance) {
    // The close view keeps 3 + 1.9 x radius and the full view 4 + 2.5 x radius. A radius of 5.65
    // gives 13.735 and 18.125. A radius of 9 would give 26.5 in the full view and is held at the
    // limit of 20.
    const struct {
        bool full;
        float radius, want;
    } cases[] = {{false, 1.0f, 4.9f},
                 {false, 5.65f, 13.735f},
                 {true, 1.0f, 6.5f},
                 {true, 5.65f, 18.125f},
                 {true, 9.0f, 20.0f}};
    for (const auto& c : cases) {
        if (c.full)
            cam->ShowFullBike();
        else
            cam->VehicleView();
        // Five of the 20 frames a view takes, so the new radius arrives while the angles are still
        // moving.
        frames(rt, 5);
        cam->frameVehicle(c.radius);  // mid-way through the view
        frames(rt, 200);
        EXPECT_NEAR(cam->desiredDistance, c.want, 1e-3f) << c.radius;
        EXPECT_NEAR(cam->currentDistance, c.want, 1e-2f) << c.radius;
        EXPECT_FLOAT_EQ(cam->yDeg, c.full ? 28.0f : 12.0f) << c.radius;
    }
    cam->frameVehicle(2.0f);  // no view on its way: taken up at once
    frames(rt, 200);
    EXPECT_NEAR(cam->desiredDistance, 9.0f, 1e-3f) << "the full view stays the full view";
    cam->VehicleView();
    frames(rt, 200);
    // The radius of 2 given to frameVehicle is remembered when the view changes: 3 + 1.9 x 2 =
    // 6.8.
    EXPECT_NEAR(cam->currentDistance, 6.8f, 1e-2f);
}

TEST(CameraRotateNoTarget, OrbitsAPointInFrontInsteadOfBackingAway) {
    Runtime rt;
    Object& camObj = rt.createObject("Cam");
    camObj.setPosition({0, 2, -5});
    auto& cam = camObj.addComponent<CameraRotate>();
    frames(rt, 1);
    ASSERT_TRUE(cam.targetObject);
    // A copy of the pivot taken before the drag. If the pivot moved along with the camera, the
    // distance measured to this fixed point at the end would no longer match.
    const glm::vec3 pivot = cam.targetObject->position();
    EXPECT_LT(glm::length(pivot - glm::vec3(0, 2, 0)), 1e-4f);
    cam.OnBeginDrag();
    glm::vec2 p(640, 360);
    for (int i = 0; i < 120; ++i) {
        p.x += 5;
        rt.input().pointerMove(p);
        rt.frame(kDt);
    }
    EXPECT_NEAR(glm::length(camObj.position() - pivot), cam.averageDistance, 1e-3f);
}

TEST(VehicleRotationScriptTest, TurnsThirtyDegreesPerSecondOfGameTime) {
    Runtime rt;
    Object& table = rt.createObject("Table");
    auto& turn = rt.createObject("Turn").addComponent<VehicleRotationScript>();
    turn.target = &table;
    turn.speed = 30;
    // One frame passes before the start angle is read, so whatever the first frame turns is not
    // counted in the measured second.
    frames(rt, 1);
    const float start = table.localEuler().y;
    frames(rt, 60);
    EXPECT_NEAR(table.localEuler().y - start, 30.0f, 0.01f);
    // At half time scale 60 frames are half a second of game time, so the table gains 15 degrees
    // and stands 45 from the start.
    rt.setTimeScale(0.5f);
    frames(rt, 60);
    EXPECT_NEAR(table.localEuler().y - start, 45.0f, 0.01f);
}

// ---------------------------------------------------------------- garage

// A garage with only the parts these checks read, and prices 100 x N.
class GarageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory carries the name of the running test, so garage tests do not share a
        // wallet or bought vehicles even when they run side by side.
        openStore(rt, "menus-garage-" +
                          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        rt.prefs().setFloat("Cash", 300.0f);
        Object& holder = rt.createTemplate("Planes");
        for (int k = 0; k < 16; ++k) holder.addChild("Vehicle" + std::to_string(k));
        Object& ui = rt.createObject("Garage");
        ui.setActive(false);  // created when shown, with its parts in place
        g = &ui.addComponent<BusSelectionScript>();
        g->Planes = &holder;
        // There are 16 vehicles but 15 prices: vehicle 0 has none, and vehicle n reads entry n -
        // 1. Vehicle 3 therefore costs 300.
        for (int n = 1; n <= 15; ++n) g->busPrices.push_back(100 * n);
        g->cashText = &ui.addChild("Cash").addComponent<Text>();
        g->BusPriceText = &ui.addChild("Price").addComponent<Text>();
        g->Locked = &ui.addChild("Locked").addComponent<Image>();
        g->BuyButton = &ui.addChild("Buy").addComponent<Button>();
        g->SelectButton = &ui.addChild("Select").addComponent<Button>();
        g->BuyDialog = &ui.addChild("BuyDialog");
        g->NotEnoughCashDialog = &ui.addChild("NotEnough");
        // Both dialogs are closed before the garage is shown, so a dialog found open later was
        // opened by the click under test.
        g->BuyDialog->setActive(false);
        g->NotEnoughCashDialog->setActive(false);
        ui.setActive(true);
        frames(rt, 1);
    }
    // The default of -1 tells a missing entry apart from a wallet that has been spent down to 0.
    float cash() { return rt.prefs().getFloat("Cash", -1.0f); }
    Runtime rt;
    BusSelectionScript* g = nullptr;
};

TEST_F(GarageFixture, PricesReadWithDollarAndExactCashBuys) {
    // The label has a leading space when it is first filled in. After a change of cash it is
    // written without one, as the \"0\" below shows.
    EXPECT_EQ(g->cashText->text, " 300");
    // Three steps from vehicle 0 lead to vehicle 3, whose price equals the cash in hand. This is
    // the boundary case: a check for strictly more cash than the price would refuse it.
    g->RightClicked();
    g->RightClicked();
    g->RightClicked();
    EXPECT_EQ(g->BusPriceText->text, "300$");
    g->BuyButtonClicked();
    ASSERT_TRUE(g->BuyDialog->activeSelf());
    g->YesButtonClickedBuyDialog();
    EXPECT_EQ(cash(), 0.0f);
    EXPECT_EQ(rt.prefs().getInt("Bus3Status", 0), 1);
    EXPECT_EQ(g->cashText->text, "0");
    EXPECT_EQ(g->BusPriceText->text, "");
    EXPECT_TRUE(g->SelectButton->object().activeSelf());
    EXPECT_FALSE(g->Locked->object().activeSelf());
}

TEST_F(GarageFixture, AnOpenBuyDialogNeverBuysAnotherVehicleOnCredit) {
    // Vehicle 2 costs 200 and is affordable, which opens the dialog. Vehicle 9 costs 900, so a Yes
    // that simply charged the current selection would take the cash below zero. The answer must
    // buy neither vehicle and still close the dialog.
    g->SelectBike(2);
    g->BuyButtonClicked();
    ASSERT_TRUE(g->BuyDialog->activeSelf());
    g->SelectBike(9);  // the arrows stay usable under the dialog
    g->YesButtonClickedBuyDialog();
    EXPECT_EQ(cash(), 300.0f);
    EXPECT_EQ(rt.prefs().getInt("Bus9Status", 0), 0);
    EXPECT_EQ(rt.prefs().getInt("Bus2Status", 0), 0);
    EXPECT_TRUE(g->Locked->object().activeSelf());
    EXPECT_FALSE(g->BuyDialog->activeSelf());
}

TEST_F(GarageFixture, CashLabelTable) {
    // The rows build on each other and on the starting 300, so their order matters: 1500, then
    // 1500.5, then 0, then 2000000. A fraction appears only when there is one, and a large sum is
    // not written with an exponent.
    const struct {
        float add;
        const char* text;
    } cases[] = {{1200.0f, "1500"}, {0.5f, "1500.5"}, {-1500.5f, "0"}, {2000000.0f, "2000000"}};
    for (auto& c : cases) {
        g->AddCash(c.add);
        EXPECT_EQ(g->cashText->text, c.text) << c.add;
    }
}

TEST_F(GarageFixture, OutOfRangeJumpsAndNoPriceChangeNothing) {
    // Sixteen is the first index past the last vehicle, 15. A jump outside the range is ignored
    // and not clamped, so the selection stays at 0.
    g->SelectBike(16);
    g->SelectBike(-1);
    g->BikeClick(40);
    EXPECT_EQ(g->currentCar, 0);
    // Three prices cover vehicles 1 to 3. Vehicle 7 then has no price, and that must read as not
    // for sale: the label is empty and Buy opens the refusal dialog, not a purchase for nothing.
    g->busPrices.resize(3);
    g->SelectBike(7);
    EXPECT_EQ(g->BusPriceText->text, "");
    g->BuyButtonClicked();
    EXPECT_TRUE(g->NotEnoughCashDialog->activeSelf());
    EXPECT_FALSE(g->BuyDialog->activeSelf());
}

TEST_F(GarageFixture, InstanceReadsEmptyOnceTheGarageIsGone) {
    ASSERT_EQ(BusSelectionScript::instance.get(), g);
    // The static instance outlives the garage object, so it has to read empty after the
    // destruction. A plain pointer would go on pointing at freed memory.
    rt.destroy(g->object());
    frames(rt, 1);
    EXPECT_FALSE(BusSelectionScript::instance);
}

// ---------------------------------------------------------------- settings and quality

TEST(QualityLevelTest, BarFillToLevelTable) {
    // The bar has five steps of 0.2 and the level is the nearest step, held between 0 and 5.
    // Stepping in floats leaves values such as 0.39999998, and five times that is just under 2, so
    // cutting off the fraction would give 1 instead of 2.
    const struct {
        float fill;
        int level;
    } cases[] = {{0.0f, 0}, {0.2f, 1}, {0.39999998f, 2}, {0.6f, 3},          {0.8000001f, 4},
                 {1.0f, 5}, {5.0f, 5}, {-0.2f, 0},       {2.9802322e-08f, 0}};
    for (auto& c : cases) EXPECT_EQ(MainMenuScript::qualityLevelForFill(c.fill), c.level) << c.fill;
}

TEST(MenuSceneTest, SettingsDriveTheSurvivingPlayerAndTheEngineQuality) {
    Runtime rt;
    openStore(rt, "menus-settings");
    registerScenes(rt.scenes());
    rt.loadScene("MainMenu");
    rt.flushSceneLoad();
    frames(rt, 2);
    ASSERT_TRUE(musicScript::instance);
    AudioSource* survivor = musicScript::instance->object().getComponent<AudioSource>();
    ASSERT_NE(survivor, nullptr);
    EXPECT_FLOAT_EQ(survivor->volume, 1.0f);
    EXPECT_EQ(rt.device().qualityLevel(), 0) << "the empty bar stored at first start is what is drawn";

    // Come back: the menu's own copy of the player removes itself; the survivor keeps playing.
    rt.loadScene("LevelSelection");
    frames(rt, 2);
    rt.loadScene("MainMenu");
    frames(rt, 2);
    // The object's address is compared, since a second player with the same clip and volume would
    // look the same by its values.
    ASSERT_EQ(&musicScript::instance->object().getComponent<AudioSource>()->object(), &survivor->object());

    Object* settings = rt.findObject("Canvas")->findChild("Settings");
    ASSERT_NE(settings, nullptr);
    // The settings panel is found through its parent and then switched on. The frame after that
    // lets its script start before its buttons are called.
    settings->setActive(true);
    frames(rt, 1);
    auto* s = settings->getComponent<SettingScript>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ad.get(), survivor);
    // Two steps of 0.2 down from full volume leave 0.6. The survivor kept from before the scene
    // changes must show it, which proves that the panel drives the player that is heard.
    s->MusicDecrease();
    s->MusicDecrease();
    frames(rt, 1);
    EXPECT_NEAR(survivor->volume, 0.6f, 1e-6f);
    s->QualityIncrease();
    s->QualityIncrease();
    EXPECT_EQ(rt.device().qualityLevel(), 2);
    EXPECT_NEAR(rt.prefs().getFloat("Quality", -1), 0.4f, 1e-6f);
}

// The bar and the picture agree: on a fresh install, after a change, and at the next start.
TEST(MenuSceneTest, TheQualityBarIsWhatIsDrawnFromTheFirstStartOn) {
    const char* name = "menus-quality-starts";
    // The directory is wiped once here and not through openStore, because both starts below must
    // find the same store.
    fs::remove_all(fs::path(LOOPLINE_TEST_TMP) / name);
    auto start = [&](Runtime& rt) {
        ASSERT_EQ(rt.prefs().open(fs::path(LOOPLINE_TEST_TMP) / name, rt.log()),
                  PreferenceStore::OpenResult::Ok);
        registerScenes(rt.scenes());
        rt.loadScene("MainMenu");
        rt.flushSceneLoad();
        frames(rt, 2);
    };
    // A lambda that returns a value cannot use ASSERT, so the script is handed back as found and a
    // missing one comes back as null.
    auto openSettings = [](Runtime& rt) {
        Object* settings = rt.findObject("Canvas")->findChild("Settings");
        settings->setActive(true);
        frames(rt, 1);
        return settings->getComponent<SettingScript>();
    };
    {
        Runtime rt;
        start(rt);
        SettingScript* s = openSettings(rt);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(rt.device().qualityLevel(), MainMenuScript::qualityLevelForFill(s->QualtiyBar->fillAmount));
        EXPECT_EQ(rt.device().qualityLevel(), s->qualityno);
        for (int i = 0; i < 3; ++i) s->QualityIncrease();
        EXPECT_EQ(rt.device().qualityLevel(), 3);
        // The store is closed before the second runtime opens the same directory, so the next
        // start reads what this one has finished saving.
        rt.prefs().close();
    }
    {
        Runtime rt;
        ASSERT_NE(rt.device().qualityLevel(), 0)
            << "the engine's own level must differ for this to show anything";
        // The level is moved to 5 first, so the 3 expected after the start can only have come from
        // the stored bar.
        rt.device().setQualityLevel(5);
        start(rt);
        EXPECT_EQ(rt.device().qualityLevel(), 3) << "the stored bar is applied at the next start";
        SettingScript* s = openSettings(rt);
        EXPECT_NEAR(s->QualtiyBar->fillAmount, 0.6f, 1e-5f);
        EXPECT_EQ(s->qualityno, 3);
        rt.prefs().close();
    }
}

// DECLINE says why the game will close, and closes it only after the player could read that;
// ACCEPT in between calls the quit off.
TEST(MenuSceneTest, DeclineSaysWhyBeforeTheGameCloses) {
    // Both runs share the same steps up to the moment of Accept, and each has a store of its own
    // so the first answer cannot influence the second run.
    for (bool acceptAfter : {false, true}) {
        Runtime rt;
        openStore(rt, acceptAfter ? "menus-decline-accept" : "menus-decline");
        registerScenes(rt.scenes());
        rt.loadScene("MainMenu");
        rt.flushSceneLoad();
        frames(rt, 2);
        auto* menu = rt.findFirst<MainMenuScript>();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->PrivacyMessage);
        const std::string before = menu->PrivacyMessage->text;
        menu->decline();
        frames(rt, 1);
        EXPECT_NE(menu->PrivacyMessage->text, before);
        EXPECT_NE(menu->PrivacyMessage->text.find("accepted"), std::string::npos)
            << menu->PrivacyMessage->text;
        EXPECT_TRUE(menu->PrivacyDial->activeSelf());
        // One frame has already run since the decline, so this stops 9 frames before the deadline.
        // With a delay of 5 seconds, for example, it would be 1 + 290 = 291 of 300 frames.
        frames(rt, static_cast<int>(MainMenuScript::kDeclineQuitSeconds * 60) - 10);
        EXPECT_FALSE(rt.device().quitRequested()) << "the message needs time to be read";
        if (acceptAfter) menu->Accept();
        // Thirty more frames carry the time past the deadline, so a quit that Accept failed to
        // call off would show up here.
        frames(rt, 30);
        EXPECT_EQ(rt.device().quitRequested(), !acceptAfter);
    }
}

// What the settings keep comes back at the next start: the driving view, the effects volume,
// full screen, and a chosen key that then acts as the game's key.
TEST(MenuSceneTest, SettingsComeBackAtTheNextStart) {
    const char* name = "menus-settings-next-start";
    fs::remove_all(fs::path(LOOPLINE_TEST_TMP) / name);
    auto start = [&](Runtime& rt) {
        ASSERT_EQ(rt.prefs().open(fs::path(LOOPLINE_TEST_TMP) / name, rt.log()),
                  PreferenceStore::OpenResult::Ok);
        registerScenes(rt.scenes());
        rt.loadScene("MainMenu");
        rt.flushSceneLoad();
        frames(rt, 2);
    };
    {
        Runtime rt;
        start(rt);
        Object* settings = rt.findObject("Canvas")->findChild("Settings");
        settings->setActive(true);
        frames(rt, 1);
        auto* s = settings->getComponent<SettingScript>();
        ASSERT_NE(s, nullptr);
        s->FovIncrease();
        s->FovIncrease();
        s->SoundDecrease();
        s->SoundDecrease();
        s->SoundDecrease();
        s->ToggleFullScreen();
        s->ShowControls();
        // ChooseKey waits for the next key pressed, and choosing goes back to -1 once it is taken.
        // J is released and a frame run before the next choice, so the two choices do not overlap.
        s->ChooseKey(0);
        rt.input().keyEvent("J", true);
        frames(rt, 1);
        rt.input().keyEvent("J", false);
        frames(rt, 1);
        EXPECT_EQ(s->choosing, -1);
        EXPECT_EQ(s->keyButtons[0]->label, "J");
        s->ChooseKey(5);
        rt.input().keyEvent("Escape", true);  // keeps C for the camera
        frames(rt, 1);
        EXPECT_EQ(s->keyButtons[5]->label, "C");
        rt.prefs().close();
    }
    Runtime rt;
    // A new runtime starts in a window, so full screen after the start must come from the store.
    ASSERT_FALSE(rt.device().fullScreen);
    start(rt);
    EXPECT_FLOAT_EQ(rt.device().fieldOfView, 60.0f);
    EXPECT_NEAR(rt.device().effectsVolume, 0.4f, 1e-5f);
    EXPECT_TRUE(rt.device().fullScreen);
    // A bound key is seen by the game only under the name it stands for: J now reads as Left and
    // no longer as J.
    rt.input().keyEvent("J", true);
    frames(rt, 1);
    EXPECT_TRUE(rt.input().key("Left")) << "J steers left";
    EXPECT_FALSE(rt.input().key("J"));
    rt.input().keyEvent("J", false);
    frames(rt, 1);
    EXPECT_FALSE(rt.input().key("Left"));
    // The choice that was given up with Escape must not have been saved, so C still acts as itself
    // after the restart.
    rt.input().keyEvent("C", true);
    frames(rt, 1);
    EXPECT_TRUE(rt.input().key("C"));
    rt.prefs().close();
}

// A binding changed while its key is held lets go of the key it pressed.
TEST(KeyBindingsTest, AHeldKeyReleasesWhatItPressed) {
    Input in;
    in.bindKey("J", "Left");
    in.keyEvent("J", true);
    // Key events take effect for readers at the snapshot, which is why each event here is followed
    // by one before the keys are read.
    in.snapshot();
    EXPECT_TRUE(in.key("Left"));
    // The physical key is reported under its own name even while it is bound to another.
    EXPECT_EQ(in.physicalKeysDownThisFrame(), std::set<std::string>{"J"});
    // The release arrives when the binding no longer exists. If it were looked up in the current
    // bindings, it would let go of J and leave Left pressed for good, so the input must remember
    // what each held key pressed.
    in.clearBindings();
    in.keyEvent("J", false);
    in.snapshot();
    EXPECT_FALSE(in.key("Left"));
    EXPECT_FALSE(in.key("J"));
    EXPECT_EQ(KeyBindings::keyIndex("Escape"), -1) << "Escape stays the pause key";
    // Index and name must lead back to each other, while a key that is not in the list gives -1
    // and must not be used as an index.
    EXPECT_EQ(KeyBindings::keys()[static_cast<size_t>(KeyBindings::keyIndex("J"))], "J");
}

// ---------------------------------------------------------------- vehicle content

// The bars come from the driven figures: they differ between vehicles and rank them as driven.
TEST(VehicleStatsTest, BarsFollowTheFiguresOfTheShippedVehicles) {
    std::vector<VehicleSpec> v;
    std::string error;
    ASSERT_TRUE(VehicleCatalog::load(fs::path(LOOPLINE_CONTENT_DIR) / "vehicles.json", v, error)) << error;
    ASSERT_GE(v.size(), 16u);
    // A name missing from the catalogue is recorded as a failure and default bars are returned, as
    // a lambda with a result cannot stop the test with ASSERT.
    auto of = [&](const std::string& name) {
        for (const auto& e : v)
            if (e.name == name) return VehicleStats::of(e);
        ADD_FAILURE() << "no vehicle " << name;
        return VehicleStats{};
    };
    for (const auto& e : v) {
        const VehicleStats s = VehicleStats::of(e);
        for (float x : {s.speed, s.acceleration, s.handling}) {
            EXPECT_GT(x, 0.0f) << e.name;
            EXPECT_LE(x, 1.0f) << e.name;
        }
    }
    // Each row names its bar through a pointer to member, so one loop can compare different bars.
    // Only the order of two vehicles is fixed, which leaves the figures free to be tuned.
    const struct {
        const char *better, *worse;
        float VehicleStats::*bar;
    } ranks[] = {
        {"Hypercar", "Rookie", &VehicleStats::speed},
        {"Sprint", "City Bus", &VehicleStats::speed},
        {"Superbike", "Coach", &VehicleStats::acceleration},
        {"Sport GT", "Pickup", &VehicleStats::acceleration},
        {"Dirt Rider", "Rookie", &VehicleStats::handling},
        {"Rookie", "Party Bus", &VehicleStats::handling},
    };
    for (const auto& r : ranks)
        EXPECT_GT(of(r.better).*r.bar, of(r.worse).*r.bar) << r.better << " over " << r.worse;
    // A vehicle with no mass or size reads empty bars rather than dividing by zero.
    VehicleSpec empty;
    empty.mass = 0;
    empty.size = glm::vec3(0.0f);
    const VehicleStats e = VehicleStats::of(empty);
    EXPECT_EQ(e.acceleration, 0.0f);
    EXPECT_EQ(e.radius, 0.0f);
}

TEST(DailyPrizeTest, EachDayInWords) {
    // The list starts with vehicle 1, so vehicle n is entry n - 1. Day 2 gives vehicle 4, which is
    // the fourth name, Dirt Rider. With an empty list the same prize falls back to the number.
    const std::vector<std::string> names = {"Rookie", "Sprint",  "City Bus", "Dirt Rider", "Muscle",
                                            "School", "Rally",   "Hawk",     "Pickup",     "Party",
                                            "GT",     "Monster", "Super",    "Coach",      "Hypercar"};
    // Days run from 1 to 7, and the rows for 0 and 8 fix that a day outside them gives an empty
    // text.
    const struct {
        int day;
        const char* want;
    } cases[] = {{1, "1000 cash"}, {2, "the Dirt Rider"},
                 {4, "the Rally"}, {7, "15000 cash, the Pickup and the Hypercar"},
                 {0, ""},          {8, ""}};
    for (const auto& c : cases) EXPECT_EQ(BusSelectionScript::describePrize(c.day, names), c.want) << c.day;
    EXPECT_EQ(BusSelectionScript::describePrize(2, {}), "vehicle 4") << "no names: the vehicle's number";
}

TEST(GarageModelsTest, ReadsTheVehicleListAndNamesWhatIsWrong) {
    std::vector<GarageModels::Entry> out;
    std::string err;
    // The price goes into the text without quotes, so the caller decides its JSON type: 30 gives a
    // number, and a text with its own quotes gives a string. Entries after the first begin with
    // the comma that separates them.
    auto list = [](int k, const std::string& kind, const std::string& price) {
        return std::string(k ? "," : "") + R"({"name":"V)" + std::to_string(k) + R"(","kind":")" + kind +
               R"(","price":)" + price + R"(,"size":[2,3,9],"mass":5000,"engine":30000,"topSpeed":30,)" +
               R"("colors":{"body":"#ff0000","cabin":"#00ff00","accent":"#0000ff"}})";
    };
    // A badAt of -1 matches no entry and yields a valid list in which vehicle k costs 10 x k, so
    // entry 3 costs 30.
    auto doc = [&](int badAt, const std::string& kind, const std::string& price) {
        std::string s = R"({"vehicles":[)";
        for (int k = 0; k < 16; ++k)
            s += k == badAt ? list(k, kind, price) : list(k, "bus", std::to_string(k * 10));
        return s + "]}";
    };
    ASSERT_TRUE(GarageModels::parse(doc(-1, "", ""), out, err)) << err;
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[3].price, 30);
    EXPECT_EQ(out[3].kind, VehicleKind::Bus);
    EXPECT_EQ(out[3].size, glm::vec3(2, 3, 9));
    EXPECT_EQ(out[3].bodyColor, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(out[3].cabinColor, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(out[3].accentColor, glm::vec4(0, 0, 1, 1));

    // A refused list must say which vehicle is at fault, counted from 0, and for a wrong field
    // also which field it is.
    EXPECT_FALSE(GarageModels::parse(doc(0, "boat", "0"), out, err));
    EXPECT_NE(err.find("vehicle 0"), std::string::npos) << err;
    EXPECT_FALSE(GarageModels::parse("[1,", out, err));
    EXPECT_FALSE(GarageModels::parse(doc(5, "car", R"("cheap")"), out, err));
    EXPECT_NE(err.find("vehicle 5"), std::string::npos) << err;
    EXPECT_NE(err.find("price"), std::string::npos) << err;
}

TEST(GarageModelsTest, TheShippedListLoadsWithItsPrices) {
    Runtime rt;
    const auto entries = GarageModels::load(rt);
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0].price, 0);
    for (size_t k = 1; k < 16; ++k) EXPECT_GT(entries[k].price, 0) << k;
    // A list that fails to load is replaced by built-in vehicles with a line in the log. The count
    // alone might not show that, so the log is checked for it.
    EXPECT_FALSE(rt.log().contains("garage shows its built-in vehicles"));
}

TEST(GarageModelsTest, HolderHasSixteenDrawableModelsWithoutBodies) {
    Runtime rt;
    Object& holder = GarageModels::buildHolder(rt, GarageModels::builtIn());
    ASSERT_EQ(holder.childCount(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        std::vector<MeshRenderer*> parts;
        holder.child(k)->getComponentsInChildren(parts);
        EXPECT_GE(parts.size(), 3u) << k;
        for (auto* p : parts) EXPECT_TRUE(p->mesh) << k;
        // The models are only for show, so a body or collider in one of them would bring physics
        // into the garage.
        EXPECT_EQ(holder.child(k)->getComponentInChildren<Rigidbody>(), nullptr) << k;
        EXPECT_EQ(holder.child(k)->getComponentInChildren<Collider>(), nullptr) << k;
    }
}

// The garage shows the vehicle that is driven: every drawn part of the driven template is in the
// model with the same mesh, colour and place, the model standing on the ground.
TEST(GarageModelsTest, EachModelIsTheDrivenVehiclesDrawnParts) {
    Runtime rt;
    std::vector<VehicleSpec> specs;
    std::string err;
    ASSERT_TRUE(VehicleCatalog::load(rt.contentDir / "vehicles.json", specs, err)) << err;
    Object& holder = GarageModels::buildHolder(rt, GarageModels::load(rt));
    ASSERT_EQ(holder.childCount(), specs.size());
    // The kind's numeric value is the index here, so a new kind needs a longer array. The check at
    // the end also requires the shipped list to contain a vehicle of each kind.
    bool kinds[4] = {};
    for (size_t k = 0; k < specs.size(); ++k) {
        kinds[static_cast<int>(specs[k].kind)] = true;
        Object& driven = VehicleBuilder::build(rt, specs[k]);
        Object& model = *holder.child(k);
        EXPECT_EQ(model.name, specs[k].name);
        std::vector<MeshRenderer*> want, got;
        driven.getComponentsInChildren(want);
        // Parts are compared by position in the two lists, so the model must keep the driven
        // vehicle's parts in the same order, not just the same set.
        model.getComponentsInChildren(got);
        ASSERT_EQ(got.size(), want.size()) << specs[k].name;
        float lowest = 1e9f;
        for (size_t i = 0; i < want.size(); ++i) {
            const std::string what = specs[k].name + " " + want[i]->object().name;
            EXPECT_EQ(got[i]->object().name, want[i]->object().name) << what;
            EXPECT_EQ(got[i]->color, want[i]->color) << what;
            ASSERT_TRUE(got[i]->mesh && want[i]->mesh) << what;
            EXPECT_EQ(got[i]->mesh->positions, want[i]->mesh->positions) << what;
            // Positions are taken relative to each root, so it does not matter where the two
            // vehicles stand in the world.
            const glm::vec3 at = got[i]->object().position() - model.position();
            const glm::vec3 drivenAt = want[i]->object().position() - driven.position();
            // The model may be raised as a whole to stand on the ground. The first part gives that
            // lift and the others must share it: if it sits 0.3 higher than on the driven vehicle,
            // so must the rest, with no shift sideways.
            const glm::vec3 lift = got[0]->object().position() - model.position() -
                                   (want[0]->object().position() - driven.position());
            EXPECT_LT(glm::length(at - drivenAt - lift), 1e-4f) << what;
            EXPECT_NEAR(lift.x, 0.0f, 1e-6f);
            EXPECT_NEAR(lift.z, 0.0f, 1e-6f);
            // The lowest point is searched over the vertices in world space, so the parts'
            // rotation and scale count as well. It must lie within 5 cm of the model's root.
            for (const glm::vec3& v : got[i]->mesh->positions)
                lowest = std::min(lowest, (got[i]->object().worldMatrix() * glm::vec4(v, 1.0f)).y);
        }
        EXPECT_NEAR(lowest - model.position().y, 0.0f, 0.05f) << specs[k].name << " floats or sinks";
    }
    for (bool seen : kinds) EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace ll
