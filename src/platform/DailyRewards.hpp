#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

// The daily-prize panel of the garage: claims today's prize and raises the prize-claimed event
// with the streak day (1..7). The date is the device's local date.
class DailyRewards : public ComponentOf<DailyRewards> {
  public:
    LL_CLASS(DailyRewards)
    Handle<Object> panel;  // shown at start when a prize is waiting
    Handle<Text> dayText;  // "Day N"
    Handle<Object> claimButton;
    Handle<Text> prizeText;           // "Today's prize: ..." while one waits
    std::vector<std::string> prizes;  // what days 1..7 pay, in words

    void onStart() override;
    void Claim();
    void OpenPanel();
    void ClosePanel();
    bool CanClaim();
    int NextDay();

    // Prize-claimed listeners of the owner's runtime, owned by a component and dropped with it.
    static void addPrizeClaimed(Component& owner, std::function<void(int)> fn);
    static void removePrizeClaimed(Component& owner);
    static void raisePrizeClaimed(Runtime& rt, int day);
    static bool hasListeners(Runtime& rt);

  private:
    void refresh();
    struct Listener {
        Handle<Component> owner;
        std::function<void(int)> fn;
    };
    struct Listeners {
        std::vector<Listener> list;
    };
    static std::vector<Listener>& listeners(Runtime& rt);
};

}  // namespace ll
