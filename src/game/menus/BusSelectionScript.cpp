/*
 * Runs the garage screen: browsing vehicles, buying them with cash, unlocking them by videos or
 * daily prizes, and saving the one to drive. Everything turns on currentCar, the index of the
 * vehicle on show, while ownership, cash and video counters live in the preference store. Browsing
 * hides all models, shows one and then lets BusStatus switch the buttons between the locked and
 * unlocked look. Rewarded videos come back through AddCashOnVideo, where videoCar_ tells a vehicle
 * unlock step from a cash reward.
 */
#include "game/menus/BusSelectionScript.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/DataScript.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/menus/CameraRotate.hpp"
#include "platform/DailyRewards.hpp"

namespace ll {

bool BusSelectionScript::CarStatus = false;
Handle<BusSelectionScript> BusSelectionScript::instance;

namespace {

void setShown(Object* o, bool on) {
    if (o) o->setActive(on);
}
template <class T>
Object* objectOf(const Handle<T>& h) {
    // A handle to an Object is used directly, while a handle to a component yields the object that
    // owns it. The branch not taken is discarded at compile time, so Object needs no object()
    // method.
    if constexpr (std::is_base_of_v<Object, T>)
        return h.get();
    else
        return h ? &h->object() : nullptr;
}
template <class T>
void setShown(const Handle<T>& h, bool on) {
    // objectOf returns a plain pointer, so this picks the overload above and does not call itself.
    setShown(objectOf(h), on);
}
void setText(const Handle<Text>& t, const std::string& s) {
    if (t) t->text = s;
}

// Whole amounts without a decimal point; anything else in the shortest form that reads back.
std::string cashString(float cash) {
    // The size limit keeps the cast within a 32-bit long. 1500.0 gives "1500", and 0.1 goes on to
    // to_chars and gives "0.1". Infinity fails the limit and NaN fails the comparison, so neither
    // reaches the cast.
    if (std::nearbyint(cash) == cash && std::fabs(cash) < 1e9f)
        return std::to_string(static_cast<long>(cash));
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, cash, std::chars_format::general);
    return std::string(buf, res.ptr);
}

}  // namespace

void BusSelectionScript::onCreate() {
    CarStatus = false;
    instance = this;
    auto& prefs = runtime().prefs();
    // Entering the garage resets the saved choice, so leaving without pressing select means that
    // vehicle 0 is spawned.
    writeSaved(prefs, keys::SelectedCar, 0);
    currentCar = 0;
    runtime().setTimeScale(1.0f);
    showCash(readSaved(prefs, keys::Cash), true);
    // Vehicle 0 is recorded as owned, in line with the checks below that treat index 0 as
    // unlocked.
    prefs.setInt(busStatusKey(0), 1);
    setShown(Locked, false);
    setText(BusPriceText, "");
}

void BusSelectionScript::onEnable() {
    // The callback captures this, so onDisable must remove it before the component goes away.
    DailyRewards::addPrizeClaimed(*this, [this](int day) { RewardPrize(day); });
}

void BusSelectionScript::onDisable() {
    DailyRewards::removePrizeClaimed(*this);
}

void BusSelectionScript::onStart() {
    Cars.clear();
    if (Object* holder = Planes.get()) {
        // The models shown are children of a copy placed under the turntable, and child k becomes
        // vehicle k. Reordering the holder's children therefore breaks the match with prices,
        // names and saved flags. Without a holder Cars stays empty, and names, stats and buttons
        // still work.
        Object& copy = runtime().instantiate(*holder, turntable.get());
        copy.name = holder->name;
        for (int k = 0; k < kVehicleCount; ++k) Cars.emplace_back(copy.child(static_cast<size_t>(k)));
    }
    HideAllVehicles();
    showModel(0);
}

void BusSelectionScript::onFrame() {
    // Each arrow disappears at its end of the range, so with vehicle 0 on show there is no left
    // arrow.
    setShown(left, currentCar != 0);
    setShown(right, currentCar != kVehicleCount - 1);
}

// Falls back to the fixed vehicle count when no models were loaded, so browsing still has an upper
// bound.
int BusSelectionScript::lastIndex() const {
    return Cars.empty() ? kVehicleCount - 1 : static_cast<int>(Cars.size()) - 1;
}

void BusSelectionScript::LeftClicked() {
    // Clamped, so a click at vehicle 0 shows vehicle 0 again.
    currentCar = std::max(currentCar - 1, 0);
    HideAllVehicles();
    showModel(currentCar);
    BusStatus(currentCar);
}

void BusSelectionScript::RightClicked() {
    if (currentCar < lastIndex()) ++currentCar;
    HideAllVehicles();
    showModel(currentCar);
    BusStatus(currentCar);
}

void BusSelectionScript::SelectBike(int no) {
    // An index outside the range changes nothing, and the vehicle on show stays.
    if (no < 0 || no > lastIndex()) return;
    HideAllVehicles();
    showModel(no);
    currentCar = no;
    BusStatus(no);
}

// Numbered like every other vehicle index here: from 0.
void BusSelectionScript::BikeClick(int bikeNo) {
    if (bikeNo < 0 || bikeNo > lastIndex()) return;
    currentCar = bikeNo;
    HideAllVehicles();
    showModel(bikeNo);
    // The range check above may have used the fallback count, so Cars can still be shorter than
    // bikeNo. Unlike SelectBike, this also moves the model to carpos.
    if (static_cast<size_t>(bikeNo) < Cars.size())
        if (Object* m = Cars[static_cast<size_t>(bikeNo)].get(); m && carpos)
            m->setPosition(carpos->position());
    BusStatus(bikeNo);
}

void BusSelectionScript::BusStatus(int busNumber) {
    // A flag of 1 means owned; a missing flag reads as 0 and shows the vehicle as locked.
    if (busNumber == 0 || runtime().prefs().getInt(busStatusKey(busNumber), 0) == 1)
        showUnlocked();
    else
        showLocked(busNumber);
}

void BusSelectionScript::BuyButtonClicked() {
    if (currentCar <= 0) return;  // vehicle 0 is never for sale
    float cash = readSaved(runtime().prefs(), keys::Cash);
    int price = priceOf(currentCar);
    // Cash equal to the price is enough. A vehicle without a price has -1 here and ends in the
    // other dialog. Nothing is charged yet; that waits for YesButtonClickedBuyDialog.
    if (price >= 0 && cash >= static_cast<float>(price)) {
        setShown(BuyDialog, true);
        HideLockedButtons();
    } else {
        setShown(NotEnoughCashDialog, true);
        ShowLockedButtons();
    }
}

void BusSelectionScript::YesButtonClickedBuyDialog() {
    setShown(BuyDialog, false);
    auto& prefs = runtime().prefs();
    int price = priceOf(currentCar);
    float cash = readSaved(prefs, keys::Cash);
    // The dialog only opens when the cash covers a locked vehicle; anything else (the shown
    // vehicle changed under an open dialog, a direct call) must not buy or overdraw.
    bool locked = currentCar > 0 && prefs.getInt(busStatusKey(currentCar), 0) != 1;
    // Price and cash were read afresh, not carried over from when the dialog opened. On refusal
    // BusStatus redraws the buttons to match the stored state.
    if (!locked || price < 0 || cash < static_cast<float>(price)) {
        BusStatus(currentCar);
        return;
    }
    prefs.setInt(busStatusKey(currentCar), 1);
    // With 6000 cash and a price of 4500, 1500 is stored and shown.
    writeSaved(prefs, keys::Cash, cash - static_cast<float>(price));
    showCash(cash - static_cast<float>(price), false);
    setText(BusPriceText, "");
    // BuyButton needs no change here, since HideLockedButtons already hid it when the dialog
    // opened.
    setShown(Locked, false);
    setShown(SelectButton, true);
}

void BusSelectionScript::NoButtonClickedBuyDialog() {
    setShown(BuyDialog, false);
    ShowLockedButtons();
}

void BusSelectionScript::OkButtonNotEnoughCash() {
    setShown(NotEnoughCashDialog, false);
    ShowLockedButtons();
}

void BusSelectionScript::HideLockedButtons() {
    setShown(BuyButton, false);
    setShown(Locked, false);
}

void BusSelectionScript::ShowLockedButtons() {
    setShown(BuyButton, true);
    setShown(Locked, true);
}

void BusSelectionScript::SelectButtonClicked() {
    auto& prefs = runtime().prefs();
    // Selecting a locked vehicle turns into an attempt to buy it, and the saved choice stays
    // unchanged.
    if (prefs.getInt(busStatusKey(currentCar), 0) != 1 && currentCar != 0) {
        BuyButtonClicked();
        return;
    }
    writeSaved(prefs, keys::SelectedCar, currentCar);
    if (auto* ads = AdsManager::instance.get()) ads->ShowInterstitial();
}

void BusSelectionScript::VideoButtonClicked() {
    // Clears any pending vehicle unlock, so the reward for this video is paid as cash.
    videoCar_ = -1;
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    if (auto* ads = AdsManager::instance.get()) ads->ShowRewardedVideo();
}

void BusSelectionScript::AddCashOnVideo() {
    // A video asked for by the vehicle-video button pays its unlock step, not cash.
    if (videoCar_ >= 0) {
        int car = videoCar_;
        // Cleared before the unlock step, so one video request pays one step and a later reward
        // counts as cash.
        videoCar_ = -1;
        CarStatus = false;
        // Unlock_On_Videos works on currentCar, so the garage returns to the vehicle the video was
        // asked for if the player has browsed on.
        if (car != currentCar) SelectBike(car);
        Unlock_On_Videos();
        return;
    }
    AddCash(500.0f);
}

void BusSelectionScript::ShowRewardedVideoVehicle() {
    auto* client = MobileAdsClient::instance.get();
    // With no video ready, nothing is recorded that a later reward could be mistaken for.
    if (!client || !client->checkRewardedVideo()) return;
    // Route the reward back here: with no kind recorded, a stale gameplay reward would be paid.
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    // Recorded before the video is shown, so it is in place whenever the reward arrives.
    videoCar_ = currentCar;
    client->ShowRewardBasedVideo();
    CarStatus = true;
}

void BusSelectionScript::Unlock_On_Videos() {
    auto& prefs = runtime().prefs();
    runtime().log().info("CURRRRRr" + std::to_string(currentCar));
    const std::string key = videoKey(currentCar);
    // The counter holds the videos still to watch: 3 becomes 2 and the vehicle stays locked, 1
    // becomes 0 and it unlocks. A counter already at 0 is not lowered further and unlocks as well.
    int n = prefs.getInt(key, 0);
    if (n > 0) {
        prefs.setInt(key, n - 1);
        setText(vidText, std::to_string(n - 1));
    }
    if (prefs.getInt(key, 0) == 0) UnlockSelectedVehicle();
}

void BusSelectionScript::UnlockSelectedVehicle() {
    runtime().prefs().setInt(busStatusKey(currentCar), 1);
    showUnlocked();
}

void BusSelectionScript::Unlock_Car() {
    runtime().prefs().setInt(busStatusKey(currentCar), 1);
    showUnlocked();
    runtime().log().info("Car Unlock");
}

const BusSelectionScript::DailyPrize& BusSelectionScript::dailyPrize(int day) {
    // Indexed by day, with cash first and then vehicle indexes counted from 0. Day 7 gives 15000
    // cash and vehicles 8 and 14. Entry 0 is the empty prize returned for a day outside 1 to 7, so
    // callers always get a valid reference.
    static const DailyPrize prizes[8] = {
        {}, {1000.0f, {}}, {0, {3}}, {5000.0f, {}}, {0, {6}}, {10000.0f, {}}, {0, {10}}, {15000.0f, {8, 14}},
    };
    return prizes[day >= 1 && day <= 7 ? day : 0];
}

// Vehicles without a name are numbered from 1 for the reader. Day 7 with no names gives "15000
// cash, vehicle 9 and vehicle 15"; an empty prize gives an empty string.
std::string BusSelectionScript::describePrize(int day, const std::vector<std::string>& names) {
    const DailyPrize& p = dailyPrize(day);
    std::vector<std::string> parts;
    if (p.cash > 0) parts.push_back(cashString(p.cash) + " cash");
    for (int v : p.vehicles) {
        const bool named =
            v >= 0 && static_cast<size_t>(v) < names.size() && !names[static_cast<size_t>(v)].empty();
        parts.push_back(named ? "the " + names[static_cast<size_t>(v)] : "vehicle " + std::to_string(v + 1));
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

void BusSelectionScript::RewardPrize(int day) {
    const DailyPrize& p = dailyPrize(day);
    if (p.cash > 0) AddCash(p.cash);
    for (int v : p.vehicles) UnlockPlane(v);
    // The prize has been paid by now, so a missing notice label costs only the message. An empty
    // prize shows none.
    if (PrizeNotice && (p.cash > 0 || !p.vehicles.empty())) {
        PrizeNotice->text = "Daily prize claimed: " + describePrize(day, vehicleNames) + "!";
        setShown(PrizeNotice, true);
        // Drops a hide still pending from an earlier prize, which would otherwise cut this notice
        // short.
        cancelInvoke("HidePrizeNotice");
        invoke("HidePrizeNotice", kNoticeSeconds);
    }
}

void BusSelectionScript::HidePrizeNotice() {
    setShown(PrizeNotice, false);
}

void BusSelectionScript::AddCash(float newCash) {
    auto& prefs = runtime().prefs();
    // The total is read from the store each time, so it includes purchases and rewards made since
    // the last display.
    float cash = readSaved(prefs, keys::Cash) + newCash;
    writeSaved(prefs, keys::Cash, cash);
    showCash(cash, false);
}

void BusSelectionScript::UnlockPlane(int num) {
    runtime().prefs().setInt(busStatusKey(num), 1);
    // The buttons describe the vehicle on show, so unlocking another one must leave them alone.
    if (num == currentCar) showUnlocked();
}

void BusSelectionScript::HideAllVehicles() {
    for (auto& c : Cars) setShown(c.get(), false);
}

void BusSelectionScript::EnableLeftAgain() {
    if (left) left->interactable = true;
}

void BusSelectionScript::BackButtonClicked() {
    runtime().loadScene("MainMenu");
}

void BusSelectionScript::ShowCarInfo(float steer, float brake, float speed) {
    if (steerbar) steerbar->setFill(steer);
    if (brakeBar) brakeBar->setFill(brake);
    if (speedBar) speedBar->setFill(speed);
}

// Prices start at vehicle 1, so vehicle 1 reads busPrices[0] and an index equal to the list size
// is still valid. -1 means no price, which covers vehicle 0 and anything past the list; callers
// must test for it before using the result.
int BusSelectionScript::priceOf(int vehicle) const {
    if (vehicle < 1 || static_cast<size_t>(vehicle) > busPrices.size()) return -1;
    return busPrices[static_cast<size_t>(vehicle - 1)];
}

// Does not hide the previous model, so callers run HideAllVehicles first. A missing name clears
// the label, while missing stats leave the bars and camera as they were for the last vehicle.
void BusSelectionScript::showModel(int vehicle) {
    if (vehicle < 0) return;
    const size_t k = static_cast<size_t>(vehicle);
    if (k < Cars.size()) setShown(Cars[k].get(), true);
    setText(NameText, k < vehicleNames.size() ? vehicleNames[k] : "");
    if (k < vehicleStats.size()) {
        const VehicleStats& st = vehicleStats[k];
        // The acceleration figure is the one that fills brakeBar.
        ShowCarInfo(st.handling, st.acceleration, st.speed);
        if (CameraRotate* cam = CameraRotate::instance.get()) cam->frameVehicle(st.radius);
    }
}

void BusSelectionScript::showUnlocked() {
    setShown(Locked, false);
    setShown(BuyButton, false);
    setShown(SelectButton, true);
    setText(BusPriceText, "");
}

void BusSelectionScript::showLocked(int vehicle) {
    setShown(Locked, true);
    setShown(BuyButton, true);
    setShown(SelectButton, false);
    int price = priceOf(vehicle);
    // A price of 5000 reads "5000$"; without a price the label is cleared so that the previous
    // vehicle's price does not linger.
    setText(BusPriceText, price >= 0 ? std::to_string(price) + "$" : "");
}

void BusSelectionScript::showCash(float cash, bool leadingSpace) {
    // Appended, not "text" + a temporary string, on which gcc 12 warns falsely (-Wrestrict).
    std::string shown = leadingSpace ? " " : "";
    shown += cashString(cash);
    setText(cashText, shown);
}

}  // namespace ll

LL_REFLECT(BusSelectionScript) {
    r.field("vidText", &BusSelectionScript::vidText);
    r.field("NameText", &BusSelectionScript::NameText);
    r.field("PrizeNotice", &BusSelectionScript::PrizeNotice);
    r.field("Btn", &BusSelectionScript::Btn);
    r.field("cashText", &BusSelectionScript::cashText);
    r.field("BuyButton", &BusSelectionScript::BuyButton);
    r.field("SelectButton", &BusSelectionScript::SelectButton);
    r.field("BuyDialog", &BusSelectionScript::BuyDialog);
    r.field("NotEnoughCashDialog", &BusSelectionScript::NotEnoughCashDialog);
    r.field("Locked", &BusSelectionScript::Locked);
    r.field("VideoButton", &BusSelectionScript::VideoButton);
    r.field("Loading", &BusSelectionScript::Loading);
    r.field("BusPriceText", &BusSelectionScript::BusPriceText);
    r.field("right", &BusSelectionScript::right);
    r.field("left", &BusSelectionScript::left);
    r.field("steerbar", &BusSelectionScript::steerbar);
    r.field("brakeBar", &BusSelectionScript::brakeBar);
    r.field("speedBar", &BusSelectionScript::speedBar);
    r.field("currentCar", &BusSelectionScript::currentCar);
    r.field("busPrices", &BusSelectionScript::busPrices);
    r.field("Cars", &BusSelectionScript::Cars);
    r.field("CarStatus", &BusSelectionScript::CarStatus);
    r.field("instance", &BusSelectionScript::instance);
    r.field("Planes", &BusSelectionScript::Planes);
    r.field("carpos", &BusSelectionScript::carpos);
    r.field("turntable", &BusSelectionScript::turntable);
    // RewardPrize schedules and cancels this by the same string, so the names must stay equal.
    r.op("HidePrizeNotice", &BusSelectionScript::HidePrizeNotice);
    r.op("LeftClicked", &BusSelectionScript::LeftClicked);
    r.op("RightClicked", &BusSelectionScript::RightClicked);
    r.op("SelectBike", &BusSelectionScript::SelectBike);
    r.op("BikeClick", &BusSelectionScript::BikeClick);
    r.op("BusStatus", &BusSelectionScript::BusStatus);
    r.op("BuyButtonClicked", &BusSelectionScript::BuyButtonClicked);
    r.op("YesButtonClickedBuyDialog", &BusSelectionScript::YesButtonClickedBuyDialog);
    r.op("NoButtonClickedBuyDialog", &BusSelectionScript::NoButtonClickedBuyDialog);
    r.op("OkButtonNotEnoughCash", &BusSelectionScript::OkButtonNotEnoughCash);
    r.op("HideLockedButtons", &BusSelectionScript::HideLockedButtons);
    r.op("ShowLockedButtons", &BusSelectionScript::ShowLockedButtons);
    r.op("SelectButtonClicked", &BusSelectionScript::SelectButtonClicked);
    r.op("VideoButtonClicked", &BusSelectionScript::VideoButtonClicked);
    r.op("AddCashOnVideo", &BusSelectionScript::AddCashOnVideo);
    r.op("ShowRewardedVideoVehicle", &BusSelectionScript::ShowRewardedVideoVehicle);
    r.op("Unlock_On_Videos", &BusSelectionScript::Unlock_On_Videos);
    r.op("UnlockSelectedVehicle", &BusSelectionScript::UnlockSelectedVehicle);
    r.op("Unlock_Car", &BusSelectionScript::Unlock_Car);
    r.op("RewardPrize", &BusSelectionScript::RewardPrize);
    r.op("AddCash", &BusSelectionScript::AddCash);
    r.op("UnlockPlane", &BusSelectionScript::UnlockPlane);
    r.op("HideAllVehicles", &BusSelectionScript::HideAllVehicles);
    r.op("EnableLeftAgain", &BusSelectionScript::EnableLeftAgain);
    r.op("BackButtonClicked", &BusSelectionScript::BackButtonClicked);
}
