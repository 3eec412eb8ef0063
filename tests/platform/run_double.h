// Doubles of what the emulator's entry hands over to: the framework's run of one game
// and the game list.
#pragma once
#include <string>
#include <vector>

struct GameEntry;

struct RunRecord {
    std::vector<int> played;           // indices given to play_game_by_index
    std::vector<int> scaling_at_play;  // the Scaling setting then
};
extern RunRecord run_record;

// The synthetic games of game_list: "kof98", "mslug" and one of 12 characters.
extern const GameEntry kof98_entry, mslug_entry, twelve_entry;
