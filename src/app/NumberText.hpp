#pragma once
#include <string_view>

namespace ll {

// Numbers as the command line and scripts take them: plain decimal text only, so "nan", "inf",
// hex, a leading space or a trailing word are refused instead of read as something else.
class NumberText {
  public:
    // A finite number such as 0.5, -3, 1e-4.
    static bool finite(std::string_view s, double& out);
    // A finite number a float can hold.
    static bool finiteFloat(std::string_view s, float& out);
    // A whole number written as digits (an optional '-' first) that an int can hold.
    static bool whole(std::string_view s, int& out);
};

}  // namespace ll
