#pragma once
#include <string>

namespace ll {

// A level's medal times in seconds; all 0 when the level has none.
struct Medals {
    float author = 0, gold = 0, silver = 0, bronze = 0;

    bool any() const { return author > 0; }
    // "author", "gold", "silver", "bronze" or "none" for a run of this many milliseconds. A time
    // counts when it is at or under the medal's time (to the millisecond).
    std::string earned(int millis) const;
    // The next medal to aim for and its time in seconds, for a run that has this best (0: none
    // yet); empty when the author time is beaten already.
    std::string next(int bestMillis, float& seconds) const;
    // The thresholds from an author time: what a good, a fair and a slow player may drive.
    static Medals fromAuthor(float authorSeconds);
    static int rank(const std::string& medal);  // none 0 ... author 4
};

}  // namespace ll
