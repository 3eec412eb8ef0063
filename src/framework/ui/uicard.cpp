// The memory card menu of the Neo-Geo games: load, eject and create card files, or restart
// into the BIOS's own card manager.
#include <cstdio>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "input/inptport.h"
#include "neogeo/neogeo_board.h"
#include "ui/ui.h"

namespace {

int offered_card;  // the card the rows offer, 0-999
// Doubles as the index into status_texts, so a new message needs its text at the matching place.
int card_status;  // 0 the menu, else the message shown

const char *const status_texts[6] = {
    nullptr,
    "\nFailed To Load Memory Card!\n\n",
    "\nLoad OK!\n\n",
    "\nMemory Card Ejected!\n\n",
    "\nMemory Card Created OK!\n\n",
    "\nFailed To Create Memory Card!\n(It already exists ?)\n\n",
};

// The order must match the rows array in memory_card_menu, and RETURN_ROW must stay last, since
// list_menu_step treats the last row as the way out.
enum CardRow { LOAD_ROW, EJECT_ROW, CREATE_ROW, MANAGER_ROW, RETURN_ROW, CARD_ROWS };

// Accepts null, so the caller can pass a parent's parent without testing it first.
bool is_bios_record(const GameEntry *game) { return game && game->short_name && !std::strcmp(game->short_name, "neogeo"); }

}  // namespace

// Looks two levels up, enough for a clone whose parent game has the BIOS record as its own parent.
// The running game's own name is not tested.
int runs_on_neogeo_board() {
    const GameEntry *game = machine_state.game;
    if (!game || !game->parent) return 0;
    return is_bios_record(game->parent) || is_bios_record(game->parent->parent);
}

void start_memory_card_menu() {
    offered_card = 0;
    card_status = 0;
}

int memory_card_menu(int state) {
    // While a message is up, no other key is read and the state stays, so the menu comes back on
    // the same row.
    if (card_status != 0) {
        show_message_window(status_texts[card_status]);
        if (ui_function_went_down(IPT_UI_SELECT)) card_status = 0;
        return state;
    }
    char load_text[32];
    std::snprintf(load_text, sizeof load_text, "Load Memory Card %03d", offered_card);
    const char *rows[CARD_ROWS + 1] = {load_text, "Eject Memory Card", "Create Memory Card",
                                       "Call Memory Card Manager (RESET)", return_row_text, nullptr};
    int row = state - 1;
    if (row < 0 || row >= CARD_ROWS) row = 0;
    draw_menu(rows, nullptr, nullptr, row, 0);
    const MenuKeys keys = read_menu_keys();
    if (keys.right) offered_card = (offered_card + 1) % 1000;
    // Adding 999 instead of subtracting 1 keeps the dividend from going negative: 0 becomes 999
    // and 500 becomes 499.
    if (keys.left) offered_card = (offered_card + 999) % 1000;
    if (keys.select) {
        switch (row) {
        case LOAD_ROW:
            remove_card();  // the card in use is saved and ejected first
            // card_number and card_inserted are set only after a successful load; by then the
            // previous card is already out.
            if (load_card_image(offered_card)) {
                card_number = offered_card;
                card_inserted = 1;
                card_status = 2;
            } else {
                card_status = 1;
            }
            return state;
        case EJECT_ROW:
            remove_card();
            card_status = 3;
            return state;
        case CREATE_ROW:
            card_status = create_card_image(offered_card) ? 4 : 5;
            return state;
        case MANAGER_ROW:
            card_manager_request = 1;
            schedule_restart();
            screen_wipe_requested = 1;
            return -1;
        default:
            break;
        }
    }
    return list_menu_step(row, CARD_ROWS, keys);
}
