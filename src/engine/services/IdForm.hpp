#pragma once
#include <string_view>

namespace ll {

// The forms of the ids in the settings file, checked without std::regex (which builds a
// locale-aware table for every bracket at start-up: most of the cost of reading the settings).
// A form is a row of atoms, each a literal character or a class [...] of single characters and
// ranges a-z (a '-' first or last is itself), with an optional count: {n}, {m,n}, *, + or ?.
// The whole text must match, as std::regex_match would.
class IdForm {
  public:
    static bool matches(std::string_view form, std::string_view text);
};

}  // namespace ll
