/*
 * Fills the registry passed in with the game's components, one LL_REGISTER line per class. The
 * function runs straight down the list with no branch, return value or check of its own, and the
 * registry is the only thing it is given. The engine's own on-screen elements, such as Button and
 * Text, are not in this list.
 */
#include "game/GameClasses.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

// A new component needs its own line here to be registered by this call. The name must be the
// class's exact spelling, since C++ tells mainScript from MainScript.
void registerGameClasses(Registry& reg) {
    LL_REGISTER(AdsManager, reg);
    LL_REGISTER(AirplaneController, reg);
    LL_REGISTER(BikeAnimation1, reg);
    LL_REGISTER(BikeSwitch, reg);
    LL_REGISTER(BusSelectionScript, reg);
    LL_REGISTER(ButtonClickSound, reg);
    LL_REGISTER(CameraFeel, reg);
    LL_REGISTER(CameraMoveScript, reg);
    LL_REGISTER(CameraRotate, reg);
    LL_REGISTER(CarScript, reg);
    LL_REGISTER(CheckGround, reg);
    LL_REGISTER(CrashWatcher, reg);
    LL_REGISTER(DandaScript, reg);
    LL_REGISTER(DataScript, reg);
    LL_REGISTER(DestroyText, reg);
    LL_REGISTER(EffectParticles, reg);
    LL_REGISTER(ExampleClass, reg);
    LL_REGISTER(FreeModeAdLoad, reg);
    LL_REGISTER(GameCompleteScript, reg);
    LL_REGISTER(GameFailedScript, reg);
    LL_REGISTER(GamePlayScript, reg);
    LL_REGISTER(GarageFlow, reg);
    LL_REGISTER(GateBurst, reg);
    LL_REGISTER(HurdleRotation, reg);
    LL_REGISTER(IKSCRIPT, reg);
    LL_REGISTER(JhulaScript, reg);
    LL_REGISTER(LevelInfo, reg);
    LL_REGISTER(LevelMedalsScript, reg);
    LL_REGISTER(LevelSelectionScript, reg);
    LL_REGISTER(LevelsHandlerScript, reg);
    LL_REGISTER(MainMenuScript, reg);
    LL_REGISTER(mainScript, reg);
    LL_REGISTER(MeterScript, reg);
    // AdsManager reaches this client through the static instance handle of the class, not by
    // looking it up in the registry.
    LL_REGISTER(MobileAdsClient, reg);
    LL_REGISTER(MoveHurdleScript, reg);
    LL_REGISTER(NitroFlame, reg);
    LL_REGISTER(musicScript, reg);
    LL_REGISTER(ObjectiveScript, reg);
    LL_REGISTER(PanelSwitch, reg);
    LL_REGISTER(PauseScript, reg);
    LL_REGISTER(PlanePropeller, reg);
    LL_REGISTER(Player, reg);
    LL_REGISTER(pointScript, reg);
    LL_REGISTER(RecordsScreen, reg);
    // Rotate, Rotate1, Rotate2 and RotateSample1 are four separate classes, so none of these lines
    // is a duplicate.
    LL_REGISTER(Rotate, reg);
    LL_REGISTER(Rotate1, reg);
    LL_REGISTER(Rotate2, reg);
    LL_REGISTER(RotateSample1, reg);
    LL_REGISTER(RotatorScript, reg);
    LL_REGISTER(RunFeedback, reg);
    LL_REGISTER(SettingScript, reg);
    LL_REGISTER(SkidMarks, reg);
    LL_REGISTER(SmoothFollow, reg);
    LL_REGISTER(SocialAdsClient, reg);
    LL_REGISTER(SpawnedVehicleBindings, reg);
    LL_REGISTER(SplashScript, reg);
    LL_REGISTER(TextBacking, reg);
    LL_REGISTER(TimeBarScript, reg);
    LL_REGISTER(TimeTrialScript, reg);
    LL_REGISTER(TrialGhost, reg);
    LL_REGISTER(VehicleCameraController, reg);
    LL_REGISTER(VehicleEffects, reg);
    LL_REGISTER(VehicleKindRig, reg);
    LL_REGISTER(VehicleManagerScript, reg);
    LL_REGISTER(VehicleNitro, reg);
    LL_REGISTER(VehicleRotationScript, reg);
    LL_REGISTER(VehicleSounds, reg);
    LL_REGISTER(VehicleStandardInput, reg);
}

}  // namespace ll
