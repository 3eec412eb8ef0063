// The on-screen sliders: choosing one, each one's steps and limits, and the captions.
#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

class Sliders : public UiTest {
protected:
    // Opens the sliders on the slider of this index (0 volume, 1 and 2 the channels,
    // 3 brightness, 4 gamma).
    void open_slider(int index) {
        press(KEY_TILDE);
        press(KEY_DOWN, index);
        run();
        ASSERT_EQ(slider_state, index + 1);
    }
    static uint8_t volume(int channel) { return mixer_channels[channel].volume; }
};

TEST_F(Sliders, UpAndDownChooseTheSliderWithWrapAround) {
    struct Row {
        std::initializer_list<int> keys;
        int state;
        const char *caption;
    } rows[] = {
        {{}, 1, "Volume   0dB"},
        {{KEY_DOWN}, 2, "<channel #0> (Lt) Volume  50%"},
        {{KEY_DOWN, KEY_DOWN}, 3, "<channel #1> (Rt) Volume  50%"},
        {{KEY_DOWN, KEY_DOWN, KEY_DOWN}, 4, "Brightness 100%"},
        {{KEY_UP}, 5, "Gamma 1.00"},
        {{KEY_UP, KEY_DOWN}, 1, "Volume   0dB"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption);
        press(KEY_TILDE);
        for (int k : r.keys) press(k);
        run();
        EXPECT_EQ(slider_state, r.state);
        EXPECT_TRUE(shows(r.caption));
        press(KEY_TILDE);
        run();
        EXPECT_EQ(slider_state, 0);
        EXPECT_FALSE(shows(r.caption));
        take_down();
        bring_up();
    }
    // Opened again, the sliders show the one last shown.
    open_slider(3);
    press(KEY_TILDE), press(KEY_TILDE);
    run();
    EXPECT_EQ(slider_state, 4);
}

TEST_F(Sliders, TheVolumeStepsByDecibelsWithinItsRange) {
    open_slider(0);
    press(KEY_RIGHT);  // at 0 dB already
    run();
    EXPECT_EQ(output_attenuation_db, 0);
    EXPECT_EQ(audio_kit_state.master_volume, 256);
    press(KEY_LEFT, 6);
    run();
    EXPECT_EQ(output_attenuation_db, -6);
    EXPECT_EQ(audio_kit_state.master_volume, 128);
    EXPECT_TRUE(shows("Volume  -6dB"));
    hold({KEY_LEFT}, 400);
    idle(1);
    run();
    EXPECT_EQ(output_attenuation_db, -32);
    EXPECT_TRUE(shows("Volume -32dB"));
}

TEST_F(Sliders, ChannelVolumesStepAloneAllTogetherOrFinely) {
    open_slider(1);
    // The step's keys for a frame, then the modifiers alone: the caption is the one they give.
    struct Row {
        int key;
        std::set<int> modifiers;
        int first, second;
        const char *caption;
    } rows[] = {
        {KEY_RIGHT, {}, 55, 50, "<channel #0> (Lt) Volume  55%"},
        {KEY_LEFT, {KEY_LCTRL}, 54, 50, "<channel #0> (Lt) Volume  54%"},
        {KEY_RIGHT, {KEY_RSHIFT}, 59, 59, "ALL CHANNELS Volume  59%"},
        {KEY_RIGHT, {KEY_LSHIFT, KEY_LCTRL}, 60, 60, "ALL CHANNELS Volume  60%"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption);
        std::set<int> keys = r.modifiers;
        keys.insert(r.key);
        script.push_back(keys);
        script.push_back(r.modifiers);
        run();
        EXPECT_EQ(volume(0), r.first);
        EXPECT_EQ(volume(1), r.second);
        EXPECT_TRUE(shows(r.caption));
    }
    // Channels that no chip reserved keep their mark for the settings file.
    EXPECT_EQ(volume(2), 255);
    hold({KEY_RIGHT}, 300);
    idle(1);
    run();
    EXPECT_EQ(volume(0), 100);
    hold({KEY_LEFT}, 300);
    idle(1);
    run();
    EXPECT_EQ(volume(0), 0);
}

TEST_F(Sliders, ARelativeChangeScalesEveryChannelOrNone) {
    set_mixer_channel_level(0, 40);
    set_mixer_channel_level(1, 80);
    open_slider(1);
    script.push_back({KEY_RIGHT, KEY_ALT});  // channel 0 from 40 to 45: every channel by 45/40
    script.push_back({KEY_ALT});
    run();
    EXPECT_EQ(volume(0), 45);
    EXPECT_EQ(volume(1), 90);
    EXPECT_TRUE(shows("ALL CHANNELS Relative  45%"));
    script.push_back({KEY_RIGHT, KEY_ALTGR});  // 50/40 of the same baseline: channel 1 at 100
    idle(1);
    run();
    EXPECT_EQ(volume(0), 50);
    EXPECT_EQ(volume(1), 100);
    script.push_back({KEY_RIGHT, KEY_ALT});  // 55/40 would take channel 1 to 110: refused as a whole
    idle(1);
    run();
    EXPECT_EQ(volume(0), 50);
    EXPECT_EQ(volume(1), 100);
    EXPECT_EQ(volume(2), 255);
    // A plain change drops the baseline; the next relative change starts from the new volumes.
    press(KEY_LEFT, 2);
    script.push_back({KEY_LEFT, KEY_ALT});  // from the new baseline of 40 and 100: 35/40
    idle(1);
    run();
    EXPECT_EQ(volume(0), 35);
    EXPECT_EQ(volume(1), 87);
}

TEST_F(Sliders, BrightnessAndGammaStepWithinTheirRanges) {
    open_slider(3);
    display_palette.gamma_dirty = 0;
    press(KEY_LEFT);
    run();
    EXPECT_EQ(display_brightness, 95);
    EXPECT_EQ(display_palette.gamma_dirty, 1);  // every pen is converted again
    EXPECT_TRUE(shows("Brightness  95%"));
    hold({KEY_LEFT}, 600);
    idle(1);
    run();
    EXPECT_EQ(display_brightness, 0);
    press(KEY_DOWN);
    for (int i = 0; i < 20; i++) press(KEY_RIGHT);
    run();
    EXPECT_LE(display_gamma, 2.0f);
    EXPECT_TRUE(shows("Gamma 2.00"));
    press(KEY_RIGHT);
    run();
    EXPECT_EQ(display_gamma, 2.0f);
    hold({KEY_LEFT}, 800);
    idle(1);
    run();
    EXPECT_EQ(display_gamma, 0.5f);
    EXPECT_TRUE(shows("Gamma 0.50"));
}

TEST_F(Sliders, PictureOfASlider) {
    open_slider(1);
    press(KEY_LEFT, 3);
    run();
    expect_golden("slider");
}

}  // namespace
