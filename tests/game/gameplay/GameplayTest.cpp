// Gameplay pieces a scenario script cannot reach: formatting, the glide, the level files and
// their loader, nitro under physics, and statics across a scene change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/ui/UiSystem.hpp"
#include "game/gameplay/CheckGround.hpp"
#include "game/gameplay/CrashWatcher.hpp"
#include "game/gameplay/GamePlayScript.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelsHandlerScript.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/VehicleNitro.hpp"
#include "game/gameplay/pointScript.hpp"
#include "game/scenes/Scenes.hpp"
#include "game/vehicles/VehicleStandardInput.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// The time is cut to whole seconds, never rounded: 75.9 gives 75 s, so "1 : 15", and 59.99 stays
// "0 : 59" rather than turning into a full minute. Seconds are padded to two digits, minutes are
// not, as 600 s gives "10 : 00".
TEST(GamePlayScriptTest, ToMinuteSecondsTable) {
    const struct {
        float t;
        const char* text;
    } cases[] = {{75.9f, "1 : 15"}, {65.0f, "1 : 05"}, {59.99f, "0 : 59"}, {600.0f, "10 : 00"},
                 {0.0f, "0 : 00"},  {9.99f, "0 : 09"}, {10.0f, "0 : 10"},  {3599.5f, "59 : 59"}};
    for (auto& c : cases) EXPECT_EQ(GamePlayScript::ToMinuteSeconds(c.t), c.text) << c.t;
}

// Each frame lasts one physics step, so the frames counted here are the glide's own steps. Ten
// units in 25 steps is 0.4 a step, and the turn advances by the same figure in degrees.
TEST(CheckGroundTest, GlidesTenUnitsIn25StepsAndStops) {
    Runtime rt;
    Object& target = rt.createObject("Target");
    target.setPosition({10, 0, 0});
    target.setEuler({0, 90, 0});
    Object& mover = rt.createObject("Mover");
    auto& g = mover.addComponent<CheckGround>();
    g.target = &target;
    g.moveto = true;
    int steps = 0;
    // The cap of 100 ends the loop if moveto is never cleared; the count of 25 below then fails
    // instead of the test hanging.
    while (g.moveto && steps < 100) {
        rt.frame(GameTime::kPhysicsStep);
        ++steps;
        // One step before the end the mover has gone 24 x 0.4 = 9.6 units, which pins the glide to
        // an even pace with no easing near the target.
        if (steps == 24) {
            EXPECT_NEAR(mover.position().x, 9.6f, 1e-3f);
        }
    }
    EXPECT_EQ(steps, 25);
    EXPECT_FALSE(g.moveto);
    // Compared exactly, not within a tolerance: the last step has to land on the target itself,
    // without leaving float error from 25 additions.
    EXPECT_EQ(mover.position(), target.position());
    // 25 steps of 0.4 degrees: the turn is not done, and need not be.
    EXPECT_NEAR(mover.heading(), 10.0f, 0.05f);
    // One frame more than the glide needs. If the turn did not depend on moveto, the heading would
    // go on to 10.4.
    rt.frame(GameTime::kPhysicsStep);
    EXPECT_NEAR(mover.heading(), 10.0f, 0.05f);  // stopped with moveto
}

// ---------------------------------------------------------------- level files

TEST(LevelLoaderTest, EveryShippedLevelLoadsWithItsGates) {
    // Reads and builds each .json under the levels folder, subfolders included, so a new level
    // file is covered without touching the test.
    Runtime rt;
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(rt.contentDir / "levels")) {
        if (e.path().extension() != ".json") continue;
        ++files;
        // Fresh for each file, so data or an error left by one level cannot pass for that of the
        // next.
        LevelData d;
        std::string err;
        ASSERT_TRUE(LevelLoader::read(e.path(), e.path().string(), d, err)) << err;
        Object* t = LevelLoader::build(rt, d, err);
        ASSERT_NE(t, nullptr) << err;
        int finishes = 0;
        // A std::function and not a plain lambda, because the walk has to call itself by name for
        // the children. A failed ASSERT inside it returns from that one call only; the rest of the
        // tree is still walked.
        std::function<void(Object&)> walk = [&](Object& o) {
            if (o.tag == "Finish") {
                ++finishes;
                ASSERT_NE(o.child(0), nullptr) << "finish without its effect in " << d.file;
                // The effect under the finish has to start switched off, or it would show before
                // the vehicle arrives.
                EXPECT_FALSE(o.child(0)->activeSelf());
            }
            // Mirror pieces start kinematic so that the wall stands still by itself. pointScript
            // makes them dynamic when the mirror is entered, which needs a body on each piece.
            if (o.tag == "mirror")
                for (auto& piece : o.children()) {
                    auto* rb = piece->getComponent<Rigidbody>();
                    ASSERT_NE(rb, nullptr) << "mirror piece without a body in " << d.file;
                    EXPECT_TRUE(rb->isKinematic());
                }
            for (auto& c : o.children()) walk(*c);
        };
        walk(*t);
        // Exactly one: a level with none could not be completed, and the loader's parse refuses
        // such a file too.
        EXPECT_EQ(finishes, 1) << d.file;
        EXPECT_NE(t->getComponent<LevelInfo>(), nullptr);
    }
    // Guards against a wrong or empty content folder, where the loop would run zero times and the
    // test would pass with nothing checked.
    EXPECT_GE(files, 6);  // three ladder levels, two mega-ramp levels and the free track
}

// Each case breaks one rule in a level that is otherwise complete, so the message can come only
// from that rule. The texts go straight to parse; no file is written.
TEST(LevelLoaderTest, BadFilesNameTheFileAndThePiece) {
    // Everything up to the open "pieces" array. A case adds its pieces and closes the text with
    // "]}", so text joined to this head must end that way to be valid JSON.
    const std::string head = R"({"reward": 100, "timeLimit": 60, "start": {"position": [0,0,0]},
                                  "spawn": {"position": [0,1,0]}, "pieces": [)";
    // Added to nearly every case, since a level without a finish is refused for that alone. Where
    // it stands matters: placed first it is piece 0, and the broken piece after it is reported as
    // piece 1.
    const std::string finish = R"({"type": "finish", "position": [0,0,50]})";
    const struct {
        std::string text;
        std::string wanted;
    } cases[] = {
        {"{not json", "bad.json: not valid JSON"},
        {head + R"({"type": "teleporter"}, )" + finish + "]}",
         "bad.json: piece 0 (teleporter): unknown type \"teleporter\""},
        {head + finish + R"(, {"type": "ramp", "width": 8, "length": 10}]})",
         "bad.json: piece 1 (ramp): \"height\" is missing"},
        {head + R"({"type": "road", "size": [10, 1]}, )" + finish + "]}",
         "bad.json: piece 0 (road): \"size\" must be three numbers"},
        {head + R"({"type": "loop", "radius": -2, "width": 8}, )" + finish + "]}",
         "bad.json: piece 0 (loop): \"radius\" must be above 0"},
        {head + R"({"type": "hurdle", "size": [1,1,1], "spin": 3}, )" + finish + "]}",
         "bad.json: piece 0 (hurdle): unknown key \"spin\""},
        {head + R"({"type": "road", "size": [10, 1, 10]}]})", "bad.json: the level has no finish piece"},
        {R"({"reward": 1.5, "timeLimit": 60, "start": {"position": [0,0,0]}, "spawn": {"position": [0,1,0]},
             "pieces": [)" +
             finish + "]}",
         "bad.json: \"reward\" must be a whole amount"},
        {R"({"reward": 5, "timeLimit": 60, "spawn": {"position": [0,1,0]}, "pieces": [)" + finish + "]}",
         "bad.json: \"start\" is missing"},
        // Numbers past what the game can use: a negative pay, a time bar of years, NaN positions.
        {R"({"reward": 3000000000, "timeLimit": 60, "start": {"position": [0,0,0]}, "spawn": {"position": [0,1,0]},
             "pieces": [)" +
             finish + "]}",
         "bad.json: \"reward\" must be a whole amount from 0 to 1000000"},
        {R"({"reward": 5, "timeLimit": 1e10, "start": {"position": [0,0,0]}, "spawn": {"position": [0,1,0]},
             "pieces": [)" +
             finish + "]}",
         "bad.json: \"timeLimit\" must be from 0 to 3600"},
        {R"({"reward": 5, "timeLimit": 60, "start": {"position": [0,0,1e39]}, "spawn": {"position": [0,1,0]},
             "pieces": [)" +
             finish + "]}",
         "bad.json: start: \"position\" z must be from -10000 to 10000"},
        {R"({"reward": 5, "timeLimit": 60, "start": {"position": [0,0,0], "heading": 1e39},
             "spawn": {"position": [0,1,0]}, "pieces": [)" +
             finish + "]}",
         "bad.json: start: \"heading\" must be from -360 to 360"},
        {R"({"reward": 5, "timeLimit": 60, "start": {"position": [0,0,0]}, "spawn": {"position": [0,1,0], "speed": 3},
             "pieces": [)" +
             finish + "]}",
         "bad.json: spawn: unknown key \"speed\""},
        {head + R"({"type": "road", "size": [10, 1, 1e39]}, )" + finish + "]}",
         "bad.json: piece 0 (road): \"size\" z must be above 0 and at most 1000"},
        {head + R"({"type": "road", "size": [10, 1, 10], "position": [1e39, 0, 0]}, )" + finish + "]}",
         "bad.json: piece 0 (road): \"position\" x must be from -10000 to 10000"},
        {head + finish + R"(, {"type": "ramp", "width": 8, "length": 10, "height": 2, "heading": 1e39}]})",
         "bad.json: piece 1 (ramp): \"heading\" must be from -360 to 360"},
        {head + R"({"type": "megaramp", "width": 10, "height": 30, "length": 60, "kicker": 120}, )" + finish +
             "]}",
         "bad.json: piece 0 (megaramp): \"kicker\" must be above 0 and at most 90"},
        {head + R"({"type": "road", "size": [10, 1, 10], "color": [1, 2, 0]}, )" + finish + "]}",
         "bad.json: piece 0 (road): \"color\" must be [r, g, b] or [r, g, b, a], each from 0 to 1"},
        {head +
             R"({"type": "hurdle", "size": [1,1,1], "mover": {"class": "HurdleRotation", "speed": 1e39}}, )" +
             finish + "]}",
         "bad.json: piece 0 (hurdle): \"mover\" field \"speed\" must be"},
        {head + R"({"type": "road", "size": [10, 1, 10], "name": ")" + std::string(101, 'n') + R"("}, )" +
             finish + "]}",
         "bad.json: piece 0 (road): \"name\" must be a text of at most 100 characters"},
        // The ground to fall below lies above where the vehicle stands: a crash at once.
        {R"({"reward": 5, "timeLimit": 60, "fallHeight": 2, "start": {"position": [0,0,0]},
             "spawn": {"position": [0,1,0]}, "pieces": [)" +
             finish + "]}",
         "bad.json: \"fallHeight\" must be below the start and spawn points (y 0)"},
        // Counts: a mirror grid that would take minutes, more pieces than a level may hold.
        {head + R"({"type": "mirror", "columns": 200, "rows": 200}, )" + finish + "]}",
         "bad.json: piece 0 (mirror): \"columns\" must be a whole number from 1 to 32"},
        {head + R"({"type": "mirror", "columns": 1.5}, )" + finish + "]}",
         "bad.json: piece 0 (mirror): \"columns\" must be a whole number from 1 to 32"},
        {head +
             [] {
                 // A grid of 32 x 32 is 1024 pieces. Four of them reach 4096, which is still
                 // allowed; the fifth makes 5120, so the error has to name piece 4, the first one
                 // over the limit.
                 std::string m;
                 for (int i = 0; i < 5; ++i) m += R"({"type": "mirror", "columns": 32, "rows": 32}, )";
                 return m;
             }() +
             finish + "]}",
         "bad.json: piece 4 (mirror): \"columns\" x \"rows\" brings the level to 5120 mirror pieces; at most "
         "4096"},
        {head +
             [] {
                 std::string m;
                 // 2000 roads and the finish make 2001, one above the limit, so the finish counts
                 // as a piece like the others.
                 for (int i = 0; i < 2000; ++i) m += R"({"type": "road", "size": [1, 1, 1]}, )";
                 return m;
             }() +
             finish + "]}",
         "bad.json: \"pieces\" holds 2001 pieces; at most 2000"},
        {head + finish + "]}" + std::string(1024 * 1024, ' '), "bad.json: larger than 1024 KiB"},
    };
    for (auto& c : cases) {
        LevelData d;
        std::string err;
        EXPECT_FALSE(LevelLoader::parse(c.text, "bad.json", d, err)) << c.text;
        // Searched for, not compared whole, because some wanted texts are only the start of the
        // message, such as the mover's "speed" case, which stops before the range.
        EXPECT_NE(err.find(c.wanted), std::string::npos) << "got: " << err;
    }
}

// A mover's JSON keys are the field names of its component class. The test reads the values back
// through classInfo, the same names a level file uses.
TEST(LevelLoaderTest, MoversComeWithTheirValuesAndUnknownOnesAreNamed) {
    Runtime rt;
    LevelData d;
    std::string err;
    const std::string text = R"({"reward": 1, "timeLimit": 0, "start": {"position": [0,0,0]},
        "spawn": {"position": [0,1,0]}, "pieces": [
        {"type": "hurdle", "size": [4,1,1], "mover": {"class": "HurdleRotation", "speed": -45}},
        {"type": "hurdle", "size": [4,1,1], "mover": {"class": "Rotate", "angle": "z", "ease": "easeInOutQuad",
                                                      "lop": "pingPong", "tim": 2.5}},
        {"type": "finish", "position": [0,0,50]}]})";
    ASSERT_TRUE(LevelLoader::parse(text, "movers.json", d, err)) << err;
    Object* t = LevelLoader::build(rt, d, err);
    ASSERT_NE(t, nullptr) << err;
    // Children follow the order of the pieces in the file, and the mover is the last component
    // added to its piece. If build attached something after the mover, back() would pick the wrong
    // component.
    Component* spin = t->child(0)->components().back().get();
    EXPECT_EQ(spin->className(), "HurdleRotation");
    EXPECT_EQ(toNumber(spin->classInfo().field("speed")->get(spin)), -45);
    Component* rot = t->child(1)->components().back().get();
    EXPECT_EQ(rot->className(), "Rotate");
    EXPECT_EQ(toText(rot->classInfo().field("angle")->get(rot)), "z");
    // "ease" and "lop" are written as names in the file but kept as numbers, unlike "angle", which
    // stays text. Reordering the named values would change what is read here.
    EXPECT_EQ(toNumber(rot->classInfo().field("ease")->get(rot)), 2);  // easeInOutQuad
    EXPECT_EQ(toNumber(rot->classInfo().field("lop")->get(rot)), 2);   // pingPong
    EXPECT_FLOAT_EQ(static_cast<float>(toNumber(rot->classInfo().field("tim")->get(rot))), 2.5f);

    // The parsed data is changed in place, so build meets the bad mover without parse seeing it
    // first. Build has to return null and still name the file and the piece.
    d.pieces[0]["mover"] = {{"class", "Teleporter"}};
    EXPECT_EQ(LevelLoader::build(rt, d, err), nullptr);
    EXPECT_NE(err.find("movers.json: piece 0 (hurdle): unknown mover class \"Teleporter\""),
              std::string::npos)
        << err;
    // A known class with a misspelled field: it must be refused and named, because ignoring it
    // would leave the hurdle silently at its default speed.
    d.pieces[0]["mover"] = {{"class", "HurdleRotation"}, {"sped", 3}};
    EXPECT_EQ(LevelLoader::build(rt, d, err), nullptr);
    EXPECT_NE(err.find("has no field \"sped\""), std::string::npos) << err;
}

// ---------------------------------------------------------------- triggers without contact

TEST(PointScriptTest, MirrorReleasesItsPiecesOnlyWhileTheGateIsOpen) {
    // No physics is installed here. The trigger is called by hand, so the result depends only on
    // the gate pointScript::over and the mirror's pieces.
    Runtime rt;
    LevelData d;
    std::string err;
    const std::string text = R"({"reward": 1, "timeLimit": 0, "start": {"position": [0,0,0]},
        "spawn": {"position": [0,1,0]}, "pieces": [{"type": "mirror", "columns": 3, "rows": 2},
        {"type": "finish", "position": [0,0,50]}]})";
    ASSERT_TRUE(LevelLoader::parse(text, "m.json", d, err)) << err;
    Object* t = LevelLoader::build(rt, d, err);
    ASSERT_NE(t, nullptr) << err;
    // Build gives a template, and the scene plays an instance of it. The mirror is therefore taken
    // from the instance, not from t.
    Object& level = rt.instantiate(*t);
    Object& mirror = *level.child(0);
    ASSERT_EQ(mirror.tag, "mirror");
    ASSERT_EQ(mirror.childCount(), 6u);
    Object& car = rt.createObject("Car");
    auto& ps = car.addComponent<pointScript>();

    // The closed gate is tried first, because the open one releases the pieces and they would no
    // longer be kinematic for the other check. The flag is static, so both values are set here
    // rather than taken from whatever ran before.
    pointScript::over = true;
    ps.onTriggerEnter(mirror);
    for (auto& p : mirror.children()) EXPECT_TRUE(p->getComponent<Rigidbody>()->isKinematic());
    pointScript::over = false;
    ps.onTriggerEnter(mirror);
    for (auto& p : mirror.children()) EXPECT_FALSE(p->getComponent<Rigidbody>()->isKinematic());
}

// ---------------------------------------------------------------- nitro under physics

struct NitroRig {
    // A single body with gravity off and nothing to touch, so a change in its speed comes from the
    // nitro. Physics is installed before the body and its collider are added.
    Runtime rt;
    Object* car = nullptr;
    Rigidbody* rb = nullptr;
    VehicleNitro* nitro = nullptr;
    NitroRig() {
        Physics::install(rt);
        car = &rt.createObject("Car");
        rb = &car->addComponent<Rigidbody>();
        rb->useGravity = false;
        car->addComponent<BoxCollider>().size = {2, 1, 4};
        nitro = &car->addComponent<VehicleNitro>();
    }
    float speed() const { return glm::length(rb->velocity()); }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest whole number of steps. Without it a quotient such as
        // 49.9999 would be cut to 49 and the run would come out a step short.
        for (int i = 0; i < static_cast<int>(seconds / GameTime::kPhysicsStep + 0.5f); ++i)
            rt.frame(GameTime::kPhysicsStep);
    }
};

// The expected speeds are plain sums: 30 + 10 x 1 s = 40, then three more seconds would give 70
// but the limit holds it near 50.
TEST(VehicleNitroTest, PushesTenPerSecondSquaredUpToTheLimit) {
    NitroRig r;
    // This first step lets the component become enabled, which clears isNitro. Setting the flag
    // before it would be undone, and nothing would push.
    r.run(0.02f);
    EXPECT_EQ(VehicleNitro::instance.get(), r.nitro);
    EXPECT_FALSE(VehicleNitro::isNitro);  // cleared when enabled
    r.rb->setVelocity({0, 0, 30});
    VehicleNitro::isNitro = true;
    r.run(1.0f);
    EXPECT_NEAR(r.speed(), 40.0f, 0.5f);
    r.run(3.0f);
    EXPECT_NEAR(r.speed(), 50.0f, 0.3f);  // no push at or above 50
    // Loop values: 40 up to 80.
    r.nitro->minval = 40;
    // With a push of 40, half a second takes 50 to 70. The last 10 need only a quarter of a
    // second, so after another full second the speed sits at the limit of 80.
    r.nitro->maxVelocity = 80;
    r.run(0.5f);
    EXPECT_NEAR(r.speed(), 70.0f, 0.8f);
    r.run(1.0f);
    EXPECT_NEAR(r.speed(), 80.0f, 0.9f);
    // The flag is static and outlives this rig, so it is put back for the tests that follow.
    VehicleNitro::isNitro = false;
}

// At speed 5 the body is far below the limit, so the limit cannot be what holds the push back: in
// the first half it is the flag, in the second the mode alone.
TEST(VehicleNitroTest, ImpulseModeAndNitroOffNeverPush) {
    NitroRig r;
    r.run(0.02f);
    r.rb->setVelocity({0, 0, 5});
    VehicleNitro::isNitro = false;
    r.run(0.5f);
    EXPECT_NEAR(r.speed(), 5.0f, 0.1f);
    r.nitro->mode = VehicleNitro::Mode::Impulse;
    VehicleNitro::isNitro = true;
    r.run(0.5f);
    EXPECT_NEAR(r.speed(), 5.0f, 0.1f);
    VehicleNitro::isNitro = false;
}

// ---------------------------------------------------------------- statics across scenes

// A gameplay scene in this process, on a store of its own.
struct GameplayScene {
    // The order in the constructor matters. The old store is deleted before opening so no saved
    // progress leaks in, the content folder is set before anything loads from it, and the three
    // preferences are written before loadScene, because the scene takes its mode, level and
    // vehicle from them.
    Runtime rt;
    fs::path dir;
    GameplayScene(const char* name, int level, int vehicle = 0, const fs::path& content = {}) {
        dir = fs::path(LOOPLINE_TEST_TMP) / name;
        fs::remove_all(dir);
        if (!content.empty()) rt.contentDir = content;
        rt.prefs().open(dir, rt.log());
        Physics::install(rt);
        registerScenes(rt.scenes());
        rt.prefs().setInt("Mode", 1);
        rt.prefs().setInt("C_Level", level);
        rt.prefs().setInt("SelectedCar", vehicle);
        rt.loadScene("Level1");
        rt.flushSceneLoad();
    }
    // Runs before the members are destroyed, so the store is closed while the runtime that owns it
    // still exists.
    ~GameplayScene() { rt.prefs().close(); }
    // Frames here are 1/60 s like those of a running game, not one physics step each as in
    // NitroRig. The added 0.5 rounds to the nearest frame: 3.3 s is 198 frames.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) rt.frame(1.0f / 60);
    }
    // Valid only while the gameplay scene is loaded: the handle reads null after a change to the
    // menu, and this would then dereference null.
    Object& vehicle() { return *VehicleManagerScript::SelectedVehhicle; }
    CrashWatcher& watcher() { return *rt.findFirst<CrashWatcher>(); }
};

// Goes through the whole crash: the wait, the closed gate and frozen body, the failed dialogue,
// and the reset that opens the gate again.
TEST(GameplaySceneTest, UpsideDownAndStillForTwoSecondsIsACrash) {
    GameplayScene g("gameplay-crash-tipped", 1);
    g.run(3.3f);  // past the countdown
    auto* rb = g.vehicle().getComponent<Rigidbody>();
    const glm::quat roof = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1));
    rb->teleport({0, 1.5f, 20}, roof);
    // 1.5 s is short of the two seconds needed and the next 1.0 s goes past them, so the pair
    // brackets the delay without depending on an exact frame.
    g.run(1.5f);
    EXPECT_EQ(g.watcher().crashes, 0);
    EXPECT_FALSE(pointScript::over);
    g.run(1.0f);
    EXPECT_EQ(g.watcher().crashes, 1);
    EXPECT_TRUE(pointScript::over);
    EXPECT_TRUE(rb->isKinematic());
    // The dialogue is checked only after this further wait, since it is not expected at the moment
    // of the crash.
    g.run(1.2f);
    EXPECT_TRUE(g.vehicle().getComponent<pointScript>()->StuntFailedDialouge->activeSelf());
    // The way on: gate open, the vehicle back at the start point on its wheels.
    g.vehicle().getComponent<pointScript>()->HidePlayerBody();
    // Called after HidePlayerBody, the order in which the run carries on after a failure. The
    // reset has to undo both the closed gate and the roof-down pose.
    GamePlayScript::instance->ResetVehicle();
    g.run(0.5f);
    EXPECT_FALSE(pointScript::over);
    // An up.y above 0.9 allows a tilt of about 25 degrees, enough for the suspension to settle but
    // not for a vehicle on its side.
    EXPECT_GT(g.vehicle().up().y, 0.9f);
    EXPECT_EQ(g.watcher().crashes, 1);
}

// The vehicle starts one unit above the limit of -15. In 0.1 s it falls only some 5 cm, so no
// crash yet; after 0.7 s it has fallen over 2 m and is well below, with no two-second wait as for
// tipping over.
TEST(GameplaySceneTest, FallingBelowTheTrackIsACrashAtOnce) {
    GameplayScene g("gameplay-crash-fall", 1);
    g.run(3.3f);
    g.vehicle().getComponent<Rigidbody>()->teleport({30, -14.0f, 20}, glm::quat(1, 0, 0, 0));
    g.run(0.1f);
    EXPECT_EQ(g.watcher().crashes, 0);  // level 1 falls out at -15
    g.run(0.6f);
    EXPECT_EQ(g.watcher().crashes, 1);
    EXPECT_TRUE(pointScript::over);
}

// The mobile banner sits in the top right corner over the run: the pause and help buttons must
// lie clear of it and take presses at every point, on a wide and a narrow screen.
TEST(GameplaySceneTest, PauseAndHelpButtonsLieClearOfTheBanner) {
    GameplayScene g("gameplay-banner", 1);
    Runtime& rt = g.rt;
    AdServices& ads = AdServices::in(rt);
    ads.view().setBanner(1, true);
    g.run(0.2f);
    ASSERT_TRUE(ads.banner->activeInWorld());
    const auto* banner = ads.banner->getComponent<Image>();
    for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(960, 720)}) {
        // Changing the device's size is enough to switch screens: aspect and scale are asked for
        // again in each round, and the rectangles are worked out from them.
        rt.device().screenWidth = screen.x;
        rt.device().screenHeight = screen.y;
        const float aspect = rt.ui().aspect(rt);
        const UiRect b = banner->rect(aspect);
        for (const char* name : {"PauseButton", "HelpButton"}) {
            Object* o = rt.findObject(name);
            ASSERT_NE(o, nullptr) << name;
            const UiRect r = o->getComponent<Button>()->rect(aspect);
            // Two rectangles overlap when they do so on both axes. The comparisons are strict, so
            // a button that only touches the banner's edge still counts as clear.
            const bool overlap =
                r.min.x < b.max.x && b.min.x < r.max.x && r.min.y < b.max.y && b.min.y < r.max.y;
            EXPECT_FALSE(overlap) << name << " under the banner at " << screen.x;
            // Rectangles are in UI units while hit takes screen points, so the corner is
            // multiplied by this scale before it is tested.
            const float s = rt.ui().scale(rt);
            for (glm::vec2 corner :
                 {r.min, r.max, glm::vec2(r.min.x, r.max.y), glm::vec2(r.max.x, r.min.y)}) {
                // Moves the corner one unit towards the centre on each axis, so that rounding at
                // the border does not decide the result. For a button from (100, 40) to (160, 80)
                // the centre is (130, 60): the first corner becomes (101, 41), the last (159, 79).
                const glm::vec2 inset = corner + glm::sign((r.min + r.max) * 0.5f - corner);
                // Asks for the button itself, so this also catches any other element lying over
                // it, which the comparison with the banner alone would miss.
                EXPECT_EQ(rt.ui().hit(rt, inset * s), o->getComponent<Button>())
                    << name << " at " << screen.x;
            }
        }
    }
}

// The speedometer on the left stays clear of the driving buttons of every kind (the plane's pitch
// and roll pad sits there too).
TEST(GameplaySceneTest, TheSpeedometerLiesClearOfEveryDrivingButton) {
    for (int vehicle : {0, 2, 15}) {  // the bike shows its own dashboard instead
        SCOPED_TRACE(vehicle);
        GameplayScene g("gameplay-speedometer", 1, vehicle);
        Runtime& rt = g.rt;
        g.run(3.5f);  // the driving controls show after the countdown
        Object* speedo = rt.findObject("Speedometer");
        ASSERT_NE(speedo, nullptr);
        const float aspect = rt.ui().aspect(rt);
        const UiRect s = speedo->getComponent<Image>()->rect(aspect);
        std::vector<Button*> buttons;
        // Collected from the speedometer's parent, so a driving button added beside it later is
        // checked without being listed here.
        speedo->parent()->getComponentsInChildren(buttons, false);
        int checked = 0;
        for (Button* b : buttons) {
            // Hidden buttons are skipped: their rectangles may cross the speedometer without
            // anyone seeing it.
            if (!b->object().activeInWorld()) continue;
            const UiRect r = b->rect(aspect);
            ++checked;
            EXPECT_FALSE(r.min.x < s.max.x && s.min.x < r.max.x && r.min.y < s.max.y && s.min.y < r.max.y)
                << b->object().name << " over the speedometer";
        }
        // Without this the test would pass when no button is shown at all, for example if the
        // countdown were still running.
        EXPECT_GT(checked, 3);
    }
}

// Stuck with no way on: pressed against a wall with the pedal held, or wedged on a lean, ends
// in the crash sequence after a few seconds; standing still with no pedal (waiting for a moving
// obstacle) does not.
TEST(GameplaySceneTest, StuckForAFewSecondsIsACrash) {
    // The two walls ahead or behind need the pedal to count as stuck, the lean counts without it,
    // and the parked vehicle shows that standing still alone is no crash.
    enum class Setup { WallAhead, LeanOnSideWall, ParkedNoPedal };
    const struct {
        const char* name;
        Setup setup;
        float pedal;
        bool crash;
    } cases[] = {{"pedal held against a wall", Setup::WallAhead, 1.0f, true},
                 {"reverse held against a wall", Setup::WallAhead, -1.0f, true},
                 {"wedged against a side wall", Setup::LeanOnSideWall, 0.0f, true},
                 {"parked, no pedal", Setup::ParkedNoPedal, 0.0f, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameplayScene g("gameplay-crash-stuck", 1);
        g.run(3.3f);
        auto* rb = g.vehicle().getComponent<Rigidbody>();
        Object& wall = g.rt.createObject("Wall");
        auto& box = wall.addComponent<BoxCollider>();
        if (c.setup == Setup::LeanOnSideWall) {
            // The wall's near face is at x 2.4 - 0.5 = 1.9. Turning by -55 degrees about z tips
            // the roof towards +x, into that wall, and leaves up.y near 0.57: leaning, but not
            // upside down, so this is not the tipped-over case.
            box.size = {1, 6, 12};
            wall.setPosition({2.4f, 3.0f, 20});
            rb->teleport({0.9f, 1.6f, 20}, glm::angleAxis(glm::radians(-55.0f), glm::vec3(0, 0, 1)));
        } else {
            box.size = {12, 6, 1};
            // The wall goes on the side the pedal drives towards: behind at z 16 for reverse,
            // ahead at z 24 otherwise. It is 1 deep, so its face is 3.5 from the vehicle's centre
            // at z 20 in both cases.
            wall.setPosition({0, 3.0f, c.pedal < 0 ? 16.0f : 24.0f});
            rb->teleport({0, 1.2f, 20}, glm::quat(1, 0, 0, 0));
        }
        g.rt.findFirst<VehicleStandardInput>()->MyRace(c.pedal);
        // No crash may come within 2.5 s, and it must have come by 6.5 s. The time to roll up to
        // the wall is part of that span.
        g.run(2.5f);
        EXPECT_EQ(g.watcher().crashes, 0) << "up " << g.vehicle().up().y;
        g.run(4.0f);
        EXPECT_EQ(g.watcher().crashes, c.crash ? 1 : 0) << "up " << g.vehicle().up().y;
        EXPECT_EQ(pointScript::over, c.crash);
        g.rt.findFirst<VehicleStandardInput>()->MyRace(0.0f);
    }
}

// A ladder scene reads every level file (the rewards of all of them) but builds only the level it
// plays, the fallback to level 1 included, whether the stored level is past the ladder or its file
// does not load.
TEST(GameplaySceneTest, BuildsOnlyTheLevelItPlays) {
    // A copy of the content whose level 3 is not a level.
    const fs::path content = fs::path(LOOPLINE_TEST_TMP) / "gameplay-only-played-content";
    // Clears what a stopped run may have left: a failed ASSERT returns before the cleanup at the
    // end, and copying onto existing files without an overwrite option is an error.
    fs::remove_all(content);
    // Level 3 is broken in this copy only, leaving the shipped content as it is. The braces on the
    // next line close the stream, so the bad text is on disk before a scene reads it.
    fs::copy(LOOPLINE_CONTENT_DIR, content, fs::copy_options::recursive);
    { std::ofstream(content / "levels" / "ladder" / "03.json", std::ios::trunc) << "{not json"; }
    const struct {
        int stored;
        bool broken3;
        const char* file;
        int built;             // the one index of Levels that holds a template
        const char* fallback;  // the handler's log line, or null
    } cases[] = {
        {5, false, "levels/ladder/05.json", 4, nullptr},
        {20, false, "levels/ladder/20.json", 19, nullptr},
        {25, false, "levels/ladder/01.json", 0, "Level 25 has no template; building level 1"},
        {3, true, "levels/ladder/01.json", 0, "Level 3 has no template; building level 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // An empty path leaves the runtime's own content folder in place; only the last case uses
        // the broken copy.
        GameplayScene g("gameplay-only-played", c.stored, 0, c.broken3 ? content : fs::path());
        g.run(0.1f);
        ASSERT_NE(LevelInfo::current(g.rt), nullptr);
        EXPECT_EQ(LevelInfo::current(g.rt)->file, c.file);
        LevelsHandlerScript* h = LevelsHandlerScript::instance.get();
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->Levels.size(), 20u);
        // Levels keeps a slot for each of the 20 levels and leaves it empty when not built. The
        // index is one below the level number: stored level 5 fills slot 4, and the fallback to
        // level 1 fills slot 0.
        for (size_t i = 0; i < h->Levels.size(); ++i)
            EXPECT_EQ(static_cast<bool>(h->Levels[i]), static_cast<int>(i) == c.built) << "level " << i + 1;
        // Every reward is known without its level built; a file that does not load pays nothing.
        const std::vector<int>& rewards = GamePlayScript::instance->LevelReward;
        ASSERT_EQ(rewards.size(), 20u);
        for (size_t i = 0; i < rewards.size(); ++i) {
            // Index 2 is level 3, the broken file. Its reward stays in the list as 0, so the
            // rewards after it keep their places.
            if (c.broken3 && i == 2) {
                EXPECT_EQ(rewards[i], 0);
            } else {
                EXPECT_GT(rewards[i], 0) << "level " << i + 1;
            }
        }
        if (c.fallback) {
            EXPECT_TRUE(g.rt.log().contains(c.fallback));
        }
    }
    fs::remove_all(content);
}

// The same statics are read before and after the change of scene. The first reads matter: without
// them the test would also pass if the statics had never been set.
TEST(GameplaySceneTest, StaticsOfTheLastRunReadEmptyInTheMenu) {
    GameplayScene g("gameplay-statics", 2);
    Runtime& rt = g.rt;
    g.run(0.2f);
    ASSERT_NE(GamePlayScript::instance.get(), nullptr);
    ASSERT_NE(VehicleManagerScript::SelectedVehhicle.get(), nullptr);
    ASSERT_NE(LevelsHandlerScript::lastCheckPointPosition.get(), nullptr);
    ASSERT_NE(LevelInfo::current(rt), nullptr);
    EXPECT_EQ(LevelInfo::current(rt)->file, "levels/ladder/02.json");
    rt.loadScene("MainMenu");
    // The change of scene takes place in this frame, so the handles are read only after it.
    rt.frame(1.0f / 60);
    // These statics are read through get(), which must give null once their objects are gone with
    // the scene. Code in the menu can then test them instead of following a pointer into the last
    // run.
    EXPECT_EQ(GamePlayScript::instance.get(), nullptr);
    EXPECT_EQ(VehicleManagerScript::SelectedVehhicle.get(), nullptr);
    EXPECT_EQ(LevelsHandlerScript::lastCheckPointPosition.get(), nullptr);
    EXPECT_EQ(LevelsHandlerScript::instance.get(), nullptr);
    EXPECT_EQ(VehicleNitro::instance.get(), nullptr);
    EXPECT_EQ(LevelInfo::current(rt), nullptr);
}

}  // namespace
}  // namespace ll
