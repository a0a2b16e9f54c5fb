/*
 * Fills an ad request through chained setters, each returning the builder, and prints it as one
 * line of text. Values are stored as given, without checks: test devices, keywords and extras pile
 * up in call order with duplicates kept, while gender, birthday and the child-directed tag keep
 * the last value set.
 */
#include "platform/ads/AdRequest.hpp"

#include <cstdio>

namespace ll {

AdRequest::Builder& AdRequest::Builder::addTestDevice(const std::string& id) {
    r_.testDevices.push_back(id);
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addKeyword(const std::string& word) {
    r_.keywords.push_back(word);
    return *this;
}
AdRequest::Builder& AdRequest::Builder::setGender(Gender g) {
    r_.gender = g;
    return *this;
}
AdRequest::Builder& AdRequest::Builder::setBirthday(int year, int month, int day) {
    r_.birthday = Date{year, month, day};
    return *this;
}
AdRequest::Builder& AdRequest::Builder::tagForChildDirectedTreatment(bool tagged) {
    r_.childDirected = tagged;
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addExtra(const std::string& key, const std::string& value) {
    r_.extras.emplace_back(key, value);
    return *this;
}

// Empty lists still print their brackets, as in "test devices [a, b] keywords []", while an unset
// birthday or tag is left out.
std::string AdRequest::describe() const {
    std::string s = "test devices [";
    for (size_t i = 0; i < testDevices.size(); ++i) s += (i ? ", " : "") + testDevices[i];
    s += "] keywords [";
    for (size_t i = 0; i < keywords.size(); ++i) s += (i ? ", " : "") + keywords[i];
    s += "] gender ";
    s += gender == Gender::Male ? "male" : gender == Gender::Female ? "female" : "unknown";
    if (birthday) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " birthday %04d-%02d-%02d", birthday->year, birthday->month,
                      birthday->day);
        s += buf;
    }
    // Tests whether the tag was set, not its value, so an explicit false is still printed.
    if (childDirected) s += std::string(" child-directed ") + (*childDirected ? "true" : "false");
    for (auto& [k, v] : extras) s += " " + k + "=" + v;
    return s;
}

}  // namespace ll
