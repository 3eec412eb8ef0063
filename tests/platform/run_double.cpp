#include "run_double.h"

#include "machine/driver.h"
#include "platform/entry.h"
#include "settings/settings.h"

RunRecord run_record;

static GameEntry game(const char *short_name, const char *title) {
    GameEntry e{};
    e.short_name = short_name;
    e.title = title;
    return e;
}

const GameEntry kof98_entry = game("kof98", "The King of Fighters '98");
const GameEntry mslug_entry = game("mslug", "Metal Slug - Super Vehicle-001");
const GameEntry twelve_entry = game("abcdefghijkl", "Twelve");

const GameEntry *game_list[8] = {&kof98_entry, &mslug_entry, &twelve_entry, nullptr};

// Stands in for the framework's run of one game: the link wraps the entry's call of
// play_game_by_index (its C++ symbol) so that it comes here.
extern "C" int __wrap__Z18play_game_by_indexi(int index) {
    run_record.played.push_back(index);
    run_record.scaling_at_play.push_back(game_settings.scaling);
    return 1;
}
