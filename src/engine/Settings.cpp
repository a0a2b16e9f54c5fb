/*
 * Reads the program's JSON settings, checks them against a fixed list of rules and then answers
 * lookups by JSON pointer. load reads a file and hands its text to loadText, which replaces the
 * stored document only once every rule has passed. The lookups give the caller's default when a
 * field is missing or of another type.
 */
#include "engine/Settings.hpp"

#include <fstream>
#include <regex>
#include <sstream>

namespace ll {

namespace {
// Returns the complaint, or an empty string when the value passes. get throws on a value that is
// not a string, so the kind must be checked first, as loadText does. The whole text has to match,
// so a port such as :8080 is refused.
std::string httpsAddress(const nlohmann::json& v) {
    const std::string s = v.get<std::string>();
    static const std::regex re(R"(https://[A-Za-z0-9.-]+(/[A-Za-z0-9._~%/?#&=+-]*)?)");
    return std::regex_match(s, re) ? "" : "must be an https:// address";
}
// Needs at least two parts joined by dots, each starting with a letter: game.one passes, game and
// game.1st do not.
std::string packageName(const nlohmann::json& v) {
    static const std::regex re(R"([A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+)");
    return std::regex_match(v.get<std::string>(), re) ? "" : "must be a package name like com.maker.game";
}
const char* kindName(Settings::Kind k) {
    switch (k) {
        case Settings::Kind::String: return "a string";
        case Settings::Kind::Number: return "a number";
        case Settings::Kind::Integer: return "a whole number";
        case Settings::Kind::Bool: return "true or false";
        default: return "an object";
    }
}
bool kindMatches(Settings::Kind k, const nlohmann::json& v) {
    switch (k) {
        case Settings::Kind::String: return v.is_string();
        case Settings::Kind::Number: return v.is_number();
        // A number written as 3.0 is parsed as floating point and fails here, though it passes as
        // a Number.
        case Settings::Kind::Integer: return v.is_number_integer();
        case Settings::Kind::Bool: return v.is_boolean();
        default: return v.is_object();
    }
}
}  // namespace

// Checked in this order, and the first rule that fails is the one reported.
const std::vector<Settings::Rule>& Settings::rules() {
    static const std::vector<Rule> list = {
        {"/app/applicationId", Kind::String, packageName},
        {"/app/privacyPolicyUrl", Kind::String, httpsAddress},
    };
    return list;
}

bool Settings::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Set before loadText, whose messages start with it.
    source_ = file.string();
    return loadText(ss.str(), error);
}

bool Settings::loadText(const std::string& text, std::string& error) {
    // The false turns exceptions off, so malformed text comes back as a discarded value. Valid
    // JSON such as [] is still refused, because the rules look up fields of an object.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = source_ + ": not a JSON object";
        return false;
    }
    for (const Rule& r : rules()) {
        nlohmann::json::json_pointer ptr(r.pointer);
        // at throws on a missing field, so contains has to come first.
        if (!j.contains(ptr)) {
            error = source_ + ": field " + r.pointer + " is missing";
            return false;
        }
        const auto& v = j.at(ptr);
        if (!kindMatches(r.kind, v)) {
            error = source_ + ": field " + r.pointer + " must be " + kindName(r.kind);
            return false;
        }
        // A rule without a check function asks only for presence and kind.
        if (r.check) {
            if (std::string why = r.check(v); !why.empty()) {
                error = source_ + ": field " + r.pointer + " " + why;
                return false;
            }
        }
    }
    json_ = std::move(j);
    return true;
}

// The pointer must be empty or start with '/', or building the json_pointer throws; this holds for
// number and flag too.
std::string Settings::text(const std::string& pointer, const std::string& def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_string() ? json_.at(p).get<std::string>() : def;
}
// Whole numbers count as well: 3 is returned as 3.0.
double Settings::number(const std::string& pointer, double def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_number() ? json_.at(p).get<double>() : def;
}
// Nothing is converted: 1 or "true" in the file gives def.
bool Settings::flag(const std::string& pointer, bool def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_boolean() ? json_.at(p).get<bool>() : def;
}

}  // namespace ll
