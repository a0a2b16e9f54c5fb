#pragma once
#include <string>

namespace ll {

// Keys built at run time from a vehicle number: "Bus" + N + "Status" and "Video" + N.
inline std::string busStatusKey(int n) { return "Bus" + std::to_string(n) + "Status"; }
inline std::string videoKey(int n) { return "Video" + std::to_string(n); }

}  // namespace ll
