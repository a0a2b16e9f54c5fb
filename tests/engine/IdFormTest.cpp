// The id forms of the settings file agree with std::regex_match, which they stand in for, on valid
// ids and on every near miss: each character dropped, doubled or replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine/services/IdForm.hpp"
#include "engine/services/Settings.hpp"

namespace ll {
namespace {

std::vector<std::string> nearMisses(const std::string& valid) {
    const std::string swaps = "0a_Z.-/~ %!";
    std::vector<std::string> out{valid, "", valid + valid};
    for (size_t i = 0; i < valid.size(); ++i) {
        out.push_back(valid.substr(0, i) + valid.substr(i + 1));
        out.push_back(valid.substr(0, i + 1) + valid.substr(i));
        for (char c : swaps) {
            std::string s = valid;
            s[i] = c;
            out.push_back(s);
        }
    }
    for (char c : swaps) out.push_back(valid + c);
    return out;
}

TEST(IdForm, AgreesWithRegexMatchOnEveryFormTheSettingsUse) {
    const struct {
        const char* form;
        const char* valid;
    } cases[] = {
        {"[0-9]{7}", "3918406"},
        {"[!-~]{13}", "rewardedVideo"},
        {"[A-Za-z0-9_]+", "video_1"},
        {"[0-9]+_[0-9]+", "482915603377164_482917203377004"},
        {"ca-app-pub-[0-9]{16}~[0-9]{10}", "ca-app-pub-7421093385160274~5190384726"},
        {"ca-app-pub-[0-9]{16}/[0-9]{10}", "ca-app-pub-7421093385160274/8316402957"},
        {"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}",
         "3f6c9a12-7b4e-4d21-9c08-5e1a7d3b2f90"},
        {"[!-~]{1,40}", "coins"},
        // Counts and classes the forms above do not show, and a run that must give characters back.
        {"[a-c]*b", "aab"},
        {"x?[0-9-]+", "x12-3"},
        {"[.-]+/[a-z]{2,3}", "..-/ab"},
    };
    for (const auto& c : cases) {
        const std::regex re(c.form);
        for (const std::string& text : nearMisses(c.valid))
            EXPECT_EQ(IdForm::matches(c.form, text), std::regex_match(text, re))
                << c.form << " on \"" << text << '"';
    }
}

// The two hand-written checks of the settings, the address and the package name, against the
// expressions they replace.
TEST(IdForm, SettingsAddressAndPackageNameAgreeWithTheirExpressions) {
    const std::regex address(R"(https://[A-Za-z0-9.-]+(/[A-Za-z0-9._~%/?#&=+-]*)?)");
    const std::regex package(R"([A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+)");
    std::ifstream in(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "settings.json");
    const nlohmann::json shipped = nlohmann::json::parse(in);
    const struct {
        const char* pointer;
        const std::regex& re;
        std::vector<std::string> valid;
    } cases[] = {
        {"/app/privacyPolicyUrl",
         address,
         {"https://quorvane.example.com/privacy?x=1#a", "https://a.b", "https://h/"}},
        {"/app/applicationId", package, {"com.quorvane.loopline", "a.b", "A_1.b2.c_"}},
    };
    for (const auto& c : cases) {
        for (const std::string& v : c.valid) {
            for (const std::string& text : nearMisses(v)) {
                nlohmann::json j = shipped;
                j[nlohmann::json::json_pointer(c.pointer)] = text;
                Settings s;
                std::string why;
                EXPECT_EQ(s.loadText(j.dump(), why), std::regex_match(text, c.re))
                    << c.pointer << " = \"" << text << "\": " << why;
            }
        }
    }
}

}  // namespace
}  // namespace ll
