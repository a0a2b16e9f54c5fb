#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/menus/VehicleStats.hpp"

namespace ll {

// The garage: browsing the 16 vehicles, their lock display, buying, video rewards and daily prizes.
class BusSelectionScript : public ComponentOf<BusSelectionScript> {
  public:
    LL_CLASS(BusSelectionScript)
    static constexpr int kVehicleCount = 16;

    Handle<Text> vidText;
    Handle<Object> Btn;
    Handle<Text> cashText;
    Handle<Button> BuyButton;
    Handle<Button> SelectButton;
    Handle<Object> BuyDialog;
    Handle<Object> NotEnoughCashDialog;
    Handle<Image> Locked;
    Handle<Button> VideoButton;
    Handle<Object> Loading;
    Handle<Text> BusPriceText;
    Handle<Button> right;
    Handle<Button> left;
    Handle<Image> steerbar;
    Handle<Image> brakeBar;
    Handle<Image> speedBar;
    Handle<Text> NameText;     // the shown vehicle's name
    Handle<Text> PrizeNotice;  // confirms a claimed daily prize for a while
    static constexpr float kNoticeSeconds = 4.0f;
    // Per vehicle, from the vehicle list: what the name and the three bars show.
    std::vector<std::string> vehicleNames;
    std::vector<VehicleStats> vehicleStats;
    int currentCar = 0;
    std::vector<int> busPrices;
    std::vector<Handle<Object>> Cars;
    static bool CarStatus;
    static Handle<BusSelectionScript> instance;
    Handle<Object> Planes;
    Handle<Object> carpos;
    Handle<Object> turntable;  // where the copy of `Planes` is placed (the turning display)

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onFrame() override;
    void onDisable() override;

    void LeftClicked();
    void RightClicked();
    void SelectBike(int no);
    void BikeClick(int bikeNo);
    void BusStatus(int busNumber);
    void BuyButtonClicked();
    void YesButtonClickedBuyDialog();
    void NoButtonClickedBuyDialog();
    void OkButtonNotEnoughCash();
    void HideLockedButtons();
    void ShowLockedButtons();
    void SelectButtonClicked();
    void VideoButtonClicked();
    void AddCashOnVideo();
    void ShowRewardedVideoVehicle();
    void Unlock_On_Videos();
    void UnlockSelectedVehicle();
    void Unlock_Car();
    void RewardPrize(int day);
    void AddCash(float newCash);
    void UnlockPlane(int num);
    void HideAllVehicles();
    void EnableLeftAgain();
    void BackButtonClicked();
    void ShowCarInfo(float steer, float brake, float speed);
    void HidePrizeNotice();

    // What each day of the streak (1..7) pays; vehicles by their index.
    struct DailyPrize {
        float cash = 0;
        std::vector<int> vehicles;
    };
    static const DailyPrize& dailyPrize(int day);
    // The prize of a day in words, e.g. "15000 cash, the Pickup and the Hypercar".
    static std::string describePrize(int day, const std::vector<std::string>& names);

  private:
    int lastIndex() const;
    int priceOf(int vehicle) const;
    void showModel(int vehicle);
    void showUnlocked();
    void showLocked(int vehicle);
    void showCash(float cash, bool leadingSpace);
    int videoCar_ = -1;  // the vehicle a pending vehicle video unlocks, -1 none
};

}  // namespace ll
