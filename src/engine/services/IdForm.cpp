/*
 * Checks whether a whole text fits a small pattern, in two passes. The pattern is first turned
 * into a row of atoms, each a set of allowed bytes with a least and a greatest count. A recursive
 * search then gives each atom a run of the text and backs off when the rest does not fit. Nothing
 * is kept between calls, so each check compiles its pattern anew.
 */
#include "engine/services/IdForm.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace ll {

namespace {

struct Atom {
    bool set[256] = {};
    size_t min = 1, max = 1;
};

// Reads the count after an atom, if any.
void count(std::string_view f, size_t& i, Atom& a) {
    if (i >= f.size()) return;
    const char c = f[i];
    if (c == '*' || c == '+' || c == '?') {
        a.min = c == '+' ? 1 : 0;
        // With npos as the maximum, the end of the text stops the run first.
        a.max = c == '?' ? 1 : std::string::npos;
        ++i;
    } else if (c == '{') {
        const size_t close = f.find('}', i);
        const std::string inner(f.substr(i + 1, close - i - 1));
        const size_t comma = inner.find(',');
        a.min = std::strtoul(inner.c_str(), nullptr, 10);
        a.max = comma == std::string::npos ? a.min : std::strtoul(inner.c_str() + comma + 1, nullptr, 10);
        i = close + 1;
    }
}

std::vector<Atom> compile(std::string_view f) {
    std::vector<Atom> atoms;
    size_t i = 0;
    while (i < f.size()) {
        Atom a;
        if (f[i] == '[') {
            const size_t close = f.find(']', i + 1);
            const std::string_view body = f.substr(i + 1, close - i - 1);
            for (size_t k = 0; k < body.size(); ++k) {
                const auto lo = static_cast<unsigned char>(body[k]);
                // A '-' makes a range only between two characters: [a-c] sets a, b and c, while
                // [a-] sets a and '-'.
                if (k + 2 < body.size() && body[k + 1] == '-') {
                    const auto hi = static_cast<unsigned char>(body[k + 2]);
                    for (unsigned c = lo; c <= hi; ++c) a.set[c] = true;
                    k += 2;
                } else {
                    a.set[lo] = true;
                }
            }
            i = close + 1;
        } else {
            a.set[static_cast<unsigned char>(f[i])] = true;
            ++i;
        }
        count(f, i, a);
        atoms.push_back(a);
    }
    return atoms;
}

// Longest run first, as a backtracking match does; the texts are short.
bool match(const std::vector<Atom>& atoms, size_t n, std::string_view t) {
    if (n == atoms.size()) return t.empty();
    const Atom& a = atoms[n];
    size_t run = 0;
    while (run < t.size() && run < a.max && a.set[static_cast<unsigned char>(t[run])]) ++run;
    // Tries k from run down to a.min; a run shorter than a.min fails at once. For a*ab on "aab"
    // the run is 2, which leaves only "b", so k drops to 1 and "ab" fits the rest.
    for (size_t k = run + 1; k-- > a.min;)
        if (match(atoms, n + 1, t.substr(k))) return true;
    return false;
}

}  // namespace

bool IdForm::matches(std::string_view form, std::string_view text) {
    return match(compile(form), 0, text);
}

}  // namespace ll
