// On-screen sliders over the running game: the output volume, each mixer channel's volume,
// the brightness and the gamma.
#include <cstdio>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "sound/mixer.h"
#include "ui/ui.h"

namespace {

// Runs the on-screen sliders from a table of functions, each paired with an argument such as a
// mixer channel. build_slider_list must fill the table first; slider_step then turns the interface
// keys into a selection and an increment of -1, 0 or 1, and calls the selected function. That
// function applies the increment, if any, and draws its box through draw_slider_box, so the slider
// is redrawn at each step even when no key is held.
struct Slider {
    void (*run)(int increment, int argument);
    int argument;
};
constexpr int MAX_SLIDERS = 30;
Slider sliders[MAX_SLIDERS];
int slider_count;
// Index of the slider run last, so that state -1 can reopen it.
int last_slider;

// The channel volumes when a relative change began.
int relative_baseline[MIXER_CHANNELS];
// True while relative_baseline is valid; an absolute change or a new slider list clears it.
bool baseline_taken;

void add_slider(void (*run)(int, int), int argument) {
    // Once the table is full, further sliders are dropped.
    if (slider_count < MAX_SLIDERS) sliders[slider_count++] = {run, argument};
}

bool held(int code) { return is_key_held(code) != 0; }

}  // namespace

// Starts a fresh list, forgetting the last selection and the volume baseline. Only channels with a
// name get a slider.
void build_slider_list() {
    last_slider = 0;
    baseline_taken = false;
    slider_count = 0;
    add_slider(volume_slider, 0);
    for (int c = 0; c < MIXER_CHANNELS; c++)
        if (mixer_channels[c].name[0]) add_slider(channel_volume_slider, c);
    add_slider(brightness_slider, 0);
    add_slider(gamma_slider, 0);
}

// Takes and returns the display state: 0 is closed, n + 1 shows slider n, and -1 asks for the last
// one used. With an empty list it stays closed.
int slider_step(int state) {
    if (slider_count == 0) return 0;
    int s = state == -1 ? last_slider : state - 1;
    // A state that does not match the present list falls back to the first slider.
    if (s < 0 || s >= slider_count) s = 0;
    int increment = 0;
    if (ui_function_repeating(IPT_UI_LEFT, 8)) increment = -1;
    if (ui_function_repeating(IPT_UI_RIGHT, 8)) increment = 1;
    if (ui_function_repeating(IPT_UI_DOWN, 8)) s = (s + 1) % slider_count;
    // slider_count is added before the step back so that the remainder is not negative: from 0 of
    // 5, (0 + 4) % 5 gives 4.
    if (ui_function_repeating(IPT_UI_UP, 8)) s = (s + slider_count - 1) % slider_count;
    // The selection has already moved, so an increment in the same frame goes to the new slider.
    sliders[s].run(increment, sliders[s].argument);
    last_slider = s;
    if (ui_function_went_down(IPT_UI_ON_SCREEN_DISPLAY)) {
        screen_wipe_requested = 1;
        return 0;
    }
    return s + 1;
}

// value and default_value are percentages of the bar. The box takes 19/20 of the columns, for
// example 34 of 36, and the bar inside is one cell narrower.
void draw_slider_box(const char *caption, int value, int default_value) {
    const int c = machine_state.ui_cell_width, h = machine_state.ui_cell_height;
    const int uw = machine_state.ui_width, uh = machine_state.ui_height;
    const int d = (uw / c) * 19 / 20;
    draw_ui_box((uw - d * c) / 2, uh - 7 * h / 2, d * c, 3 * h);
    draw_slider_bar((uw - (d - 1) * c) / 2, uh - 3 * h, (d - 1) * c, h, value, default_value);
    const TextElement caption_text[] = {
        {caption, 0, (uw - static_cast<int>(std::strlen(caption)) * c) / 2, uh - 2 * h + 2},
        {nullptr, 0, 0, 0},
    };
    draw_text_elements(caption_text);
}

void volume_slider(int increment, int) {
    if (increment) {
        int db = output_attenuation_db + increment;
        if (db < -32) db = -32;
        if (db > 0) db = 0;
        audio_out_set_level_db(db);
        // Paused, the new level is only kept: the pause restores it when it ends.
        if (paused_silent()) audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, 0);
    }
    char caption[32];
    std::snprintf(caption, sizeof caption, "Volume %3ddB", output_attenuation_db);
    // Maps -32 to 0 dB onto 0 to 100: -8 dB gives 24 * 100 / 32 = 75.
    draw_slider_box(caption, (output_attenuation_db + 32) * 100 / 32, 100);
}

// Ctrl makes the step 1 instead of 5, Shift sets every named channel to the same volume, and Alt
// scales the named channels in proportion. Alt is tested before Shift, so it wins when both are
// held.
void channel_volume_slider(int increment, int channel) {
    const bool all = held(KEY_LSHIFT) || held(KEY_RSHIFT);
    const bool fine = held(KEY_LCTRL) || held(KEY_RCTRL);
    const bool relative = held(KEY_ALT) || held(KEY_ALTGR);
    if (!fine) increment *= 5;
    if (increment && relative) {
        // Every relative step scales the volumes kept here, not the current ones, so rounding does
        // not build up. With channels at 50 and 15, raising the first to 55 and then 60 gives the
        // second 16 and then 18; scaling the 16 again would give 17.
        if (!baseline_taken) {
            for (int c = 0; c < MIXER_CHANNELS; c++) relative_baseline[c] = mixer_channels[c].volume;
            baseline_taken = true;
        }
        float ratio = 1.0f;
        // A baseline of 0 cannot be divided by, so the ratio stays 1.
        if (relative_baseline[channel] != 0)
            ratio = static_cast<float>(mixer_channels[channel].volume + increment) /
                    static_cast<float>(relative_baseline[channel]);
        // The change is made for every channel or for none. Channels no chip reserved keep
        // their mark (volume 255), which the input settings file stores for them.
        bool fits = true;
        for (int c = 0; c < MIXER_CHANNELS; c++) {
            if (!mixer_channels[c].name[0]) continue;
            const int v = static_cast<int>(static_cast<float>(relative_baseline[c]) * ratio);
            if (v < 0 || v > 100) fits = false;
        }
        if (fits)
            for (int c = 0; c < MIXER_CHANNELS; c++)
                if (mixer_channels[c].name[0])
                    set_mixer_channel_level(c, static_cast<int>(static_cast<float>(relative_baseline[c]) * ratio));
    } else if (increment) {
        // The volumes are about to change outside the proportion, so the next relative change must
        // take a new baseline.
        baseline_taken = false;
        int v = mixer_channels[channel].volume + increment;
        if (v < 0) v = 0;
        if (v > 100) v = 100;
        if (all) {
            for (int c = 0; c < MIXER_CHANNELS; c++)
                if (mixer_channels[c].name[0]) set_mixer_channel_level(c, v);
        } else {
            set_mixer_channel_level(channel, v);
        }
    }
    const MixerChannel &ch = mixer_channels[channel];
    char caption[80];
    if (relative) std::snprintf(caption, sizeof caption, "ALL CHANNELS Relative %3d%%", ch.volume);
    else if (all) std::snprintf(caption, sizeof caption, "ALL CHANNELS Volume %3d%%", ch.volume);
    else std::snprintf(caption, sizeof caption, "%s Volume %3d%%", ch.name, ch.volume);
    draw_slider_box(caption, ch.volume, ch.default_volume);
}

// Moves in steps of 5 within 0 to 100; the colours are refreshed only when a key gave an
// increment.
void brightness_slider(int increment, int) {
    if (increment) {
        int b = display_brightness + 5 * increment;
        if (b < 0) b = 0;
        if (b > 100) b = 100;
        display_brightness = b;
        display_colours_changed();
    }
    char caption[32];
    std::snprintf(caption, sizeof caption, "Brightness %3d%%", display_brightness);
    draw_slider_box(caption, display_brightness, 100);
}

void gamma_slider(int increment, int) {
    if (increment) {
        // Steps of 0.05, held within 0.5 to 2.0.
        float g = static_cast<float>(static_cast<double>(display_gamma) + 0.05 * increment);
        if (g < 0.5f) g = 0.5f;
        if (g > 2.0f) g = 2.0f;
        display_gamma = g;
        display_colours_changed();
    }
    char caption[32];
    std::snprintf(caption, sizeof caption, "Gamma %1.2f", static_cast<double>(display_gamma));
    // Maps 0.5 to 2.0 onto 0 to 100. A gamma of 1.0 gives 33, which is also where the default mark
    // stands.
    draw_slider_box(caption, static_cast<int>((display_gamma - 0.5f) * (200.0 / 3.0)), 33);
}
