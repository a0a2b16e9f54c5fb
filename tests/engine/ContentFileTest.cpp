// Hostile content files: too deep, keys given twice, too large, not files at all. Each loader
// refuses them with the file named, and nothing crashes or throws on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/core/Runtime.hpp"
#include "engine/services/ContentFile.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/Settings.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/vehicles/VehicleCatalog.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// Feeds damaged text and awkward files to the content loaders and checks that they answer with an
// error naming the file. Most bad texts are made from shipped files by swapping one fragment, so
// that the rest stays valid and the refusal comes from that one change. The loaders sit in a table
// under a common signature and are picked by index. Later tests use a temporary folder with links
// and directories where files should be, first through ContentFile and then through the loading of
// a whole ladder.
std::string shipped(const std::string& name) {
    std::ifstream in(fs::path(LOOPLINE_CONTENT_DIR) / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of its own, removed after the test.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name) {
        // The process id keeps test processes that run at once out of each other's folders. A
        // leftover from an earlier process with the same id is cleared before use.
        path = fs::path(LOOPLINE_TEST_TMP) / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Builds balanced brackets, so nested(3) is "[[[]]]": valid JSON whose depth is the one thing to
// object to.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Each loader, on the text of one file.
struct Loader {
    const char* name;
    std::function<bool(const std::string&, std::string&)> load;
};
// The order is part of the contract: cases refer to a loader by its position, 0 for level, 1 for
// vehicles and 2 for settings.
const Loader kLoaders[] = {
    {"level",
     [](const std::string& text, std::string& error) {
         LevelData d;
         return LevelLoader::parse(text, "levels/ladder/01.json", d, error);
     }},
    {"vehicles",
     [](const std::string& text, std::string& error) {
         std::vector<VehicleSpec> v;
         return VehicleCatalog::parse(text, "vehicles.json", v, error);
     }},
    {"settings",
     [](const std::string& text, std::string& error) {
         Settings s;
         return s.loadText(text, error);
     }},
};

// Puts `what` in place of the first occurrence of `at` in a shipped file.
std::string spoiled(const std::string& file, const std::string& at, const std::string& what) {
    std::string text = shipped(file);
    const size_t i = text.find(at);
    EXPECT_NE(i, std::string::npos) << at;
    return text.replace(i, at.size(), what);
}

TEST(ContentFiles, DeepNestingRepeatedKeysAndOversizeAreRefusedNamingTheFile) {
    const struct Case {
        // Index into kLoaders.
        size_t loader;
        std::string text;
        // Part of the error to look for, with the file and, in most cases, the place inside it.
        std::string wanted;
    } cases[] = {
        // Deep inside a mover, where the whole piece list used to be copied recursively: this
        // ran out of stack.
        {0, spoiled("levels/ladder/01.json", R"("type": "finish")", R"("type": "hurdle", "size": [1,1,1],
             "mover": {"class": "Rotate", "tim": )" + nested(100000) + "}"),
         "levels/ladder/01.json: nested deeper than 16 levels in /pieces/"},
        {0, spoiled("levels/ladder/01.json", R"("reward": )", R"("reward": 7, "reward": )"),
         "levels/ladder/01.json: key \"reward\" is given twice in the top level"},
        {1, spoiled("vehicles.json", R"("colors": {)", R"("colors": {"x": )" + nested(20) + ", "),
         "vehicles.json: nested deeper than 16 levels in /vehicles/0/colors/x"},
        {1, spoiled("vehicles.json", R"("mass": 1200,)", R"("mass": 1200, "mass": 1e-39,)"),
         "vehicles.json: key \"mass\" is given twice in /vehicles/0"},
        {1, shipped("vehicles.json") + std::string(VehicleCatalog::kMaxFileBytes, ' '),
         "vehicles.json: larger than 256 KiB"},
        {2,
         spoiled("settings.json", R"("seed": 20240611,)",
                 R"("seed": 20240611, "deep": )" + nested(30000) + ","),
         "settings: nested deeper than 16 levels in /ads/simulation/deep"},
        {2, spoiled("settings.json", R"("seed": 20240611,)", R"("seed": 20240611, "seed": -1,)"),
         "settings: key \"seed\" is given twice in /ads/simulation"},
        {2, shipped("settings.json") + std::string(Settings::kMaxFileBytes, ' '),
         "settings: larger than 64 KiB"},
        {2, "[1, 2", "settings: not valid JSON"},
    };
    // The oversize cases append as many spaces as the limit allows bytes to a shipped file. The
    // text stays valid JSON but is over the limit by the file's own length, so size alone is the
    // reason to refuse it.
    for (const Case& c : cases) {
        SCOPED_TRACE(kLoaders[c.loader].name + (": " + c.wanted));
        std::string error;
        EXPECT_FALSE(kLoaders[c.loader].load(c.text, error));
        EXPECT_NE(error.find(c.wanted), std::string::npos) << error;
    }
    // Sixteen levels are allowed, and the shipped files load.
    nlohmann::json j;
    std::string error;
    // Exactly at the limit, to pin down that "deeper than 16" starts at 17.
    EXPECT_TRUE(ContentFile::parse(nested(ContentFile::kMaxDepth), "f", j, error)) << error;
    for (const Loader& l : kLoaders) {
        // Comparing with a std::string compares the characters; two plain char pointers would
        // compare addresses.
        const char* file = l.name == std::string("level")      ? "levels/ladder/01.json"
                           : l.name == std::string("vehicles") ? "vehicles.json"
                                                               : "settings.json";
        EXPECT_TRUE(l.load(shipped(file), error)) << error;
    }
}

TEST(ContentFiles, ReadingReportsWhatIsInTheWayInsteadOfThrowing) {
    TempDir dir("content-read");
    const fs::path file = dir.path / "f.json", loop = dir.path / "loop.json",
                   folder = dir.path / "folder.json";
    // The temporary stream closes at the end of the statement, so the four bytes are in the file
    // before it is read.
    std::ofstream(file) << "1234";
    fs::create_symlink("loop.json", loop);  // a link to itself
    fs::create_directory(folder);
    std::string text, error;
    EXPECT_EQ(ContentFile::look(file, "f", error), ContentFile::Presence::Present);
    EXPECT_EQ(ContentFile::look(dir.path / "none.json", "none", error), ContentFile::Presence::Absent);
    // A link to itself can be neither followed nor taken as missing, so it gets an answer of its
    // own instead of Absent.
    EXPECT_EQ(ContentFile::look(loop, "loop.json", error), ContentFile::Presence::Unknown);
    EXPECT_NE(error.find("loop.json: cannot be looked at (Too many levels of symbolic links)"),
              std::string::npos)
        << error;
    const struct {
        fs::path path;
        // The limit is inclusive: four bytes pass with 4 and are refused with 3. The message then
        // says 0 KiB because 3 / 1024 rounds down.
        size_t max;
        std::string wanted;  // empty: read
    } cases[] = {
        {file, 4, ""},
        {file, 3, "f: larger than 0 KiB"},
        {dir.path / "none.json", 100, "f: cannot be read (No such file or directory)"},
        {loop, 100, "f: cannot be read (Too many levels of symbolic links)"},
        {folder, 100, "f: cannot be read (not a regular file)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Emptied so that a message from the previous case cannot satisfy this one.
        error.clear();
        EXPECT_EQ(ContentFile::read(c.path, "f", c.max, text, error), c.wanted.empty());
        if (c.wanted.empty())
            EXPECT_EQ(text, "1234");
        else
            EXPECT_NE(error.find(c.wanted), std::string::npos) << error;
    }
}

// A ladder folder with a link loop where level 2 should be and a folder as level 3: the scene
// still loads, both are errors naming the file, and the levels around them are there.
TEST(ContentFiles, ALadderGoesOnPastFilesThatCannotBeLookedAtOrRead) {
    TempDir dir("content-ladder");
    Runtime rt;
    // The errors are expected here, so they are kept off the console; the log still records them
    // for the checks at the end.
    rt.log().setEchoLevel(LogLevel::Off);
    rt.contentDir = dir.path;
    const fs::path ladder = dir.path / "levels" / "ladder";
    fs::create_directories(ladder);
    fs::copy_file(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / "ladder" / "01.json", ladder / "01.json");
    fs::create_symlink("02.json", ladder / "02.json");
    fs::create_directory(ladder / "03.json");
    fs::copy_file(fs::path(LOOPLINE_CONTENT_DIR) / "levels" / "ladder" / "04.json", ladder / "04.json");
    LevelLoader::Ladder l = LevelLoader::loadLadder(rt, "ladder", 20);
    // Unreadable levels keep an empty place, so level n stays at index n - 1. The ladder ends
    // after level 4 although up to 20 were asked for.
    ASSERT_EQ(l.templates.size(), 4u);
    EXPECT_TRUE(l.templates[0]);
    EXPECT_FALSE(l.templates[1]);
    EXPECT_FALSE(l.templates[2]);
    EXPECT_TRUE(l.templates[3]);
    // A level that could not be loaded has a reward of 0, which keeps the rewards in step with the
    // templates.
    EXPECT_EQ(l.rewards[1], 0);
    EXPECT_GT(l.rewards[3], 0);
    EXPECT_TRUE(
        rt.log().contains("levels/ladder/02.json: cannot be looked at (Too many levels of symbolic links)"));
    EXPECT_TRUE(rt.log().contains("levels/ladder/03.json: cannot be read (not a regular file)"));
}

}  // namespace
}  // namespace ll
