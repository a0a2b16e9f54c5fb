// The tests' own main: every layer's classes are named before any test runs, as the game does.
#include <gtest/gtest.h>

#include "app/GameSetup.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ll::GameSetup::registerClasses();
    return RUN_ALL_TESTS();
}
