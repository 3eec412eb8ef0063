// The interface's step of every frame: quitting, the menu and the sliders taking turns,
// the reset key, the pause with its dimming and silence, the popup and the snapshot key.
#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

class FrameStep : public UiTest {};

TEST_F(FrameStep, UICancelQuitsOnlyWithNoMenuOpen) {
    press(KEY_TAB), press(KEY_ESC);
    EXPECT_EQ(run(), 0);  // it only left the menu
    EXPECT_EQ(menu_state, 0);
    press(KEY_ESC);
    EXPECT_EQ(run(), 1);
    // Also while paused.
    press(KEY_P), press(KEY_ESC);
    EXPECT_EQ(run(), 1);
}

TEST_F(FrameStep, TheMenuAndTheSlidersCloseEachOther) {
    press(KEY_TILDE);
    run();
    EXPECT_EQ(slider_state, 1);
    EXPECT_TRUE(shows("Volume   0dB"));
    press(KEY_TAB);  // the menu opens in the same frame the sliders close
    run();
    EXPECT_EQ(slider_state, 0);
    EXPECT_EQ(menu_state, 1);
    EXPECT_FALSE(shows("Volume   0dB"));
    EXPECT_TRUE(shows("Input (general)"));
    press(KEY_TILDE);
    run();
    EXPECT_EQ(menu_state, 0);
    EXPECT_EQ(slider_state, 1);
    EXPECT_FALSE(shows("Input (general)"));
    press(KEY_TILDE);
    run();
    EXPECT_EQ(slider_state, 0);
    EXPECT_FALSE(shows("Volume"));
    // With the key locked the sliders stay closed.
    osd_key_locked = 1;
    press(KEY_TILDE);
    run();
    osd_key_locked = 0;
    EXPECT_EQ(slider_state, 0);
}

TEST_F(FrameStep, TheResetKeySavesAndRestarts) {
    press(KEY_F1 + 2);  // F3
    run();
    EXPECT_EQ(reset_requested, 1);
    reset_requested = 0;
}

TEST_F(FrameStep, PauseDimsOnceSilencesAndRestoresTheVolume) {
    audio_out_set_level_db(-6);
    ASSERT_EQ(output_master_volume, 128);
    ASSERT_EQ(audio_kit_state.master_volume, 128);
    // Each frame shown: the dim factor, the kit's volume, whether the pens were flagged since.
    struct Shown {
        float dim;
        int volume;
        int pens_flagged;
    };
    std::vector<Shown> shown;
    on_frame = [&] {
        shown.push_back({pause_dim, audio_kit_state.master_volume, display_palette.gamma_dirty});
        display_palette.gamma_dirty = 0;
    };
    display_palette.gamma_dirty = 0;
    // Paused; one frame stepped with shift held; resumed.
    press(KEY_P);
    idle(3);
    press({KEY_P, KEY_LSHIFT});
    idle(3);
    press(KEY_P);
    idle(2);
    int frames_run_paused = 0;
    for (bool last = false; !last;) {
        last = script.empty();
        frames_run_paused += pause_dim == 0.65f;
        frame();
    }
    EXPECT_EQ(frames_run_paused, 1);  // the stepped frame
    int dimmed = 0, flagged = 0;
    for (size_t i = 0; i < shown.size(); i++) {
        SCOPED_TRACE(i);
        flagged += shown[i].pens_flagged;
        if (shown[i].dim != 0.65f) {
            EXPECT_EQ(shown[i].volume, 128);
            continue;
        }
        dimmed++;
        EXPECT_EQ(shown[i].volume, 0);
    }
    EXPECT_EQ(dimmed, 10);
    EXPECT_EQ(flagged, 2);  // darkened once, brightened once: the step does not dim anew
    EXPECT_EQ(pause_dim, 1.0f);
    EXPECT_EQ(audio_kit_state.master_volume, 128);
    EXPECT_EQ(pause_step_pending, 0);
}

TEST_F(FrameStep, TheVolumeMovedWhilePausedIsHeardOnlyWhenThePauseEnds) {
    const struct Row {
        const char *name;
        std::function<void()> keys;  // after the pause and the sliders' key
        int paused_more_than, attenuation_db, master_volume;
    } rows[] = {
        // The volume slider down 6 dB, one frame stepped with shift held, the slider down
        // 4 dB more, then resumed.
        {"moved before and after a step",
         [] {
             press(KEY_LEFT, 6);
             press({KEY_P, KEY_LSHIFT});
             press(KEY_LEFT, 4);
         },
         20, -10, 80},
        // The slider moved in the stepped frame itself, the very next after the step's key.
        {"moved in the stepped frame",
         [] {
             script.push_back({KEY_P, KEY_LSHIFT});
             script.push_back({KEY_LEFT});
             idle(5);
         },
         10, -1, 228},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (&r != rows) TearDown(), SetUp();  // each row a run of its own
        int paused_frames = 0, heard_while_paused = 0;
        on_frame = [&] {
            if (pause_dim != 0.65f) return;
            paused_frames++;
            heard_while_paused += audio_kit_state.master_volume != 0;
        };
        press(KEY_P), press(KEY_TILDE);
        r.keys();
        press(KEY_P);
        idle(2);
        ASSERT_EQ(run(), 0);
        EXPECT_GT(paused_frames, r.paused_more_than);
        EXPECT_EQ(heard_while_paused, 0);
        EXPECT_EQ(pause_dim, 1.0f);
        EXPECT_EQ(output_attenuation_db, r.attenuation_db);
        EXPECT_EQ(output_master_volume, r.master_volume);
        EXPECT_EQ(audio_kit_state.master_volume, r.master_volume);
    }
}

TEST_F(FrameStep, ThePauseRedrawsAWipedPictureAndKeepsTheMenusWorking) {
    press(KEY_P), press(KEY_TAB);
    idle(1);
    int seen_menu_in_pause = 0;
    on_frame = [&] { seen_menu_in_pause += menu_state != 0 && pause_dim == 0.65f; };
    press(KEY_ESC);  // leaves the menu, the pause goes on
    idle(1);
    press(KEY_P);
    run();
    EXPECT_GT(seen_menu_in_pause, 0);
    EXPECT_EQ(pause_dim, 1.0f);
    EXPECT_FALSE(shows("Input (general)"));  // the wiped picture was drawn again without it
}

TEST_F(FrameStep, APopupShowsForTwoSecondsThenThePictureIsRedrawn) {
    show_popup_message("Hello %d", 7);
    EXPECT_EQ(popup_frames_left, 120);
    idle(60);
    run();
    EXPECT_TRUE(shows("Hello 7"));
    idle(59);
    run();
    EXPECT_EQ(popup_frames_left, 0);
    EXPECT_EQ(screen_wipe_requested, 0);  // asked for and already done by the next frame
    EXPECT_FALSE(shows("Hello 7"));
    // Wider than the interface: a message window.
    show_popup_message("%s", std::string(60, 'x').c_str());
    run();
    EXPECT_TRUE(shows(std::string(49, 'x')));
}

TEST_F(FrameStep, TheSnapshotKeyWritesThePictureBeforeTheMenuIsDrawnOverIt) {
    press(KEY_TAB);
    idle(1);
    press(KEY_F1 + 11);  // F12
    run();
    const fs::path saved = folder / "screenshots" / "testgame.png";
    ASSERT_TRUE(fs::exists(saved));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> rgb = png_pixels(saved, &w, &h);
    ASSERT_EQ(w, 304u);
    ASSERT_EQ(h, 224u);
    // Pixel for pixel the game's visible area through the pens' colours.
    press(KEY_ESC);
    run();
    ASSERT_FALSE(shows("Input (general)"));
    const DisplayPaletteCache &pens = display_palette;
    int differ = 0;
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 304; x++) {
            const uint16_t pen = pixel(8 + x, 16 + y);
            differ += std::memcmp(&rgb[(size_t(y) * 304 + size_t(x)) * 3], pens.pen_rgb + pen * 3, 3) != 0;
        }
    EXPECT_EQ(differ, 0);
    // The next one takes the next name.
    press(KEY_F1 + 11);
    run();
    EXPECT_TRUE(fs::exists(folder / "screenshots" / "test0000.png"));
}

}  // namespace
