/*
 * Checks that a library's executable file mappings can be picked out of a maps listing, and that
 * releasing them frees memory while the code stays callable. The first test parses a hand-written
 * listing, so it does not depend on what is loaded. The second works on the running process's own
 * math library, with residentKb reading /proc/self/smaps before and after the release to show the
 * drop.
 */
#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "render/CodePages.hpp"

namespace ll {
namespace {

TEST(CodePagesTest, FindsOnlyTheLibrarysExecutableFileMappings) {
    // Just the second and sixth rows match: the others fail on permissions, have no file path, or
    // carry the name only in a directory.
    const std::string maps =
        "7f0000000000-7f0000100000 r--p 00000000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0000100000-7f0003400000 r-xp 00100000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0003400000-7f0003c00000 rw-p 03400000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0004000000-7f0004001000 r-xp 00000000 00:00 0 \n"
        "7f0005000000-7f0005100000 r-xp 00000000 08:01 12 /opt/libLLVM/lib/libother.so\n"
        "7f0006000000-7f0006200000 r-xp 00001000 08:01 13 /tmp/my libs/libLLVM.so\n"
        "7f0007000000-7f0007001000 r-xp 00000000 00:00 0 [vdso]\n"
        "7f0008000000-7f0008100000 rwxp 00000000 08:01 14 /usr/lib/libLLVM-jit.so\n"
        "garbage\n";
    const auto found = CodePages::find(maps, "libLLVM");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].begin, 0x7f0000100000u);
    EXPECT_EQ(found[0].end, 0x7f0003400000u);
    EXPECT_EQ(found[1].begin, 0x7f0006000000u);
    EXPECT_EQ(found[1].end, 0x7f0006200000u);
    EXPECT_TRUE(CodePages::find(maps, "").empty());
    EXPECT_TRUE(CodePages::find(maps, "libz3").empty());
}

// The resident size of this process's executable mappings of a library.
long residentKb(const std::string& library) {
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    long kb = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string first, perms;
        f >> first >> perms;
        // A mapping's header starts with an address range, while field lines start with a word
        // ending in a colon. The hyphen test goes first, so back() is never called on an empty
        // string.
        if (first.find('-') != std::string::npos && first.back() != ':') {
            const size_t slash = line.rfind('/');
            inside = perms == "r-xp" && slash != std::string::npos &&
                     line.find(library, slash) != std::string::npos;
        } else if (inside && first == "Rss:") {
            long v = 0;
            // The number already went into perms, so the stream is reloaded with what follows the
            // four characters of "Rss:".
            f.str(line.substr(4));
            f.clear();
            f >> v;
            kb += v;
        }
    }
    return kb;
}

TEST(CodePagesTest, ReleasedCodeStillRuns) {
    // Volatile keeps the compiler from working out the results itself, so each expression really
    // calls into the library.
    volatile double x = 0.5;
    const double before = std::cos(x) + std::exp(x);
    const long residentBefore = residentKb("libm.so");
    ASSERT_GT(residentBefore, 0);
    const CodePages libm("libm.so");
    ASSERT_GT(libm.bytes(), 0u);
    EXPECT_EQ(libm.release(), libm.bytes());
    // Measured before the next cos or exp, which would bring pages back in.
    EXPECT_LT(residentKb("libm.so"), residentBefore);
    // Mapped again from the file on the next call, and again after a second release.
    EXPECT_EQ(std::cos(x) + std::exp(x), before);
    libm.release();
    EXPECT_EQ(std::cos(x) + std::exp(x), before);
    EXPECT_EQ(CodePages("no-such-library").release(), 0u);
}

}  // namespace
}  // namespace ll
#endif
