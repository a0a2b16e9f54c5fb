/*
 * Parses whole strings into numbers with std::from_chars. Each function writes `out` only on
 * success, so a caller's default survives a refused text.
 */
#include "app/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace ll {

bool NumberText::finite(std::string_view s, double& out) {
    if (s.empty()) return false;
    // from_chars takes "inf" and "nan" as numbers; nothing else it takes starts with a letter.
    const char c = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
    // Looks past one minus sign, so "-inf" is refused at its 'i'; a leading '+' fails too, while
    // ".5" passes.
    if (!(c >= '0' && c <= '9') && c != '.') return false;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool NumberText::finiteFloat(std::string_view s, float& out) {
    double v;
    // 1e39 is a finite double but lies beyond the float range, and is refused here before the
    // cast.
    if (!finite(s, v) || std::abs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

bool NumberText::whole(std::string_view s, int& out) {
    if (s.empty() || s[0] == '+') return false;
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace ll
