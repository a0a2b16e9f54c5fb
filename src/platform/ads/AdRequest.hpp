#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ll {

// The targeting a mobile-network load carries.
class AdRequest {
  public:
    // The service's name for any emulator.
    static constexpr const char* kTestDeviceSimulator = "SIMULATOR";
    enum class Gender { Unknown, Male, Female };
    struct Date {
        int year = 0, month = 0, day = 0;
        bool operator==(const Date&) const = default;
    };

    class Builder;

    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    Gender gender = Gender::Unknown;
    std::optional<Date> birthday;
    std::optional<bool> childDirected;  // empty: not stated
    std::vector<std::pair<std::string, std::string>> extras;

    // One line for the service's log and for tests.
    std::string describe() const;
    bool operator==(const AdRequest&) const = default;
};

class AdRequest::Builder {
  public:
    Builder& addTestDevice(const std::string& id);
    Builder& addKeyword(const std::string& word);
    Builder& setGender(Gender g);
    Builder& setBirthday(int year, int month, int day);
    Builder& tagForChildDirectedTreatment(bool tagged);
    Builder& addExtra(const std::string& key, const std::string& value);
    AdRequest build() const { return r_; }

  private:
    AdRequest r_;
};

}  // namespace ll
