/*
 * Checks the JSON text of the settings against a table of rules and answers typed lookups from the
 * accepted tree. The helpers at the top build the rules' value checks, which return an empty
 * string for a good value and otherwise the words that follow the field's name in the error.
 * Loading first refuses fields that no rule knows, then walks the rules in order for missing
 * fields, wrong kinds and bad values, stopping at the first fault. The new tree replaces the old
 * one only after every rule has passed, so a failed load leaves the earlier values readable.
 */
#include "engine/services/Settings.hpp"

#include <cstdio>
#include <set>
#include <string_view>

#include "engine/services/ContentFile.hpp"
#include "engine/services/IdForm.hpp"

namespace ll {

namespace {
std::string httpsAddress(const nlohmann::json& v) {
    // https://HOST[/PATH]: the host has no '/', so the first one after the scheme starts the path.
    const std::string s = v.get<std::string>();
    const std::string_view scheme = "https://";
    // compare stops at the end of a text shorter than the scheme, so it fails without throwing,
    // and the substr below runs only once the scheme is known to be there.
    bool ok = s.compare(0, scheme.size(), scheme) == 0;
    if (ok) {
        const std::string_view rest = std::string_view(s).substr(scheme.size());
        const size_t slash = rest.find('/');
        ok = IdForm::matches("[A-Za-z0-9.-]+", rest.substr(0, slash)) &&
             (slash == std::string_view::npos ||
              IdForm::matches("/[A-Za-z0-9._~%/?#&=+-]*", rest.substr(slash)));
    }
    return ok ? "" : "must be an https:// address";
}
// Cuts one word per round: "com.maker.game" counts 3 words and passes, while "game" ends with 1
// and is refused.
std::string packageName(const nlohmann::json& v) {
    // Two or more words joined by dots, each a letter and then letters, digits or '_'.
    const std::string s = v.get<std::string>();
    std::string_view rest = s;
    int words = 0;
    bool ok = true;
    while (ok) {
        const size_t dot = rest.find('.');
        ok = IdForm::matches("[A-Za-z][A-Za-z0-9_]*", rest.substr(0, dot));
        ++words;
        if (dot == std::string_view::npos) break;
        // A trailing dot leaves an empty rest, not an error: "com." goes round once more and the
        // empty word fails the pattern.
        rest = rest.substr(dot + 1);
    }
    return ok && words >= 2 ? "" : "must be a package name like com.maker.game";
}
// Ad network ids: each network has its own form.
using Check = std::function<std::string(const nlohmann::json&)>;
// The returned check keeps pattern as a bare pointer, so it must outlive the rule, as string
// literals do; what is copied.
Check form(const char* pattern, const char* what) {
    return [pattern, what = std::string(what)](const nlohmann::json& v) {
        return IdForm::matches(pattern, v.get<std::string>()) ? std::string() : "must be " + what;
    };
}
Check between(double lo, double hi) {
    return [lo, hi](const nlohmann::json& v) {
        const double d = v.get<double>();
        char buf[96];
        std::snprintf(buf, sizeof buf, "must lie between %g and %g", lo, hi);
        return d >= lo && d <= hi ? std::string() : std::string(buf);
    };
}
// The range is captured by copy because rules() passes temporaries that are gone before the check
// runs.
Check within(const ContentFile::Range& r) {
    return [r](const nlohmann::json& v) { return r.holds(v) ? std::string() : "must be " + r.text(); };
}
const char* const kAdUnit = "ca-app-pub-[0-9]{16}/[0-9]{10}";
const char* const kAdUnitWhat = "an ad-unit id like ca-app-pub-<16 digits>/<10 digits>";
const char* kindName(Settings::Kind k) {
    switch (k) {
        case Settings::Kind::String:
            return "a string";
        case Settings::Kind::Number:
            return "a number";
        case Settings::Kind::Integer:
            return "a whole number";
        case Settings::Kind::Bool:
            return "true or false";
        default:
            return "an object";
    }
}
// Number takes whole and fractional values alike; Integer goes by how the value was written, so 5
// passes and 5.0 does not.
bool kindMatches(Settings::Kind k, const nlohmann::json& v) {
    switch (k) {
        case Settings::Kind::String:
            return v.is_string();
        case Settings::Kind::Number:
            return v.is_number();
        case Settings::Kind::Integer:
            return v.is_number_integer();
        case Settings::Kind::Bool:
            return v.is_boolean();
        default:
            return v.is_object();
    }
}
}  // namespace

const std::vector<Settings::Rule>& Settings::rules() {
    // Built once, on the first call. The order of the entries decides which fault is reported when
    // a file has several.
    static const std::vector<Rule> list = {
        {"/app/applicationId", Kind::String, packageName},
        {"/app/privacyPolicyUrl", Kind::String, httpsAddress},
        {"/ads/engineVideo/gameId", Kind::String, form("[0-9]{7}", "a game id of 7 digits")},
        {"/ads/engineVideo/rewardedPlacementId", Kind::String,
         form("[!-~]{13}", "a placement id of 13 characters")},
        {"/ads/engineVideo/defaultPlacementId", Kind::String, form("[A-Za-z0-9_]+", "a placement id")},
        {"/ads/social/interstitialId", Kind::String,
         form("[0-9]+_[0-9]+", "a placement id like <digits>_<digits>")},
        {"/ads/social/rewardedId", Kind::String,
         form("[0-9]+_[0-9]+", "a placement id like <digits>_<digits>")},
        {"/ads/mobile/applicationId", Kind::String,
         form("ca-app-pub-[0-9]{16}~[0-9]{10}", "an application id like ca-app-pub-<16 digits>~<10 digits>")},
        {"/ads/mobile/interstitialId", Kind::String, form(kAdUnit, kAdUnitWhat)},
        {"/ads/mobile/rewardedId", Kind::String, form(kAdUnit, kAdUnitWhat)},
        {"/ads/mobile/bannerId", Kind::String, form(kAdUnit, kAdUnitWhat)},
        {"/ads/mobile/testDeviceId", Kind::String,
         form("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}",
              "a device id of the form 8-4-4-4-12 hexadecimal digits")},
        {"/ads/simulation/seed", Kind::Integer, within({0, 4294967295.0, false, true})},
        {"/ads/simulation/fillRate", Kind::Number, between(0, 1)},
        {"/ads/simulation/loadDelay", Kind::Number, between(0, 600)},
        {"/ads/simulation/videoLength", Kind::Number, between(0.1, 600)},
        {"/ads/simulation/interstitialLength", Kind::Number, between(0, 600)},
        {"/ads/simulation/skipAfter", Kind::Number, between(0, 600)},
        {"/ads/simulation/rewardAmount", Kind::Number, within({0, 1000000})},
        {"/ads/simulation/rewardType", Kind::String, form("[!-~]{1,40}", "a word of 1 to 40 characters")},
    };
    return list;
}

bool Settings::load(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!ContentFile::read(file, file.string(), kMaxFileBytes, text, error)) return false;
    // Set before loadText, whose messages begin with it; a failed read leaves the earlier name in
    // place.
    source_ = file.string();
    return loadText(text, error);
}

bool Settings::loadText(const std::string& text, std::string& error) {
    nlohmann::json j;
    // Repeated here for callers that pass text directly. Exactly 65536 bytes still pass.
    if (text.size() > kMaxFileBytes) {
        error = source_ + ": larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
        return false;
    }
    if (!ContentFile::parse(text, source_, j, error)) return false;
    if (!j.is_object()) {
        error = source_ + ": not a JSON object";
        return false;
    }
    // Every field is a rule's, or an object on the way to one: anything else is a typo.
    std::set<std::string> fields, groups{""};
    for (const Rule& r : rules()) {
        fields.insert(r.pointer);
        // The search starts at 1 to skip the leading slash: "/ads/mobile/bannerId" adds the groups
        // "/ads" and "/ads/mobile".
        for (size_t i = r.pointer.find('/', 1); i != std::string::npos; i = r.pointer.find('/', i + 1))
            groups.insert(r.pointer.substr(0, i));
    }
    // Objects still to be visited, each with its pointer text. The addresses point into j, so j
    // must not change during the walk.
    std::vector<std::pair<std::string, const nlohmann::json*>> open{{"", &j}};
    while (!open.empty()) {
        // Copied out before the pop, since emplace_back below may move the vector's storage.
        auto [at, obj] = open.back();
        open.pop_back();
        for (auto& [k, v] : obj->items()) {
            std::string p = at + "/";
            // JSON pointer escaping keeps a key with a slash apart from real nesting: the root key
            // "ads/mobile" becomes "/ads~1mobile", which is unknown, not the group "/ads/mobile".
            for (char ch : k) p += ch == '~' ? "~0" : ch == '/' ? "~1" : std::string(1, ch);
            if (groups.count(p)) {
                if (v.is_object()) open.emplace_back(p, &v);  // else its fields show as missing below
            } else if (!fields.count(p)) {
                error = source_ + ": field " + (p.size() > 80 ? p.substr(0, 80) + "..." : p) + " is unknown";
                return false;
            }
        }
    }
    for (const Rule& r : rules()) {
        nlohmann::json::json_pointer ptr(r.pointer);
        // Also false when a parent is not an object, so "ads": 5 is reported as the first missing
        // field under /ads. at() below would throw on an absent field.
        if (!j.contains(ptr)) {
            error = source_ + ": field " + r.pointer + " is missing";
            return false;
        }
        const auto& v = j.at(ptr);
        // Must come before the check, which reads the value with get and would throw on another
        // kind.
        if (!kindMatches(r.kind, v)) {
            error = source_ + ": field " + r.pointer + " must be " + kindName(r.kind);
            return false;
        }
        // Long texts are refused before any pattern sees them.
        if (v.is_string() && v.get_ref<const std::string&>().size() > kMaxText) {
            error = source_ + ": field " + r.pointer + " must be at most " + std::to_string(kMaxText) +
                    " characters";
            return false;
        }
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

// Returns def for an absent field or one of another kind, but a stored empty string is returned as
// it is. A pointer that is not empty must start with '/', or the json_pointer constructor throws.
std::string Settings::text(const std::string& pointer, const std::string& def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_string() ? json_.at(p).get<std::string>() : def;
}
// Whole numbers are converted to double as well.
double Settings::number(const std::string& pointer, double def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_number() ? json_.at(p).get<double>() : def;
}
// Only true and false count; a stored 0 or 1 gives def.
bool Settings::flag(const std::string& pointer, bool def) const {
    nlohmann::json::json_pointer p(pointer);
    return json_.contains(p) && json_.at(p).is_boolean() ? json_.at(p).get<bool>() : def;
}

}  // namespace ll
