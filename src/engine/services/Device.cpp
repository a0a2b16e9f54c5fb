/*
 * Turns calendar dates into day counts and checked text, and answers for the machine: network
 * reachability, today's date, opening addresses, screen and quality settings. A fixed date or
 * reachability, when set, wins over the system's answer. Setters store the new state first and
 * then call the listener, if there is one, so a listener that reads it back sees the new values.
 */
#include "engine/services/Device.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/services/Log.hpp"

extern char** environ;

namespace ll {

// Days since 1970-01-01. Years are counted from March, so the leap day falls last and month
// lengths follow one formula. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080,
// giving 584388 + 135080 - 719468 = 0.
long LocalDate::dayNumber() const {
    // Days from civil (proleptic Gregorian), valid for every date the game meets.
    int y = year - (month <= 2);
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool LocalDate::parse(const std::string& text, LocalDate& out) {
    int y, m, d;
    char tail;
    // A count of 3 means nothing followed the day; one more character would fill tail and make it
    // 4.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (m < 1 || m > 12 || d < 1 || y < 1970) return false;
    // A day past the month's end would silently count as a day of the next month.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month was checked above, so the index stays in the table. 2024-02-30 fails here, as 30 >
    // 28 + 1.
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    // Digits only: sscanf would also take "+5" or " 5".
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9') return false;
    out = {y, m, d};
    return true;
}

std::string LocalDate::text() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

Reachability Device::reachability() const {
    if (fixedReach_) return *fixedReach_;
    const auto now = std::chrono::steady_clock::now();
    if (seenReach_ && now - seenAt_ < std::chrono::seconds(1)) return *seenReach_;
    // Stamped before the query, so a failed one also counts as NotReachable for the next second.
    seenAt_ = now;
    seenReach_ = Reachability::NotReachable;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return *seenReach_;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface may have no address, so that is tested before its family is read.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        int fam = a->ifa_addr->sa_family;
        found = fam == AF_INET || fam == AF_INET6;
    }
    freeifaddrs(list);
    seenReach_ = found ? Reachability::LocalNetwork : Reachability::NotReachable;
    return *seenReach_;
}

bool Device::openUrl(const std::string& url) {
    const bool https = url.rfind("https://", 0) == 0;
    const bool market = url.rfind("market://", 0) == 0;
    const bool clean =
        std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (!(https || market) || !clean) {
        log_.warning("Refused to open an address that is not https:// or market://: " + url);
        return false;
    }
    lastUrl_ = url;
    log_.info("Open address: " + url);
    // True here means accepted and recorded in lastUrl_, not that anything was launched.
    if (!external_ || !https) return true;
    // One argument vector, no shell: the address cannot become a command.
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        log_.warning("xdg-open is not available; address not opened.");
        return false;
    }
    // Reap it later without blocking the game.
    waitpid(pid, nullptr, WNOHANG);
    return true;
}

LocalDate Device::today() const {
    if (fixedDate_) return *fixedDate_;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void Device::setResolution(int w, int h, bool full) {
    screenWidth = w;
    screenHeight = h;
    fullScreen = full;
    if (onResolutionChanged) onResolutionChanged(w, h, full);
}

void Device::setQualityLevel(int level, bool applyExpensiveChanges) {
    // Out-of-range levels are pulled in, so 7 becomes 5, and the listener gets the stored value.
    quality_ = std::clamp(level, 0, 5);
    (void)applyExpensiveChanges;  // every change is applied at once here
    if (onQualityChanged) onQualityChanged(quality_);
}

}  // namespace ll
