/*
 * Lays out the main menu: its music, the title and buttons, and the settings, controls, records,
 * dialog and loading panels that lie over them. The script components are created before the
 * buttons that call them, because each binding needs its target's address, and they are handed
 * their panels and texts once those exist. The overlay panels are built in full and then hidden,
 * leaving the scripts to show them. Sibling order decides what covers what, so moving a block
 * changes which panel wins the screen and the presses.
 */
#include "engine/core/Object.hpp"
#include "engine/services/Settings.hpp"
#include "game/core/musicScript.hpp"
#include "game/menus/KeyBindings.hpp"
#include "game/menus/MainMenuScript.hpp"
#include "game/menus/PanelSwitch.hpp"
#include "game/menus/RecordsScreen.hpp"
#include "game/menus/SettingScript.hpp"
#include "game/scenes/LayoutKit.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

namespace {

const glm::vec2 kCentre{0.5f, 0.5f};
const glm::vec4 kShade{0.0f, 0.0f, 0.0f, 0.7f};
const glm::vec4 kBox{0.12f, 0.14f, 0.2f, 1.0f};
const glm::vec4 kGrey{0.35f, 0.37f, 0.42f, 1.0f};

// A dialog: a shade over the whole screen (it takes every press) with a box and a message.
Object& dialog(Object& ui, const std::string& name, const std::string& message) {
    // The kit returns the box, so this climbs to the shade, which is the object to switch on and
    // off. The message and the callers' buttons become children of the shade, added after the box
    // and so drawn over it.
    Object& d = *LayoutKit::dialog(ui, name, {640, 320}, kShade, kBox).object().parent();
    LayoutKit::text(d, "Message", message, kCentre, {0, 60}, {600, 120}, 32);
    return d;
}

// A bar: a dark track with the fill image on top; returns the fill.
Image& bar(Object& parent, const std::string& name, glm::vec2 offset) {
    // The track goes first with the same offset and size, so it shows wherever the fill stops
    // short. The fill keeps the plain name.
    LayoutKit::image(parent, name + "Track", kCentre, offset, {400, 36}, {0.2f, 0.2f, 0.24f, 1.0f});
    Image& fill = LayoutKit::image(parent, name, kCentre, offset, {400, 36}, {0.3f, 0.8f, 0.4f, 1.0f});
    fill.fillHorizontal = true;
    return fill;
}

}  // namespace

void buildMainMenuScene(Runtime& rt) {
    LayoutKit::camera(rt, "Camera", {0, 3, -10}, {0, 0, 0});
    Object& sound = rt.createObject("MainmenuSound");
    auto& src = sound.addComponent<AudioSource>();
    src.clip = "music";
    src.loop = true;
    src.playOnStart = true;
    // The music script and the menu script share this one source, so both act on the same playing
    // track.
    sound.addComponent<musicScript>().ad = &src;

    auto& menu = rt.createObject("MainMenu").addComponent<MainMenuScript>();
    menu.ad = &src;
    // The switch sits on an object of its own instead of on the panel it controls, so hiding the
    // panel doesn't switch it off too. Its panel is set further down, once the settings are built.
    auto& settingsSwitch = rt.createObject("SettingsSwitch").addComponent<PanelSwitch>();

    Object& ui = LayoutKit::canvas(rt);
    // First under the canvas, so everything added later lies in front of it.
    LayoutKit::fullPanel(ui, "Backdrop", {0.05f, 0.07f, 0.12f, 1.0f});
    LayoutKit::text(ui, "Title", "LOOPLINE", {0.5f, 0.85f}, {0, 0}, {900, 120}, 90,
                    {1.0f, 0.78f, 0.2f, 1.0f});
    LayoutKit::button(ui, "Play", "PLAY", kCentre, {0, 60}, {300, 90}, &menu, "PlayClicked", {},
                      {0.2f, 0.65f, 0.3f, 1.0f});
    LayoutKit::button(ui, "SettingsButton", "SETTINGS", kCentre, {0, -50}, {300, 70}, &settingsSwitch,
                      "Show");
    // Created ahead of its panel because the button below needs it as a target; its columns, page
    // controls and panel are filled in further down.
    auto& records = rt.createObject("RecordsSwitch").addComponent<RecordsScreen>();
    LayoutKit::button(ui, "RecordsButton", "RECORDS", kCentre, {0, -140}, {300, 60}, &records, "Show");
    // The bottom row holds four buttons 220 wide at a spacing of 240, which leaves gaps of 20.
    LayoutKit::button(ui, "Rate", "RATE", kCentre, {-360, -220}, {220, 60}, &menu, "LikeClicked");
    LayoutKit::button(ui, "MoreGames", "MORE GAMES", kCentre, {-120, -220}, {220, 60}, &menu,
                      "MoreApps_Clicked");
    LayoutKit::button(ui, "PrivacyPolicy", "PRIVACY", kCentre, {120, -220}, {220, 60}, &menu,
                      "PrivacyClicked");
    LayoutKit::button(ui, "Exit", "EXIT", kCentre, {360, -220}, {220, 60}, &menu, "ShowExitdialouge", {},
                      kGrey);

    // Settings: music and quality bars with their buttons.
    // Opaque: the menu's title and buttons showed through and crossed the bars.
    Object& settings = LayoutKit::fullPanel(ui, "Settings", {0.06f, 0.08f, 0.14f, 1.0f}).object();
    // This script lives on the settings panel itself, so it is hidden and shown along with it.
    auto& setting = settings.addComponent<SettingScript>();
    LayoutKit::text(settings, "Heading", "SETTINGS", {0.5f, 0.85f}, {0, 0}, {600, 80}, 56);
    LayoutKit::text(settings, "MusicLabel", "Music", kCentre, {0, 130}, {400, 40}, 30);
    setting.MusicBar = &bar(settings, "MusicBar", {0, 80});
    // The bar covers x from -200 to 200 and this button -320 to -240, so each side button stands
    // 40 clear of the bar.
    LayoutKit::button(settings, "MusicDown", "-", kCentre, {-280, 80}, {80, 60}, &setting, "MusicDecrease");
    LayoutKit::button(settings, "MusicUp", "+", kCentre, {280, 80}, {80, 60}, &setting, "MusicIncrease");
    LayoutKit::text(settings, "QualityLabel", "Graphics quality", kCentre, {0, 10}, {400, 40}, 30);
    setting.QualtiyBar = &bar(settings, "QualtiyBar", {0, -40});
    LayoutKit::button(settings, "QualityDown", "-", kCentre, {-280, -40}, {80, 60}, &setting,
                      "QualityDecrease");
    LayoutKit::button(settings, "QualityUp", "+", kCentre, {280, -40}, {80, 60}, &setting, "QualityIncrease");
    LayoutKit::text(settings, "SoundLabel", "Sound effects", kCentre, {0, -85}, {400, 40}, 30);
    setting.SoundBar = &bar(settings, "SoundBar", {0, -130});
    LayoutKit::button(settings, "SoundDown", "-", kCentre, {-280, -130}, {80, 60}, &setting, "SoundDecrease");
    LayoutKit::button(settings, "SoundUp", "+", kCentre, {280, -130}, {80, 60}, &setting, "SoundIncrease");
    // Left of the bars: the window; right of them: the keys.
    setting.FullScreenButton =
        &LayoutKit::button(settings, "FullScreen", "FULL SCREEN: OFF", kCentre, {-480, 80}, {290, 60},
                           &setting, "ToggleFullScreen", {}, kGrey);
    LayoutKit::text(settings, "FovLabel", "Field of view", kCentre, {-480, 10}, {290, 40}, 30);
    // The two buttons and the value between them fill the same 290 as the full screen button
    // above: -625 to -555, -555 to -405 and -405 to -335. Widening one means moving the others.
    LayoutKit::button(settings, "FovDown", "-", kCentre, {-590, -40}, {70, 60}, &setting, "FovDecrease");
    setting.FovValue = &LayoutKit::text(settings, "FovValue", "", kCentre, {-480, -40}, {150, 40}, 26);
    LayoutKit::button(settings, "FovUp", "+", kCentre, {-370, -40}, {70, 60}, &setting, "FovIncrease");
    LayoutKit::button(settings, "Controls", "CONTROLS", kCentre, {480, 80}, {260, 60}, &setting,
                      "ShowControls", {}, kGrey);
    setting.GhostButton = &LayoutKit::button(settings, "Ghost", "GHOST: ON", kCentre, {480, -40}, {260, 60},
                                             &setting, "ToggleGhost", {}, kGrey);

    LayoutKit::button(settings, "Close", "BACK", kCentre, {0, -200}, {240, 70}, &settingsSwitch, "Hide", {},
                      kGrey)
        .keys = {"Escape"};
    // The driving keys, over the settings and their back button: one row an action, its button
    // shows the key and takes the next one pressed.
    Object& controls = LayoutKit::fullPanel(settings, "ControlsPanel", {0.06f, 0.08f, 0.14f, 1.0f}).object();
    // The controls panel is a child of the settings, so closing the settings hides it as well.
    LayoutKit::text(controls, "Heading", "CONTROLS", {0.5f, 0.9f}, {0, 0}, {600, 80}, 52);
    const auto& actions = KeyBindings::actions();
    for (size_t k = 0; k < actions.size(); ++k) {
        // Rows step down 55 from 170: the first is at 170, the second at 115, the seventh at -160.
        // An eighth would land on the hint at -215, so a longer list needs a smaller step.
        const float y = 170.0f - 55.0f * static_cast<float>(k);
        LayoutKit::text(controls, std::string(actions[k].id) + "Label", actions[k].label, kCentre, {-150, y},
                        {320, 40}, 30);
        // The argument k is both the action's index and this button's place in keyButtons, so the
        // buttons must be added in the order of the actions.
        setting.keyButtons.emplace_back(&LayoutKit::button(controls, std::string(actions[k].id) + "Key",
                                                           actions[k].gameKey, kCentre, {170, y}, {240, 50},
                                                           &setting, "ChooseKey", static_cast<int>(k)));
    }
    setting.ControlsHint =
        &LayoutKit::text(controls, "Hint", "", kCentre, {0, -215}, {1000, 40}, 26, {1.0f, 0.85f, 0.3f, 1.0f});
    LayoutKit::button(controls, "Back", "BACK", kCentre, {0, -280}, {240, 60}, &setting, "HideControls", {},
                      kGrey);
    // Hidden separately from the settings, so that opening the settings doesn't bring the controls
    // up with them.
    controls.setActive(false);
    setting.ControlsPanel = &controls;
    settings.setActive(false);
    settingsSwitch.panel = &settings;

    // The records: one line per best, in columns, a page at a time.
    Object& board = LayoutKit::fullPanel(ui, "Records", {0.06f, 0.08f, 0.14f, 1.0f}).object();
    LayoutKit::text(board, "Heading", "RECORDS", {0.5f, 0.92f}, {0, 0}, {600, 70}, 52);
    // The positions, headings and target lists are matched by index, so a column has to be moved
    // or added in all three arrays together.
    const float columnX[4] = {-420, -110, 180, 420};
    const char* heads[4] = {"LEVEL", "VEHICLE", "TIME", "MEDAL"};
    std::vector<Handle<Text>>* columns[4] = {&records.levels, &records.vehicles, &records.times,
                                             &records.medals};
    for (int k = 0; k < 4; ++k) {
        LayoutKit::text(board, std::string(heads[k]) + "Head", heads[k], kCentre, {columnX[k], 230},
                        {300, 40}, 28, {1.0f, 0.78f, 0.2f, 1.0f});
        // Rows are added from the top down, so the same index in the four lists names one line of
        // the table. They start at 185 and step down 40; a tenth would be at -175, and an eleventh
        // at -215 would run into the page text at -225.
        for (int row = 0; row < RecordsScreen::kRows; ++row)
            columns[k]->emplace_back(&LayoutKit::text(board, std::string(heads[k]) + std::to_string(row), "",
                                                      kCentre, {columnX[k], 185.0f - 40.0f * row}, {300, 36},
                                                      26));
    }
    records.pageText = &LayoutKit::text(board, "Page", "", kCentre, {0, -225}, {900, 40}, 28);
    records.previousButton = &LayoutKit::button(board, "Previous", "<", kCentre, {-300, -290}, {120, 60},
                                                &records, "PreviousPage", {}, kGrey);
    records.nextButton = &LayoutKit::button(board, "Next", ">", kCentre, {300, -290}, {120, 60}, &records,
                                            "NextPage", {}, kGrey);
    LayoutKit::button(board, "Back", "BACK", kCentre, {0, -290}, {240, 60}, &records, "Hide", {}, kGrey)
        .keys = {"Escape"};
    // Hidden only after its children are in place; the records script gets the panel to show and
    // hide.
    board.setActive(false);
    records.panel = &board;

    // The rate prompt lies under the privacy notice: the notice is answered first.
    Object& rate = dialog(ui, "RateDialouge", "Enjoying Loopline?\nRate it in the store.");
    // Runs the same operation as the menu's own rate button, so a change to it affects both
    // places.
    LayoutKit::button(rate, "RateNow", "RATE", kCentre, {-130, -100}, {220, 70}, &menu, "LikeClicked");
    LayoutKit::button(rate, "Later", "LATER", kCentre, {130, -100}, {220, 70}, &menu, "LaterClicked", {},
                      kGrey);
    menu.RateDialouge = &rate;

    Object& privacy =
        dialog(ui, "PrivacyDial", "We use ads. Please read and accept\nour privacy policy to play.");
    LayoutKit::button(privacy, "Accept", "ACCEPT", kCentre, {-130, -100}, {220, 70}, &menu, "Accept");
    LayoutKit::button(privacy, "Decline", "DECLINE", kCentre, {130, -100}, {220, 70}, &menu, "decline", {},
                      kGrey);
    // Placed between the message and the two answers, and calls the same operation as the menu's
    // privacy button.
    LayoutKit::button(privacy, "ReadPolicy", "READ POLICY", kCentre, {0, -20}, {240, 50}, &menu,
                      "PrivacyClicked", {}, kGrey);
    menu.PrivacyDial = &privacy;
    // The menu script also gets the text itself, to reach the wording directly. The name must
    // match the one dialog() gives its message, because the result of the search is used at once.
    menu.PrivacyMessage = privacy.findChild("Message")->getComponent<Text>();

    Object& exit = dialog(ui, "ExitDialouge", "Leave the game?");
    LayoutKit::button(exit, "Yes", "YES", kCentre, {-130, -100}, {220, 70}, &menu, "ConfirmExit", {}, kGrey);
    // The operation names are matched as text, so this spelling has to stay the same as the one
    // the menu script answers to.
    LayoutKit::button(exit, "No", "NO", kCentre, {130, -100}, {220, 70}, &menu, "CancleExit");
    menu.ExitDialouge = &exit;

    // Last under the canvas, so it covers the menu and every dialog, and as a full panel it takes
    // the presses meant for them while it shows.
    Object& loading = LayoutKit::fullPanel(ui, "Loading", {0.03f, 0.04f, 0.07f, 1.0f}).object();
    LayoutKit::text(loading, "Text", "LOADING...", kCentre, {0, 0}, {600, 80}, 48);
    loading.setActive(false);
    menu.loading = &loading;
}

}  // namespace ll
