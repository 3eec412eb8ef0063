// The synthetic BIOS and cartridge on both real cores: reset through the BIOS's
// patched start into the game, which then runs its frame interrupt, its sound
// commands, the calendar and the backup RAM.
#include "neogeo/board_machine.h"

namespace board_machine {
namespace {

TEST_F(Board, SyntheticSetBootsIntoTheGame) {
    load_synthetic_set();
    bring_up();
    run_frames(120);
    EXPECT_EQ(long_at(RESULTS + R_MAGIC), 0x53594e54u);
    EXPECT_EQ(word_at(RESULTS + R_BIOS_STATUS), BOOT_NORMAL);
    EXPECT_EQ(word_at(RESULTS + R_EXCEPTION), 0);
    EXPECT_EQ(word_at(RESULTS + R_SETTINGS), 0x8002);  // Europe, arcade
    EXPECT_EQ(long_at(RESULTS + R_FRAMES), 120u);
    // one command every 8 frames, the timer interrupt's among them, each answered
    EXPECT_EQ(word_at(RESULTS + R_SENT), 14);
    EXPECT_EQ(word_at(RESULTS + R_ANSWERED), 14);
    EXPECT_EQ(word_at(RESULTS + R_LOCK), 1);
    EXPECT_EQ(word_at(RESULTS + R_BOOTS), 1);
    const int calendar[6] = {0x07, 0x59, 0x23, 0x29, 2 | 2 << 4, 0x28};
    for (int i = 0; i < 6; i++) EXPECT_EQ(byte_at(RESULTS + R_CALENDAR_FIRST + i), calendar[i]) << i;
}

}  // namespace
}  // namespace board_machine

namespace board_machine {
namespace {

// With a card in the slot the cartridge signs it, and counts it when it comes again.
TEST_F(Board, TheCartridgeSignsAnInsertedCardAndCountsItNextTime) {
    load_synthetic_set();
    bring_up();
    card_inserted = 1;
    card_number = 0;
    run_frames(3);
    EXPECT_EQ(word_at(RESULTS + R_CARD), 1);
    EXPECT_EQ(card_image[0], 'S');
    EXPECT_EQ(card_image[1], 'Y');
    EXPECT_EQ(card_image[2], 1);
    std::vector<uint8_t> signed_card(card_image, card_image + CARD_SIZE);
    TearDown();
    SetUp();
    load_synthetic_set();
    bring_up();
    std::memcpy(card_image, signed_card.data(), CARD_SIZE);
    card_inserted = 1;
    run_frames(3);
    EXPECT_EQ(word_at(RESULTS + R_CARD), 2);
    EXPECT_EQ(word_at(RESULTS + R_CARD_COUNT), 2);
    EXPECT_EQ(card_image[2], 2);
}

}  // namespace
}  // namespace board_machine
