// Doubles of what the emulator's entry hands over to: the framework's run of one game,
// the game list and the settings store.
#pragma once
#include <string>
#include <vector>

struct GameEntry;

struct RunRecord {
    std::vector<int> played;         // indices given to play_game_by_index
    std::vector<std::string> settings_names;    // game names given to load_game_settings
    std::vector<std::string> settings_folders;
    int settings_before_play;        // 1 when the settings were loaded before the game ran
};
extern RunRecord run_record;

// The synthetic games of game_list: "kof98", "mslug" and one of 12 characters.
extern const GameEntry kof98_entry, mslug_entry, twelve_entry;
