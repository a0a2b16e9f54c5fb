#pragma once
#include <climits>
#include <string>

namespace ll {

// Keys built at run time from a vehicle number: "Bus" + N + "Status" and "Video" + N.
inline std::string busStatusKey(int n) { return "Bus" + std::to_string(n) + "Status"; }
inline std::string videoKey(int n) { return "Video" + std::to_string(n); }

// Steps of stored numbers, defined for every value a store can hold (a store may hold anything).
// A level number stops at the ends of the int range, which lie outside every ladder anyway.
inline int levelAbove(int n) { return n < INT_MAX ? n + 1 : n; }
inline int levelBelow(int n) { return n > INT_MIN ? n - 1 : n; }
// A counter starts again from 0 past the top, so its lowest bit keeps alternating.
inline int countOn(int n) { return n < INT_MAX ? n + 1 : 0; }

}  // namespace ll
