// The real emulator run headless on the synthetic set and asked to close, by its script
// or by SIGTERM: the run ends as a user's quit ends, with the files a quit writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/synthetic_run.h"

namespace {

// The emulator's entry returns 1 after a run; a close ends with the same.
constexpr int RUN_ENDED = 1;

// What a quit leaves: the NVRAM file of a game that ran, the input settings, a whole WAV file.
void expect_quit_files(const SyntheticRun &run) {
    EXPECT_EQ(run.exit_code, RUN_ENDED) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    auto nv = run.written.find("nvram/joyjoy.nv");
    ASSERT_NE(nv, run.written.end());
    EXPECT_EQ(nv->second.size(), 8192u);
    EXPECT_EQ(synthetic_result_long(nv->second, SR_MAGIC), 0x53594e54u);  // 'SYNT': the game ran
    EXPECT_GT(synthetic_result_long(nv->second, SR_FRAMES), 0u);
    auto cfg = run.written.find("config/joyjoy.cfg");
    ASSERT_NE(cfg, run.written.end());
    EXPECT_EQ(cfg->second.substr(0, 7), "ZOLTCFG");
    auto wav = run.written.find("out.wav");
    ASSERT_NE(wav, run.written.end());
    const std::string &w = wav->second;
    ASSERT_GE(w.size(), 44u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, w.data() + at, 4);
        return v;
    };
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), w.size() - 8);
    EXPECT_EQ(u32(40), w.size() - 44);
    EXPECT_GT(u32(40), 0u);
}

TEST(RunClose, ScriptedCloseEndsTheRunAsAQuitDoes) {
    SyntheticFolder folder;
    SyntheticRunOptions options;
    options.script = "3000 close\n";  // after the notices, which the run answers
    options.env = {{"HANDHELD_WAV", folder.path() + "/out.wav"}};
    SyntheticRun run = folder.run(options);
    EXPECT_FALSE(run.timed_out);
    expect_quit_files(run);
}

TEST(RunClose, SigtermEndsTheRunAsAQuitDoes) {
    SyntheticFolder folder;
    SyntheticRunOptions options;
    options.env = {{"HANDHELD_WAV", folder.path() + "/out.wav"}};
    options.seconds = 1;  // then SIGTERM; headless, a second is many seconds of the game
    SyntheticRun run = folder.run(options);
    EXPECT_TRUE(run.timed_out);
    expect_quit_files(run);
}

}  // namespace
