// The real program on the synthetic set, as a user's run: the set loads from a folder
// and from a zip archive, and the cartridge's results, which it keeps in backup RAM,
// come back in the NVRAM file the run writes at its end.
#include <gtest/gtest.h>

#include <cstring>

#include "support/synthetic_run.h"

namespace {

SyntheticRunOptions closing_at(int ms) {
    SyntheticRunOptions o;
    o.script = std::to_string(ms) + " close\n";
    return o;
}

uint32_t le32(const std::string &b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

TEST(SyntheticSet, LoadsAsFolderAndAsZip) {
    for (SetForm form : {SetForm::Folder, SetForm::Zip}) {
        SCOPED_TRACE(form == SetForm::Zip ? "zip" : "folder");
        SyntheticFolder folder(form);
        SyntheticRun run = folder.run(closing_at(300));
        EXPECT_FALSE(run.timed_out);
        EXPECT_NE(run.log.find(" * Puzzled / Joy Joy Kid *"), std::string::npos) << run.log;
        for (const char *file : {"joy_p1.rom", "neo-geo.rom", "ng-sm1.rom", "joy_m1.rom", "joy_c2.rom"})
            EXPECT_NE(run.log.find(std::string("loading ") + file), std::string::npos) << file;
        EXPECT_EQ(run.log.find("NOT FOUND"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("joyjoy       CHECKSUMS NOT KNOWN"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("Unable to initialize"), std::string::npos) << run.log;
        const std::string nv = run.written["nvram/joyjoy.nv"];
        EXPECT_EQ(synthetic_result_long(nv, SR_MAGIC), 0x53594e54u);
    }
}

// Two seconds of frames: the sound file holds the run's time on the device's clock, the
// frames the frame interrupt counted fit in it, every command was answered, and the
// calendar read on the first frame is the device's clock.
TEST(SyntheticSet, FramesSoundCommandsAndTheCalendarOfARun) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", "[Sound]\nEnabled=1\nFrequency=2\n");  // 44100 Hz: 735 samples a frame
    SyntheticRunOptions options = closing_at(2000);
    options.env = {{"HANDHELD_CLOCK", "2028-02-29 23:59:07"},
                   {"HANDHELD_WAV", folder.path() + "/sound.wav"}};
    SyntheticRun run = folder.run(options);
    ASSERT_FALSE(run.timed_out) << run.stderr_text;
    EXPECT_EQ(run.exit_code, 1);
    const std::string nv = run.written["nvram/joyjoy.nv"];
    ASSERT_EQ(nv.size(), 8192u);
    EXPECT_EQ(synthetic_result_word(nv, SR_BIOS_STATUS), 1);
    EXPECT_EQ(synthetic_result_word(nv, SR_EXCEPTION), 0);
    EXPECT_EQ(synthetic_result_word(nv, SR_SETTINGS), 0x8002);

    const std::string wav = run.written["sound.wav"];
    ASSERT_GE(wav.size(), 44u);
    uint32_t channels = static_cast<uint8_t>(wav[22]), data = le32(wav, 40);
    const double seconds = data / (channels * 2 * 44100.0), closed = (2000 + NOTICE_MS) / 1000.0;
    EXPECT_GE(seconds, closed);
    EXPECT_LT(seconds, closed + 2 / 60.0);
    // The boot and the notices come before the cartridge's first frame.
    const uint32_t frames = synthetic_result_long(nv, SR_FRAMES);
    EXPECT_LE(frames, seconds * 60);
    EXPECT_GT(frames, seconds * 60 - 12);

    int sent = synthetic_result_word(nv, SR_SENT);
    EXPECT_GE(sent, int(frames / 8) - 1);
    EXPECT_EQ(synthetic_result_word(nv, SR_ANSWERED), sent);
    EXPECT_EQ(synthetic_result_word(nv, SR_UNANSWERED), 0);

    const int calendar[6] = {0x07, 0x59, 0x23, 0x29, 2 | 2 << 4, 0x28};
    for (int i = 0; i < 6; i++) EXPECT_EQ(synthetic_result_byte(nv, SR_CALENDAR_FIRST + i), calendar[i]) << i;
}

// The NVRAM file and the memory card are written when the run ends; the next run
// reads back what the first saved.
TEST(SyntheticSet, ASecondRunReadsBackWhatTheFirstSaved) {
    SyntheticFolder folder;
    SyntheticRun first = folder.run(closing_at(500));
    ASSERT_FALSE(first.timed_out) << first.stderr_text;
    ASSERT_EQ(first.written.count("nvram/joyjoy.nv"), 1u);
    ASSERT_EQ(first.written.count("memcard/MEMCARD.000"), 1u);
    EXPECT_EQ(first.written["memcard/MEMCARD.000"], std::string(2048, '\0'));
    const std::string nv1 = first.written["nvram/joyjoy.nv"];
    EXPECT_EQ(synthetic_result_word(nv1, SR_BOOTS), 1);
    EXPECT_EQ(synthetic_result_long(nv1, SR_PREVIOUS_FRAMES), 0u);
    EXPECT_EQ(synthetic_result_word(nv1, SR_LOCK), 1);

    folder.put("memcard/MEMCARD.000", std::string(2048, 'c'));
    SyntheticRun second = folder.run(closing_at(500));
    ASSERT_FALSE(second.timed_out) << second.stderr_text;
    const std::string nv2 = second.written["nvram/joyjoy.nv"];
    EXPECT_EQ(synthetic_result_word(nv2, SR_BOOTS), 2);
    EXPECT_EQ(synthetic_result_long(nv2, SR_PREVIOUS_FRAMES), synthetic_result_long(nv1, SR_FRAMES));
    EXPECT_NE(synthetic_result_long(nv1, SR_FRAMES), 0u);
    // card 0 was read at the start (not inserted) and written back at the end
    ASSERT_EQ(second.written.count("memcard/MEMCARD.000"), 1u);
    EXPECT_EQ(second.written["memcard/MEMCARD.000"], std::string(2048, 'c'));
}

// Without sound output the sound CPU never runs: the reply port reads 0x01 in its high
// byte and no command is answered.
TEST(SyntheticSet, WithTheSoundOffTheReplyPortReads01) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", "[Sound]\nEnabled=0\n");
    SyntheticRun run = folder.run(closing_at(500));
    ASSERT_FALSE(run.timed_out) << run.stderr_text;
    const std::string nv = run.written["nvram/joyjoy.nv"];
    EXPECT_EQ(synthetic_result_word(nv, SR_REPLY_PORT) >> 8, 0x01);
    EXPECT_GT(synthetic_result_word(nv, SR_SENT), 0);
    EXPECT_EQ(synthetic_result_word(nv, SR_ANSWERED), 0);
    EXPECT_EQ(synthetic_result_word(nv, SR_UNANSWERED), synthetic_result_word(nv, SR_SENT));
}

// A scripted press of the device's button C is player 1's button A: the cartridge
// counts it and pings the sound CPU out of turn.
TEST(SyntheticSet, AScriptedKeyPressReachesTheCartridge) {
    SyntheticFolder folder;
    SyntheticRunOptions options;
    options.script = "200 keydown 0xc3\n300 keyup 0xc3\n400 keydown 0xc3\n500 keyup 0xc3\n700 close\n";
    SyntheticRun run = folder.run(options);
    ASSERT_FALSE(run.timed_out) << run.stderr_text;
    const std::string nv = run.written["nvram/joyjoy.nv"];
    EXPECT_EQ(synthetic_result_word(nv, SR_KEYS), 2);
    EXPECT_EQ(synthetic_result_word(nv, SR_ANSWERED), synthetic_result_word(nv, SR_SENT));
}

}  // namespace
