// The gestures page and the gesture editor.
#include "launcher/gestures_page.h"

#include <cstring>

int gesture_letter_index(char letter) {
    for (int i = 1; i < 5; i++)
        if (gesture_letters[i] == letter) return i;
    return 0;
}

GestureEdit apply_gesture_edit(GameSettings *settings, int slot, const int selected[4], bool enabled) {
    for (int k = 0; k < 3; k++)
        if (selected[k] == selected[k + 1] && selected[k] != 0) return GestureEdit::consecutive;
    GestureSlot &g = settings->gestures[slot];
    std::memset(g.definition, '-', sizeof g.definition);
    // The definition ends at the first list left at "-".
    for (int k = 0; k < 4 && selected[k] > 0 && selected[k] < 5; k++) g.definition[k] = gesture_letters[selected[k]];
    if (g.definition[0] == '-') {
        g.enabled = 0;
        return GestureEdit::saved;
    }
    for (int other = 0; other < 32; other++)
        if (other != slot && std::memcmp(settings->gestures[other].definition, g.definition, 4) == 0)
            return GestureEdit::duplicated;
    g.enabled = enabled ? 1 : 0;
    return GestureEdit::saved;
}
