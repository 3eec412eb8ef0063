// The popup message: a short text shown over the picture for two seconds.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "machine/driver.h"
#include "ui/ui.h"

// Formats a message into popup_text and sets how many frames it should last; draw_popup_message
// draws the text it is given in a box near the bottom of the interface area.
char popup_text[81];
int popup_frames_left;

void show_popup_message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(popup_text, sizeof popup_text, format, args);  // longer texts are cut
    va_end(args);
    const MachineSetup *setup = current_setup ? current_setup : machine_state.setup;
    const float rate = setup ? setup->frame_rate : 0.0f;
    // Two seconds in frames: a rate of 60 gives 120. With no setup the count is 0.
    popup_frames_left = static_cast<int>(rate * 2.0f);
}

void draw_popup_message(const char *text) {
    const int n = static_cast<int>(std::strlen(text));
    const int c = machine_state.ui_cell_width, h = machine_state.ui_cell_height;
    // A text wider than the area goes to the message window, which can wrap it.
    if (n * c > machine_state.ui_width) {
        show_message_window(text);
        return;
    }
    // One cell of margin at each side, half a cell above and below.
    draw_ui_box((machine_state.ui_width - (n + 2) * c) / 2, machine_state.ui_height - 3 * h, (n + 2) * c, 2 * h);
    const TextElement list[] = {{text, 0, (machine_state.ui_width - n * c) / 2, machine_state.ui_height - 5 * h / 2},
                                {nullptr, 0, 0, 0}};
    draw_text_elements(list);
}
