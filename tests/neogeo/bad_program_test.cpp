// The real program on a cartridge whose program is broken: the game starts at the
// last, odd byte of the program ROM. It runs on through whatever lies there, as the
// board would, and a close from the script or a signal still ends the run.
#include <gtest/gtest.h>

#include <string>

#include "support/synthetic_run.h"

namespace {

// The synthetic program with its header's entry (the long at 0x108) changed; the file
// holds the program's words with their bytes swapped.
void put_program_entered_at(SyntheticFolder &folder, uint32_t entry) {
    std::string program = folder.read("roms/joyjoy/joy_p1.rom");
    ASSERT_GE(program.size(), 0x10cu);
    const uint8_t bytes[4] = {uint8_t(entry >> 16), uint8_t(entry >> 24), uint8_t(entry), uint8_t(entry >> 8)};
    for (int i = 0; i < 4; i++) program[0x108 + i] = char(bytes[i]);
    folder.put("roms/joyjoy/joy_p1.rom", program);
}

// The emulator's entry returns 1 after a run.
constexpr int RUN_ENDED = 1;

TEST(BadProgram, AGameEnteredAtTheProgramsLastByteEndsAtTheScriptsClose) {
    SyntheticFolder folder;
    put_program_entered_at(folder, 0x000fffff);
    SyntheticRunOptions options;
    options.script = "1000 close\n";
    options.seconds = 30;
    SyntheticRun run = folder.run(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, RUN_ENDED) << run.stderr_text;
    EXPECT_NE(run.log.find(" * Puzzled / Joy Joy Kid *"), std::string::npos) << run.log;
}

TEST(BadProgram, AGameEnteredAtTheProgramsLastByteEndsAtASignal) {
    SyntheticFolder folder;
    put_program_entered_at(folder, 0x000fffff);
    SyntheticRunOptions options;
    options.seconds = 1;  // then SIGTERM, and SIGKILL 5 seconds later
    SyntheticRun run = folder.run(options);
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.exit_code, RUN_ENDED) << run.stderr_text;
}

}  // namespace
