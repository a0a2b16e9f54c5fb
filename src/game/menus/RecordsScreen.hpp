#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

struct TrialRecord;

// The records screen: every personal best (mode, level, vehicle, time, medal), a page at a time,
// read from the records each time it opens.
class RecordsScreen : public ComponentOf<RecordsScreen> {
  public:
    LL_CLASS(RecordsScreen)
    static constexpr int kRows = 10;
    Handle<Object> panel;
    // A row of texts per record on the page, kRows of each: mode and level, vehicle, time, medal.
    std::vector<Handle<Text>> levels, vehicles, times, medals;
    Handle<Text> pageText;  // "1 / 3", or the word that there are none yet
    Handle<Button> previousButton, nextButton;
    int page = 0;
    int count = 0;  // records listed

    void Show();
    void Hide();
    void NextPage();
    void PreviousPage();
    void Refresh();

    static std::string levelName(const TrialRecord& r);  // "Ladder 3", "Mega ramp 10", "Free mode"
    static std::string medalName(const std::string& medal);

  private:
    std::vector<std::string> vehicleNames_;
};

}  // namespace ll
