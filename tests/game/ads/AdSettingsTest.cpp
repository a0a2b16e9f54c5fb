/*
 * Checks which values the settings loader accepts, starting from the real settings.json instead of
 * a made-up one. The file as it stands must load first. After that each case patches one value
 * into a fresh copy of the JSON, loads its text into new Settings and expects a refusal that names
 * the field. The last part pins the wording of two range messages and the top of the seed range.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Runtime.hpp"
#include "engine/services/Settings.hpp"

namespace ll {
namespace {

nlohmann::json shipped() {
    std::ifstream in(std::filesystem::path(LOOPLINE_CONTENT_DIR) / "settings.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str());
}

TEST(AdSettings, TheShippedIdsHaveTheirNetworksFormAndAWrongOneIsNamed) {
    Settings ok;
    std::string err;
    ASSERT_TRUE(ok.loadText(shipped().dump(), err)) << err;
    struct Case {
        const char* pointer;
        nlohmann::json value;
    };
    // Many rows are near misses: 123456 and 12345678 are refused as a gameId with six and eight
    // digits, and the applicationId and interstitialId rows each carry the other's separator, /
    // for ~.
    for (const Case& c : std::vector<Case>{
             {"/ads/engineVideo/gameId", "123456"},
             {"/ads/engineVideo/gameId", "12345678"},
             {"/ads/engineVideo/gameId", "12a4567"},
             {"/ads/engineVideo/rewardedPlacementId", "rewardedVide"},
             {"/ads/engineVideo/rewardedPlacementId", "rewarded Vide"},
             {"/ads/mobile/applicationId", "ca-app-pub-7421093385160274/5190384726"},
             {"/ads/mobile/interstitialId", "ca-app-pub-7421093385160274~8316402957"},
             {"/ads/mobile/rewardedId", "ca-app-pub-742109338516027/2049736518"},
             {"/ads/mobile/bannerId", "pub-7421093385160274/6672015843"},
             {"/ads/mobile/testDeviceId", "3f6c9a12-7b4e-4d21-9c08-5e1a7d3b2f9"},
             {"/ads/mobile/testDeviceId", "3f6c9a12-7b4e-4d21-9c08-5e1a7d3b2fzz"},
             {"/ads/social/rewardedId", "482915603377164-482917860043605"},
             {"/ads/simulation/fillRate", 1.5},
             {"/ads/simulation/seed", "7"},
             // Numbers the simulation cannot use, and fields nothing reads (typos).
             {"/ads/simulation/seed", -1},
             {"/ads/simulation/seed", 18446744073709551615ULL},
             {"/ads/simulation/seed", 4294967296LL},
             {"/ads/simulation/rewardAmount", 1e308},
             {"/ads/simulation/rewardAmount", -1e308},
             {"/ads/simulation/rewardType", ""},
             {"/ads/simulation/seedd", 7},
             {"/ads/mobile/bannerID", "ca-app-pub-7421093385160274/6672015843"},
             {"/extra", true},
             {"/app/privacyPolicyUrl", "https://quorvane.example.com/" + std::string(300, 'p')},
         }) {
        nlohmann::json j = shipped();
        // Indexing with a JSON pointer creates a member that is not there, so the misspelt seedd
        // and bannerID rows add a field instead of throwing.
        j[nlohmann::json::json_pointer(c.pointer)] = c.value;
        Settings s;
        std::string why;
        EXPECT_FALSE(s.loadText(j.dump(), why)) << c.pointer << " = " << c.value;
        // The message must name the patched field, or a refusal for some other reason would pass.
        EXPECT_NE(why.find(c.pointer), std::string::npos) << why;
    }
    // The messages give the allowed range.
    nlohmann::json j = shipped();
    j["ads"]["simulation"]["seed"] = -1;
    Settings s;
    EXPECT_FALSE(s.loadText(j.dump(), err));
    EXPECT_NE(err.find("/ads/simulation/seed must be a whole number from 0 to 4294967295"), std::string::npos)
        << err;
    j = shipped();
    j["ads"]["simulation"]["rewardAmount"] = 1e308;
    EXPECT_FALSE(s.loadText(j.dump(), err));
    EXPECT_NE(err.find("/ads/simulation/rewardAmount must be from 0 to 1000000"), std::string::npos) << err;
    j = shipped();
    // The largest seed that fits 32 bits loads, while 4294967296 in the table, one higher, does
    // not.
    j["ads"]["simulation"]["seed"] = 4294967295LL;
    EXPECT_TRUE(s.loadText(j.dump(), err)) << err;
}

}  // namespace
}  // namespace ll
