// The screens before a game runs: the legal notice, the known-problems notice and the
// game information screen.
#include <cstdio>

#include "machine/driver.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "ui/ui.h"

namespace {

// A letter key newly held since the last frame; its remembered flag follows the key.
bool letter_newly_pressed(int code) {
    if (!input_codes || code >= input_code_count) return false;
    const bool held = is_key_held(code) != 0;
    const bool newly = held && !input_codes[code].pressed;
    input_codes[code].pressed = held ? 1 : 0;
    return newly;
}

// Shows the text and waits for "O" then "K" (or UI Left then UI Right): 0 accepted, 1
// refused with UI Cancel.
int confirm_notice(const char *text) {
    show_message_window(text);
    bool o_typed = false;
    for (;;) {
        // A program asked to close leaves the notice unanswered, as a refusal.
        if (platform_frame_tick()) return 1;
        if (ui_function_went_down(IPT_UI_CANCEL)) return 1;
        const bool o = letter_newly_pressed(KEY_O);
        const bool left = ui_function_went_down(IPT_UI_LEFT) != 0;
        const bool k = letter_newly_pressed(KEY_K);
        const bool right = ui_function_went_down(IPT_UI_RIGHT) != 0;
        if (o || left) o_typed = true;
        if (o_typed && (k || right)) {
            wipe_bitmap(machine_state.screen);
            platform_frame_tick();
            return 0;
        }
    }
}

using NoticeText = TextBuffer<4096>;

void build_problems_notice(NoticeText &notice) {
    const GameEntry *game = machine_state.game;
    const uint32_t flags = game->game_flags;
    if (flags & GAME_NOT_WORKING) {
        notice.add("THIS GAME DOESN'T WORK PROPERLY");
        const GameEntry *main_game =
            game->parent && !(game->parent->game_flags & GAME_NOT_A_GAME) ? game->parent : game;
        bool first = true;
        for (int i = 0; game_list[i]; i++) {
            const GameEntry *g = game_list[i];
            if ((g != main_game && g->parent != main_game) || (g->game_flags & GAME_NOT_WORKING)) continue;
            if (first) notice.add("\n\nThere are working clones of this game. They are:\n\n");
            first = false;
            notice.add("%s\n", g->short_name);
        }
    } else {
        notice.add("There are known problems with this game:\n\n");
        static const struct {
            uint32_t flag;
            const char *text;
        } problems[] = {
            {GAME_IMPERFECT_COLOURS, "The colors aren't 100% accurate.\n"},
            {GAME_WRONG_COLOURS, "The colors are completely wrong.\n"},
            {GAME_IMPERFECT_SOUND, "The sound emulation isn't 100% accurate.\n"},
            {GAME_NO_SOUND, "The game lacks sound.\n"},
            {GAME_NO_COCKTAIL, "Screen flipping in cocktail mode is not supported.\n"},
        };
        for (const auto &p : problems)
            if (flags & p.flag) notice.add("%s", p.text);
    }
    notice.add("\n\nType OK to continue");
}

}  // namespace

int show_legal_notice() {
    NoticeText notice;
    notice.add("Usage of emulators in conjunction with ROMs you don't own is forbidden by copyright law.\n\n"
               "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC.\n\n"
               "Otherwise, type OK to continue",
               machine_state.game->title);
    return confirm_notice(notice.text);
}

int show_start_notices() {
    if (machine_state.game->game_flags & GAME_WARNINGS) {
        NoticeText notice;
        build_problems_notice(notice);
        if (confirm_notice(notice.text)) return 1;
    }
    wipe_bitmap(machine_state.screen);
    while (poll_new_key_press() != SEQ_NONE) {
    }
    while (game_info_page(0) == 1)
        if (platform_frame_tick()) break;  // asked to close: the run's first frame ends it
    wipe_bitmap(machine_state.screen);
    for (int i = 0; i < 4; i++) platform_frame_tick();
    return 0;
}
