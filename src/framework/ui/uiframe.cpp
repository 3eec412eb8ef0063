// The in-game interface's step of every frame: snapshot, menu, sliders, reset, pause, the
// popup and the graphics viewer. The pause is a loop of its own inside the step.
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "video/snapshot.h"
#include "ui/ui.h"

int menu_state;
int slider_state;
int pause_step_pending;

static bool went_down(int function) { return ui_function_went_down(function) != 0; }

// The menu's step of the frame; 1 when UI Cancel with no menu open asks to quit.
static int menu_step() {
    if (menu_state == 0) {
        if (went_down(IPT_UI_CANCEL)) return 1;
        if (went_down(IPT_UI_CONFIG_MENU)) {
            menu_state = -1;
            if (slider_state != 0) {
                slider_state = 0;
                screen_wipe_requested = 1;
            }
            menu_state = main_menu(menu_state);
        }
    } else {
        menu_state = main_menu(menu_state);
    }
    return 0;
}

static void slider_keys_step() {
    if (slider_state != 0) {
        slider_state = slider_step(slider_state);
    } else if (!osd_key_locked && went_down(IPT_UI_ON_SCREEN_DISPLAY)) {
        slider_state = -1;
        if (menu_state != 0) {
            menu_state = 0;
            screen_wipe_requested = 1;
        }
        slider_state = slider_step(-1);
    }
}

static bool in_pause;

int paused_silent() { return in_pause || pause_step_pending ? 1 : 0; }

static bool frame_is_drawn() { return frameskip_table[frameskip_level][frameskip_position] != 1; }

// The pause loop; 1 when the user quits from inside it.
static int pause_loop(bool newly_paused) {
    if (newly_paused) {
        audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, 0);
        pause_dim = 0.65f;
        display_colours_changed();
    }
    for (;;) {
        if (went_down(IPT_UI_PAUSE)) {
            if (is_key_held(KEY_LSHIFT) || is_key_held(KEY_RSHIFT)) {
                pause_step_pending = 1;  // one frame runs, then the pause goes on
            } else {
                pause_step_pending = 0;
                pause_dim = 1.0f;
                display_colours_changed();
                audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, output_master_volume);
            }
            return 0;
        }
        if (frame_is_drawn() && (screen_wipe_requested || full_refresh_request)) {
            wipe_bitmap(machine_state.screen);
            screen_wipe_requested = 0;
            const MachineSetup *setup = machine_state.setup;
            if (setup && setup->draw_frame) setup->draw_frame(machine_state.screen, full_refresh_request);
            full_refresh_request = 0;
        }
        if (went_down(IPT_UI_SNAPSHOT)) save_snapshot();
        if (menu_step()) return 1;
        slider_keys_step();
        if (popup_frames_left > 0) draw_popup_message(popup_text);
        if (platform_frame_tick()) return 1;  // the program was asked to close
    }
}

static int run_pause(bool newly_paused) {
    in_pause = true;
    const int quit = pause_loop(newly_paused);
    in_pause = false;
    return quit;
}

int run_frame_ui() {
    if (went_down(IPT_UI_SNAPSHOT)) save_snapshot();
    if (menu_step()) return 1;
    slider_keys_step();
    if (went_down(IPT_UI_RESET_GAME)) schedule_restart();
    if (pause_step_pending || went_down(IPT_UI_PAUSE)) {
        if (run_pause(!pause_step_pending)) return 1;
    }
    if (popup_frames_left > 0) {
        draw_popup_message(popup_text);
        if (--popup_frames_left == 0) screen_wipe_requested = 1;
    }
    if (went_down(IPT_UI_SHOW_GFX)) {
        audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, 0);
        show_graphics_viewer();
        audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, output_master_volume);
    }
    return 0;
}
