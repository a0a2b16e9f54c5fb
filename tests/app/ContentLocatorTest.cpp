// Which content folder a program picks, installed or in a build folder.
#include <gtest/gtest.h>

#include <fstream>

#include "app/ContentLocator.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// A folder counts as content once it holds settings.json; for the lookup an empty JSON object is
// enough.
void makeContent(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "settings.json") << "{}";
}

TEST(ContentLocator, InstalledPlaceWinsThenSourceTree) {
    const fs::path root = fs::path(LOOPLINE_TEST_TMP) / "content-locator";
    fs::remove_all(root);
    const fs::path prefix = root / "prefix";
    const fs::path source = root / "source" / "content";
    const fs::path empty = root / "empty";
    fs::create_directories(prefix / "bin");
    fs::create_directories(empty);
    struct Case {
        const char* what;
        bool installed, inSource;
        // An empty path means that no content was found.
        fs::path want;
    };
    const Case cases[] = {
        {"installed and source", true, true, prefix / "share" / "loopline"},
        {"installed only", true, false, prefix / "share" / "loopline"},
        {"source only", false, true, source},
        {"neither", false, false, fs::path()},
    };
    for (const Case& c : cases) {
        // Both places are cleared first, since a folder left by the case before would make "source
        // only" or "neither" find the wrong one.
        fs::remove_all(prefix / "share");
        fs::remove_all(source);
        if (c.installed) makeContent(prefix / "share" / "loopline");
        if (c.inSource) makeContent(source);
        // The program file itself is never created under bin: the installed place follows from its
        // path alone, as ../share/loopline.
        EXPECT_EQ(ContentLocator::find(prefix / "bin" / "loopline", source), c.want) << c.what;
    }
    // A share/loopline folder without the settings file is not content.
    fs::remove_all(prefix / "share");
    fs::create_directories(prefix / "share" / "loopline");
    makeContent(source);
    EXPECT_EQ(ContentLocator::find(prefix / "bin" / "loopline", source), source);
    // With no program path there is no installed place to derive, and the source tree still has to
    // be found.
    EXPECT_EQ(ContentLocator::find(fs::path(), source), source);
    fs::remove_all(root);
}

TEST(ContentLocator, KnowsItsOwnProgram) {
    const fs::path self = ContentLocator::executable();
    // Stops here on an empty path, as the check below would say nothing useful about it.
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(fs::is_regular_file(self));
}

}  // namespace
}  // namespace ll
