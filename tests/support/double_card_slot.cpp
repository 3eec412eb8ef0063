// The board's card slot, for tests that run the framework without the board.
int card_inserted;
