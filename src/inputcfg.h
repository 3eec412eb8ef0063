// Input settings files: the game's own and the default keys.
#pragma once

int load_input_settings();  // 1 when the game's file exists
void save_input_settings();
