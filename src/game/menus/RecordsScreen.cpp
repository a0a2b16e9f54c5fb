/*
 * Fills a paged table of text columns from the saved trial records. Show, NextPage and
 * PreviousPage only set or step the page number and then call Refresh, which does the rest: it
 * reads the store again, brings the page back into range, writes or blanks each row and updates
 * the page label and buttons.
 */
#include "game/menus/RecordsScreen.hpp"

#include <algorithm>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/menus/GarageModels.hpp"
#include "game/trial/RecordStore.hpp"
#include "game/trial/TimeTrialScript.hpp"

namespace ll {

// Free mode has no level number to show. A mode other than "free" or "megaramp" is labelled as a
// ladder level.
std::string RecordsScreen::levelName(const TrialRecord& r) {
    if (r.mode == "free") return "Free mode";
    return (r.mode == "megaramp" ? "Mega ramp " : "Ladder ") + std::to_string(r.level);
}

std::string RecordsScreen::medalName(const std::string& m) {
    if (m == "author") return "Author";
    if (m == "gold") return "Gold";
    if (m == "silver") return "Silver";
    if (m == "bronze") return "Bronze";
    return "-";
}

void RecordsScreen::Show() {
    page = 0;
    if (Object* p = panel.get()) p->setActive(true);
    Refresh();
}

void RecordsScreen::Hide() {
    if (Object* p = panel.get()) p->setActive(false);
}

void RecordsScreen::NextPage() {
    ++page;
    Refresh();
}

void RecordsScreen::PreviousPage() {
    --page;
    Refresh();
}

void RecordsScreen::Refresh() {
    // The names are loaded on the first refresh and kept; the records themselves are read again
    // each time.
    if (vehicleNames_.empty())
        for (const auto& e : GarageModels::load(runtime())) vehicleNames_.push_back(e.name);
    const std::vector<TrialRecord> all = runtime().service<RecordStore>().all();
    count = static_cast<int>(all.size());
    // Division rounded up: 21 records give (21 + 9) / 10 = 3 pages. No records would give 0, so
    // the floor of 1 keeps the clamp below in a valid range.
    const int pages = std::max(1, (count + kRows - 1) / kRows);
    // This lets the page buttons step without checking: -1 becomes 0, and 3 of 3 pages becomes 2,
    // the last index.
    page = std::clamp(page, 0, pages - 1);
    // A column with too few texts, or with an empty handle in it, is skipped without disturbing
    // the others.
    auto put = [](std::vector<Handle<Text>>& column, size_t row, const std::string& text) {
        if (row < column.size())
            if (Text* x = column[row].get()) x->text = text;
    };
    for (size_t row = 0; row < static_cast<size_t>(kRows); ++row) {
        const size_t i = static_cast<size_t>(page * kRows) + row;
        // Rows past the last record are blanked, or a short page would keep the previous page's
        // text. With 21 records, page index 2 fills row 0 from record 20 and clears the other
        // nine.
        if (i >= all.size()) {
            for (auto* column : {&levels, &vehicles, &times, &medals}) put(*column, row, "");
            continue;
        }
        const TrialRecord& r = all[i];
        // A vehicle number outside the loaded names is shown as a number, such as "Vehicle 12",
        // and is not used as an index.
        const bool known = r.vehicle >= 0 && static_cast<size_t>(r.vehicle) < vehicleNames_.size();
        put(levels, row, levelName(r));
        put(vehicles, row,
            known ? vehicleNames_[static_cast<size_t>(r.vehicle)] : "Vehicle " + std::to_string(r.vehicle));
        put(times, row, TimeTrialScript::clockTextOf(r.millis));
        put(medals, row, medalName(r.medal));
    }
    if (Text* x = pageText.get())
        x->text = count == 0 ? "No records yet: finish a level to set one"
                             : std::to_string(page + 1) + " / " + std::to_string(pages);
    // Each button is hidden when there is no page on its side, so a single page shows neither.
    if (Button* b = previousButton.get()) b->object().setActive(page > 0);
    if (Button* b = nextButton.get()) b->object().setActive(page + 1 < pages);
}

}  // namespace ll

LL_REFLECT(RecordsScreen) {
    r.field("panel", &RecordsScreen::panel);
    r.field("levels", &RecordsScreen::levels);
    r.field("vehicles", &RecordsScreen::vehicles);
    r.field("times", &RecordsScreen::times);
    r.field("medals", &RecordsScreen::medals);
    r.field("pageText", &RecordsScreen::pageText);
    r.field("previousButton", &RecordsScreen::previousButton);
    r.field("nextButton", &RecordsScreen::nextButton);
    r.field("page", &RecordsScreen::page);
    r.field("count", &RecordsScreen::count);
    r.op("Show", &RecordsScreen::Show);
    r.op("Hide", &RecordsScreen::Hide);
    r.op("NextPage", &RecordsScreen::NextPage);
    r.op("PreviousPage", &RecordsScreen::PreviousPage);
    r.op("Refresh", &RecordsScreen::Refresh);
}
