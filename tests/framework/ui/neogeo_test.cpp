// The interface on the records of the Neo-Geo games: the information page of a game and of
// a clone, their memory card row and bookkeeping.
#include <cstring>

#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

const GameEntry *game_named(const char *name) {
    for (int i = 0; game_list[i]; i++)
        if (std::strcmp(game_list[i]->short_name, name) == 0) return game_list[i];
    return nullptr;
}

// The display of the test machine, the game and its machine from the game list.
class NeoGeoGames : public UiTest {
protected:
    NeoGeoGames() { own_game_list = false; }
    void show(const GameEntry *entry) {
        take_down();
        game.parent = entry->parent;
        game.input_template = entry->input_template;
        bring_up();
        machine_state.game = current_game = entry;
        machine_state.setup = entry->setup;
    }
};

TEST_F(NeoGeoGames, InformationOfAGameAndItsClone) {
    for (const char *name : {"maglord", "maglordh"}) {
        SCOPED_TRACE(name);
        const GameEntry *entry = game_named(name);
        ASSERT_NE(entry, nullptr);
        show(entry);
        press(KEY_TAB), press(KEY_UP, 3);
        run();
        EXPECT_TRUE(shows("Memory Card"));
        EXPECT_EQ(menu_state, 7);  // its row: no analog controls on these games
        press(KEY_UP, 2), press(KEY_ENTER);
        run();
        const std::string year_and_maker = std::string(entry->release_year) + " " + entry->maker;
        for (const std::string &line : {std::string(entry->title), year_and_maker, std::string("68000 12.000000 MHz"),
                                       std::string("Z80 6.000000 MHz (sound)"), std::string("Sound (stereo):"),
                                       std::string("1xYM-2610 8.000000 MHz"), std::string("304 x 224 (H) 60.000000 Hz")})
            EXPECT_TRUE(shows(line)) << line;
        press(KEY_ESC), press(KEY_UP), press(KEY_ENTER);
        run();
        EXPECT_EQ(menu_state, (3 | 1 << 12) + 1);  // the bookkeeping page
        for (const char *line : {"Coin A: NA", "Coin B: NA", "Coin C: NA", "Coin D: NA"}) EXPECT_TRUE(shows(line)) << line;
        EXPECT_FALSE(shows("Tickets"));
    }
}

}  // namespace
