// Whole runs of the test machine with the real interface: the notices before the game, the
// settings a run saves and the next run reads, and a long run of random interface keys.
#include <random>

#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

class Runs : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        doubles.lay_out_ui = true;
        reset_timer_pool();
    }
    // One run of the game; its result.
    int play() {
        const int result = play_game_by_index(0);
        held.clear();
        return result;
    }
    bool has_settings_file() const { return doubles.input_files.count("testgame") != 0; }
    // Through the start-up screen that waits for a key, into the game.
    static void past_the_information_screen() {
        check([] { EXPECT_TRUE(shows("Press any key")); });
        press(KEY_ENTER);
        idle(3);  // the screen is left with four frames shown
    }
};

TEST_F(Runs, TheLegalNoticeWantsOThenKOnlyWithoutASettingsFile) {
    struct Row {
        const char *name;
        std::vector<int> keys;
        bool accepted;
    } rows[] = {
        {"O then K", {KEY_O, KEY_K}, true},
        {"UI Left then UI Right", {KEY_LEFT, KEY_RIGHT}, true},
        {"O then UI Right", {KEY_O, KEY_RIGHT}, true},
        {"K alone", {KEY_K}, false},
        {"K then O", {KEY_K, KEY_O}, false},
        {"O and K together", {}, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        doubles.input_files.clear();
        check([] {
            EXPECT_TRUE(shows("Otherwise, type OK to continue"));
            EXPECT_TRUE(shows("\"Test"));  // the title in quotes, the line wrapped after its first word
        });
        if (r.keys.empty()) script.push_back({KEY_O, KEY_K}), script.push_back({});
        for (int k : r.keys) press(k);
        if (r.accepted) {
            past_the_information_screen();
            last_key(KEY_ESC);  // quits the game
        } else {
            check([] { EXPECT_TRUE(shows("Otherwise, type OK to continue")); });
            last_key(KEY_ESC);  // refuses: the game does not run
        }
        EXPECT_EQ(play(), 0);
        EXPECT_EQ(has_settings_file(), r.accepted);
        EXPECT_TRUE(script.empty());
    }
    // With the file saved by the last accepted run, no notice: the information screen at once.
    doubles.input_files.clear();
    press(KEY_O), press(KEY_K), last_key(KEY_ESC);
    play();
    ASSERT_TRUE(has_settings_file());
    check([] { EXPECT_FALSE(shows("Otherwise, type OK to continue")); });
    past_the_information_screen();
    last_key(KEY_ESC);
    play();
    EXPECT_TRUE(script.empty());
}

TEST_F(Runs, AGameWithKnownProblemsSaysSoAndNamesItsWorkingClones) {
    GameEntry clone = game, broken_clone = game;
    clone.short_name = "testclon";
    clone.parent = &game;
    broken_clone.short_name = "testbrok";
    broken_clone.parent = &game;
    broken_clone.game_flags = GAME_NOT_WORKING;
    game_list[0] = &broken_clone;
    game_list[1] = &clone;
    game_list[2] = &game;
    game_list[3] = nullptr;
    doubles.input_files["testbrok"] = "ZOLTCFG\x08";  // played before: no legal notice
    check([] {
        for (const char *t : {"THIS GAME DOESN'T WORK PROPERLY", "There are working clones", "testgame", "testclon"})
            EXPECT_TRUE(shows(t)) << t;
        EXPECT_FALSE(shows("testbrok"));
    });
    last_key(KEY_ESC);
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(script.empty());

    // The lesser problems, in their order.
    game.game_flags = GAME_IMPERFECT_SOUND | GAME_WRONG_COLOURS;
    game_list[0] = &game;
    game_list[1] = nullptr;
    doubles.input_files["testgame"] = "ZOLTCFG\x08";
    check([] {
        int colours_y = 0, sound_y = 0;
        EXPECT_TRUE(shows("There are known problems with this game:"));
        EXPECT_TRUE(find("The colors are completely wrong.", 0, nullptr, &colours_y));
        EXPECT_TRUE(find("The sound emulation isn't 100% accurate.", 0, nullptr, &sound_y));
        EXPECT_LT(colours_y, sound_y);
        EXPECT_FALSE(shows("The game lacks sound."));
    });
    press(KEY_O), press(KEY_K);
    past_the_information_screen();
    last_key(KEY_ESC);
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(script.empty());
}

TEST_F(Runs, SwitchAndKeyChangesAreReadBackByTheNextRun) {
    press(KEY_O), press(KEY_K);
    past_the_information_screen();
    press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER), press(KEY_RIGHT), press(KEY_ESC);  // Difficulty: Hard
    press(KEY_UP), press(KEY_ENTER), press(KEY_ENTER), press(KEY_Z);                         // P1 Button 1: Z
    idle(50);
    press(KEY_ESC), press(KEY_UP), press(KEY_ENTER), press(KEY_DOWN, 2), press(KEY_ENTER), press(KEY_H);  // Pause: H
    idle(50);
    press(KEY_ESC), press(KEY_DOWN, 3), press(KEY_ENTER), press(KEY_RIGHT), press(KEY_DOWN), press(KEY_LEFT);  // paddle
    press(KEY_ESC), press(KEY_ESC), last_key(KEY_ESC);
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(script.empty());
    ASSERT_TRUE(has_settings_file());
    ASSERT_TRUE(doubles.input_files.count("default"));
    EXPECT_EQ(ui_function_keys(IPT_UI_PAUSE)->codes[0], KEY_P);  // the table holds its own keys between runs

    // The next run reads them back: the switch, the game's key, the general key.
    check([] {
        EXPECT_EQ(machine_state.input_fields[DIFFICULTY].idle_value, 0x20);
        EXPECT_EQ(machine_state.input_fields[1].keys.codes[0], KEY_Z);
        EXPECT_EQ(ui_function_keys(IPT_UI_PAUSE)->codes[0], KEY_H);
        EXPECT_EQ((machine_state.input_fields[PADDLE + 1].kind >> 16) & 0xff, 5u);  // key delta 4 + 1
        EXPECT_NE(machine_state.input_fields[PADDLE].kind & IPF_REVERSE, 0u);
    });
    past_the_information_screen();
    press(KEY_TAB), press(KEY_DOWN, 2), press(KEY_ENTER);
    check([] { EXPECT_TRUE(shows("Hard")); });
    press(KEY_ESC), press(KEY_ESC), last_key(KEY_ESC);
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(script.empty());
}

// Keys of the interface at random, frame after frame, through runs that quit, restart and
// reset, with the viewer, the pause, the menus, key recordings and snapshots among them.
TEST_F(Runs, TwentyThousandFramesOfRandomInterfaceKeys) {
    std::mt19937 random(20061015);
    const int keys[] = {KEY_TAB,   KEY_TILDE, KEY_P,     KEY_F1 + 2, KEY_F1 + 3, KEY_UP,  KEY_DOWN, KEY_LEFT,
                        KEY_RIGHT, KEY_ENTER, KEY_PGUP,  KEY_PGDN,   KEY_O,      KEY_K,   KEY_A,    KEY_Q};
    const int modifiers[] = {KEY_LSHIFT, KEY_RCTRL, KEY_ALT};
    constexpr int FRAMES = 20000;
    on_frame = [&] {
        if (frames_shown >= FRAMES) {
            // The script's end takes every loop and run out through UI Cancel, which a random
            // recording may have taken from ESC.
            for (DefaultInputEntry &row : default_input_table)
                if (row.type == IPT_UI_CANCEL) {
                    row.keys = empty_key_sequence;
                    row.keys.codes[0] = KEY_ESC;
                }
            return;
        }
        std::set<int> next;
        const unsigned roll = random() % 1000;
        if (roll < 450) {
            next.insert(keys[random() % std::size(keys)]);
            if (random() % 4 == 0) next.insert(modifiers[random() % std::size(modifiers)]);
        } else if (roll < 455) {
            next.insert(KEY_ESC);
        } else if (roll < 456) {
            next.insert(KEY_F1 + 11);  // a snapshot
        }
        held = next;
    };
    int runs = 0;
    while (frames_shown < FRAMES) {
        ASSERT_EQ(play(), 0);
        runs++;
    }
    EXPECT_GT(runs, 1);
    EXPECT_EQ(machine_state.screen, nullptr);  // every run released what it made
    EXPECT_EQ(machine_state.input_fields, nullptr);
}

}  // namespace
