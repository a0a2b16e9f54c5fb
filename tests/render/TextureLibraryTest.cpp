#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include <vector>

#include "render/TextureLibrary.hpp"

namespace ll {
namespace {

TEST(TextureLibraryMips, EachLevelDownIsTheRoundedMeanOfTheTexelsAboveIt) {
    const struct {
        const char* what;
        int w, h, channels;
        std::vector<unsigned char> above, below;
    } cases[] = {
        // Two channels kept apart; a mean of 1.5 rounds up.
        {"2x2 in two channels", 2, 2, 2, {0, 255, 1, 255, 2, 0, 3, 0}, {2, 128}},
        {"4x2 to 2x1", 4, 2, 1, {0, 0, 100, 200, 0, 0, 100, 200}, {0, 150}},
        // A side one texel long halves the other only.
        {"a 4x1 row", 4, 1, 1, {10, 20, 30, 50}, {15, 40}},
        {"a 1x2 column", 1, 2, 1, {200, 100}, {150}},
        // An odd side is floored, as GL sizes its levels: the last column falls away.
        {"3x2, odd width", 3, 2, 1, {0, 0, 90, 0, 0, 90}, {0}},
        {"1x1 stays", 1, 1, 3, {7, 8, 9}, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        TextureLibrary::halve(c.above.data(), c.w, c.h, c.channels, out);
        EXPECT_EQ(out, c.below) << c.what;
    }
}

}  // namespace
}  // namespace ll
#endif
