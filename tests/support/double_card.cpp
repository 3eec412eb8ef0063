// The board's memory card operations, for tests that run the framework without the
// board: cards are numbers in doubles.card_files, and every operation is noted.
#include "neogeo/neogeo_board.h"
#include "support/doubles.h"

int card_number;
int card_manager_request;

int load_card_image(int n) {
    note_call("load_card_image " + std::to_string(n));
    return doubles.card_files.count(n) ? 1 : 0;
}
void remove_card() {
    note_call("remove_card");
    if (card_number == -1) return;
    card_inserted = 0;
    card_number = -1;
}
int create_card_image(int n) {
    note_call("create_card_image " + std::to_string(n));
    return doubles.card_files.insert(n).second ? 1 : 0;
}
