// The in-game menu driven frame by frame: the main menu's states, the switch, key and
// analog lists, the text pages and the memory card menu.
#include <fstream>

#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

class Menus : public UiTest {};

constexpr int PACKED = 4096;
int submenu_state(int row, int state) { return (row | state << 12) + 1; }

TEST_F(Menus, KeySequencesLeadToTheirMenuStates) {
    struct Row {
        const char *name;
        std::function<void()> keys;
        int state;
    } rows[] = {
        {"opened on the first row", [] { press(KEY_TAB); }, 1},
        {"down three rows", [] { press(KEY_TAB), press(KEY_DOWN, 3); }, 4},
        {"up from the first row wraps to the last", [] { press(KEY_TAB), press(KEY_UP); }, 10},
        {"down from the last row wraps to the first", [] { press(KEY_TAB), press(KEY_UP), press(KEY_DOWN); }, 1},
        {"a submenu opens on its first row", [] { press(KEY_TAB), press(KEY_DOWN), press(KEY_ENTER); },
         submenu_state(1, 1)},
        {"and moves in it", [] { press(KEY_TAB), press(KEY_DOWN), press(KEY_ENTER), press(KEY_DOWN); },
         submenu_state(1, 2)},
        {"UI Cancel in a submenu goes back to its row",
         [] { press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER), press(KEY_ESC); }, 3},
        {"Config Menu in a submenu closes the whole menu",
         [] { press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER), press(KEY_DOWN), press(KEY_TAB); }, 0},
        {"reopened there, in the submenu at its row",
         [] { press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER), press(KEY_DOWN), press(KEY_TAB), press(KEY_TAB); },
         submenu_state(2, 2)},
        {"UI Cancel closes the main menu", [] { press(KEY_TAB), press(KEY_DOWN, 4), press(KEY_ESC); }, 0},
        {"which reopens on the same row", [] { press(KEY_TAB), press(KEY_DOWN, 4), press(KEY_ESC), press(KEY_TAB); }, 5},
        {"Return to Game closes it", [] { press(KEY_TAB), press(KEY_UP), press(KEY_ENTER); }, 0},
        {"and it reopens on the first row",
         [] { press(KEY_TAB), press(KEY_DOWN, 3), press(KEY_ESC), press(KEY_TAB), press(KEY_DOWN, 6), press(KEY_ENTER),
              press(KEY_TAB); },
         1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        take_down();
        bring_up();
        r.keys();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(menu_state, r.state);
    }
}

TEST_F(Menus, EveryRowOpensItsPageAndLeavesIt) {
    struct Row {
        const char *row;
        const char *shown;  // a text of the page it opens
    } rows[] = {
        {"Input (general)", "Config Menu"},    {"Input (this game)", "P1 Button 1"},
        {"Dip Switches", "Difficulty"},        {"Analog Controls", "Paddle Key/Joy Speed"},
        {"Bookkeeping Info", "Coin A: NA"},    {"Game Information", "Test Game"},
        {"Game History", "History not available"}, {"Memory Card", "Load Memory Card 000"},
    };
    press(KEY_TAB);
    run();
    for (const Row &r : rows) EXPECT_TRUE(shows(r.row)) << r.row;
    EXPECT_TRUE(shows("Reset Game"));
    EXPECT_TRUE(shows("Return to Game"));
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(rows[i].row);
        press(KEY_ENTER);
        run();
        EXPECT_EQ(menu_state, submenu_state(i, 1));
        EXPECT_TRUE(shows(rows[i].shown));
        EXPECT_FALSE(shows("Return to Game"));  // the main menu is no longer drawn
        press(KEY_ESC);
        run();
        EXPECT_EQ(menu_state, i + 1);
        EXPECT_TRUE(shows(rows[i].row));
        press(KEY_DOWN);
    }
    run();
}

TEST_F(Menus, ResetGameRestartsWithTheMenuOpen) {
    press(KEY_TAB), press(KEY_DOWN, 8), press(KEY_ENTER);
    run();
    EXPECT_EQ(reset_requested, 1);
    EXPECT_EQ(menu_state, 9);
    reset_requested = 0;
}

TEST_F(Menus, AGameOffTheBoardHasNeitherMemoryCardsNorAnalogControls) {
    static const InputField digital[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr}, {0x0001, 0x0001, IPT_BUTTON1, label_from_defaults}, {0, 0, IPT_END, nullptr}};
    take_down();
    game.parent = nullptr;
    game.input_template = digital;
    bring_up();
    press(KEY_TAB);
    run();
    EXPECT_TRUE(shows("Game History"));
    EXPECT_FALSE(shows("Memory Card"));
    EXPECT_FALSE(shows("Analog Controls"));
    press(KEY_UP);
    run();
    EXPECT_EQ(menu_state, 8);  // eight rows
    // A clone on the board: its parent's parent is the BIOS.
    take_down();
    GameEntry parent = game;
    parent.parent = &bios;
    game.parent = &parent;
    bring_up();
    press(KEY_TAB), press(KEY_UP), press(KEY_UP), press(KEY_UP);
    run();
    EXPECT_TRUE(shows("Memory Card"));
}

TEST_F(Menus, SwitchesStepThroughTheirVisibleSettings) {
    press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER);
    run();
    EXPECT_TRUE(shows("Normal"));
    EXPECT_TRUE(shows("INVALID"));
    EXPECT_FALSE(shows("Invincible"));
    struct Row {
        int key, row;
        uint16_t difficulty, free_play, lives;
    } steps[] = {
        {KEY_RIGHT, 0, 0x20, 0x40, 0x300}, {KEY_RIGHT, 0, 0x20, 0x40, 0x300},  // no setting after Hard
        {KEY_LEFT, 0, 0x10, 0x40, 0x300},  {KEY_LEFT, 0, 0x00, 0x40, 0x300},
        {KEY_LEFT, 0, 0x00, 0x40, 0x300},  // none before Easy
        {KEY_DOWN, 1, 0x00, 0x40, 0x300},  {KEY_RIGHT, 1, 0x00, 0x00, 0x300},  // Free Play On: bit 0x40 clear
        {KEY_DOWN, 2, 0x00, 0x00, 0x300},  {KEY_LEFT, 2, 0x00, 0x00, 0x000},   // invalid: the first setting
        {KEY_RIGHT, 2, 0x00, 0x00, 0x100}, {KEY_DOWN, 3, 0x00, 0x00, 0x100},
        {KEY_RIGHT, 3, 0x00, 0x00, 0x100},  // on the return row nothing changes
    };
    for (const Row &s : steps) {
        press(s.key);
        run();
        SCOPED_TRACE(testing::Message() << "row " << s.row);
        EXPECT_EQ(menu_state, submenu_state(2, s.row + 1));
        EXPECT_EQ(binding(DIFFICULTY).idle_value, s.difficulty);
        EXPECT_EQ(binding(FREE_PLAY).idle_value, s.free_play);
        EXPECT_EQ(binding(LIVES).idle_value, s.lives);
    }
    // The port update takes the new values.
    recompute_port_values();
    EXPECT_EQ(input_port_state.value[1] & 0x0370, 0x0100);
    press(KEY_ENTER);  // on the return row
    run();
    EXPECT_EQ(menu_state, 3);
}

// The rows of the general key list: the interface functions in their table order first.
constexpr int PAUSE_ROW = 2, UI_CANCEL_ROW = 17;

TEST_F(Menus, RecordingDefaultKeysReplacesThenAddsAnAlternative) {
    const KeySequence *pause = ui_function_keys(IPT_UI_PAUSE);
    press(KEY_TAB), press(KEY_ENTER), press(KEY_DOWN, PAUSE_ROW), press(KEY_ENTER);
    run();
    EXPECT_EQ(menu_state, submenu_state(0, (PAUSE_ROW | PACKED) + 1));
    press(KEY_H);
    idle(50);  // the recording ends 666 ms after the last key
    run();
    EXPECT_EQ(menu_state, submenu_state(0, PAUSE_ROW + 1));
    EXPECT_EQ(pause->codes[0], KEY_H);
    EXPECT_EQ(pause->codes[1], SEQ_NONE);
    // Recorded again, the key is added as an alternative.
    press(KEY_ENTER), press(KEY_J);
    idle(50);
    run();
    EXPECT_EQ(pause->codes[0], KEY_H);
    EXPECT_EQ(pause->codes[1], SEQ_OR);
    EXPECT_EQ(pause->codes[2], KEY_J);
    // After a move the next recording replaces again; UI Cancel leaves a general row without keys.
    press(KEY_DOWN), press(KEY_UP), press(KEY_ENTER), press(KEY_ESC);
    run();
    EXPECT_EQ(pause->codes[0], SEQ_NONE);
    EXPECT_EQ(menu_state, submenu_state(0, PAUSE_ROW + 1));
}

TEST_F(Menus, TheMenuAndQuitKeysCannotBeLeftWithoutKeys) {
    const KeySequence *menu = ui_function_keys(IPT_UI_CONFIG_MENU), *cancel = ui_function_keys(IPT_UI_CANCEL);
    const KeySequence menu_before = *menu, cancel_before = *cancel;
    press(KEY_TAB), press(KEY_ENTER);
    press(KEY_ENTER), press(KEY_ESC);  // Config Menu: recording cancelled
    press(KEY_DOWN, UI_CANCEL_ROW), press(KEY_ENTER), press(KEY_ESC);  // UI Cancel: likewise
    press(KEY_ENTER), press(KEY_Q), press(KEY_Q), press(KEY_Q);  // not, not, Q: no valid keys
    idle(50);
    run();
    EXPECT_EQ(menu_state, submenu_state(0, UI_CANCEL_ROW + 1));
    EXPECT_EQ(std::memcmp(menu, &menu_before, sizeof menu_before), 0);
    EXPECT_EQ(std::memcmp(cancel, &cancel_before, sizeof cancel_before), 0);
    // Keys that are keys are taken.
    press(KEY_ENTER), press(KEY_Q);
    idle(50);
    run();
    EXPECT_EQ(cancel->codes[0], KEY_Q);
}

TEST_F(Menus, GameKeysShowWhereTheyDifferAndGoBackToTheDefaults) {
    press(KEY_TAB), press(KEY_DOWN), press(KEY_ENTER);
    run();
    // Rows: P1 Button 1, Coin 1, Toggle, Paddle and its second keys, the return row.
    int x, y;
    EXPECT_TRUE(find("Toggle", 0, &x, &y));
    int vx, vy;
    EXPECT_TRUE(find("n/a", 1, &vx, &vy));  // its own keys: shown inverted
    EXPECT_EQ(vy, y);
    EXPECT_TRUE(find("P1 Button 1", 0, &x, &y));
    press(KEY_ENTER), press(KEY_Z);
    idle(50);
    run();
    EXPECT_EQ(binding(1).keys.codes[0], KEY_Z);
    press(KEY_ENTER), press(KEY_ESC);  // cancelled: the field takes the default keys again
    run();
    EXPECT_EQ(binding(1).keys.codes[0], SEQ_DEFAULT);
    EXPECT_EQ(binding(1).keys.codes[1], SEQ_NONE);
    press(KEY_UP), press(KEY_ENTER);  // the return row
    run();
    EXPECT_EQ(menu_state, 2);
}

TEST_F(Menus, AnalogSettingsChangeSpeedReverseAndSensitivity) {
    press(KEY_TAB), press(KEY_DOWN, 3), press(KEY_ENTER);
    run();
    EXPECT_TRUE(shows("Paddle Key/Joy Speed"));
    EXPECT_TRUE(shows("Paddle Reverse"));
    EXPECT_TRUE(shows("Paddle Sensitivity"));
    EXPECT_TRUE(shows(" 30%"));
    const InputFieldBinding &paddle = binding(PADDLE), &extension = binding(PADDLE + 1);
    struct Step {
        int key;
        int delta, sensitivity;
        bool reverse;
    } steps[] = {
        {KEY_RIGHT, 5, 30, false}, {KEY_LEFT, 4, 30, false},  {KEY_LEFT, 3, 30, false},
        {KEY_DOWN, 3, 30, false},  {KEY_LEFT, 3, 30, true},   {KEY_RIGHT, 3, 30, false},
        {KEY_DOWN, 3, 30, false},  {KEY_RIGHT, 3, 31, false}, {KEY_DOWN, 3, 31, false},
        {KEY_LEFT, 3, 31, false},  // the return row
    };
    for (const Step &s : steps) {
        press(s.key);
        run();
        EXPECT_EQ((extension.kind >> 16) & 0xff, uint32_t(s.delta));
        EXPECT_EQ((extension.kind >> 8) & 0xff, uint32_t(s.sensitivity));
        EXPECT_EQ((paddle.kind & IPF_REVERSE) != 0, s.reverse);
    }
    // The speed stays within 1 to 255.
    press(KEY_DOWN);  // to the speed row
    hold({KEY_LEFT}, 200);
    run();
    EXPECT_EQ((extension.kind >> 16) & 0xff, 1u);
}

TEST_F(Menus, BookkeepingShowsCountersTicketsAndLocks) {
    input_port_state.coin_counter[1] = 12;
    input_port_state.coin_lockout[2] = 1;
    input_port_state.tickets_dispensed = 3;
    press(KEY_TAB), press(KEY_DOWN, 4), press(KEY_ENTER);
    run();
    for (const char *line : {"Tickets dispensed: 3", "Coin A: NA", "Coin B: 12", "Coin C: NA (locked)", "Coin D: NA",
                             "Return to Main Menu"})
        EXPECT_TRUE(shows(line)) << line;
    press(KEY_TAB);
    run();
    EXPECT_EQ(menu_state, 0);
}

TEST_F(Menus, GameInformationNamesTheMachine) {
    press(KEY_TAB), press(KEY_DOWN, 5), press(KEY_ENTER);
    run();
    for (const char *line : {"Test Game", "2026 Nobody", "CPU:", "Sound (stereo):", "1xYM-2610 8.000000 MHz",
                             "Screen resolution:", "304 x 224 (H) 60.000000 Hz", "Return to Main Menu"})
        EXPECT_TRUE(shows(line)) << line;
    press(KEY_ENTER);
    run();
    EXPECT_EQ(menu_state, 6);
}

// A history entry of many paragraphs, one of them a word longer than a line.
void write_history(const std::string &bio) {
    std::ofstream("history.dat") << "$info=testgame,\n$bio\n" << bio << "\n\n$end\n";
}

TEST_F(Menus, HistoryScrollsAndWrapsEveryLine) {
    std::string bio;
    for (int i = 0; i < 30; i++) bio += "Line" + std::to_string(i) + " of the history of the test game.\n\n";
    bio += std::string(100, 'W') + "\n\nThe end of it.";
    write_history(bio);
    press(KEY_TAB), press(KEY_DOWN, 6), press(KEY_ENTER);
    run();
    EXPECT_TRUE(shows("Line0 of the history"));
    EXPECT_FALSE(shows("Line20"));
    // Down from the top goes to position 2; up from 2 back to 0.
    press(KEY_DOWN);
    run();
    EXPECT_FALSE(shows("Line0 "));
    EXPECT_FALSE(shows("Line1 "));
    EXPECT_TRUE(shows("Line2 "));
    press(KEY_UP);
    run();
    EXPECT_TRUE(shows("Line0 "));
    // At the end: the long word is cut into whole lines, and the text still ends with its return line.
    hold({KEY_DOWN}, 600);
    idle(1);
    run();
    EXPECT_TRUE(shows("The end of it."));
    EXPECT_TRUE(shows(std::string(47, 'W')));  // a line of the interface's width, less three
    EXPECT_FALSE(shows(std::string(48, 'W')));
    EXPECT_TRUE(shows("Return to Main Menu"));
    press(KEY_ESC);
    run();
    EXPECT_EQ(menu_state, 7);
}

TEST_F(Menus, AFullHistoryEntryKeepsRoomForItsReturnLine) {
    // Words of 9 letters and a space: the text fills the whole 8,192-byte buffer.
    std::string bio;
    while (bio.size() < 9000) bio += "abcdefghi ";
    write_history(bio);
    press(KEY_TAB), press(KEY_DOWN, 6), press(KEY_ENTER);
    hold({KEY_DOWN}, 1200);  // about 200 lines at one a 5 frames
    idle(1);
    run();
    EXPECT_TRUE(shows("Return to Main Menu"));
    EXPECT_TRUE(shows("abcdefghi abcdefghi"));
}

TEST_F(Menus, MemoryCardsAreLoadedEjectedAndCreated) {
    doubles.card_files = {7};
    press(KEY_TAB), press(KEY_UP, 3), press(KEY_ENTER);
    run();
    EXPECT_TRUE(shows("Load Memory Card 000"));
    struct Step {
        std::function<void()> keys;
        const char *shown;
        int card_number, inserted;
    } steps[] = {
        {[] { press(KEY_LEFT); }, "Load Memory Card 999", 0, 0},
        {[] { press(KEY_RIGHT); }, "Load Memory Card 000", 0, 0},
        // The card in use is saved and ejected before any load.
        {[] { press(KEY_ENTER); }, "Failed To Load Memory Card!", -1, 0},
        {[] { press(KEY_ESC), press(KEY_TAB); }, "Failed To Load Memory Card!", -1, 0},  // only UI Select acts
        {[] { press(KEY_ENTER), press(KEY_RIGHT, 7), press(KEY_ENTER); }, "Load OK!", 7, 1},
        {[] { press(KEY_ENTER), press(KEY_DOWN), press(KEY_ENTER); }, "Memory Card Ejected!", -1, 0},
        {[] { press(KEY_ENTER), press(KEY_DOWN), press(KEY_RIGHT), press(KEY_ENTER); }, "Memory Card Created OK!", -1, 0},
        {[] { press(KEY_ENTER), press(KEY_ENTER); }, "(It already exists ?)", -1, 0},
    };
    card_number = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.shown);
        s.keys();
        run();
        EXPECT_TRUE(shows(s.shown));
        EXPECT_EQ(card_number, s.card_number);
        EXPECT_EQ(card_inserted, s.inserted);
    }
    EXPECT_EQ(call_count("remove_card"), 3);  // before each load, and the eject
    EXPECT_GT(call_index("load_card_image 7"), call_index("load_card_image 0"));
    EXPECT_EQ(call_count("create_card_image 8"), 2);
    // The card manager: the next reset boots it, and the whole menu closes.
    press(KEY_ENTER), press(KEY_DOWN), press(KEY_ENTER);
    run();
    EXPECT_EQ(card_manager_request, 1);
    EXPECT_EQ(reset_requested, 1);
    EXPECT_EQ(menu_state, 0);
    card_manager_request = reset_requested = 0;
}

}  // namespace

namespace {

TEST_F(Menus, PictureOfTheMainMenu) {
    press(KEY_TAB), press(KEY_DOWN, 2);
    run();
    expect_golden("main_menu");
}

}  // namespace
