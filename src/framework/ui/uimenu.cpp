// The main menu and its lists: DIP switches, the keys for all games and for this game,
// and the analog settings.
#include <cstdio>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "input/inptport.h"
#include "input/inputcfg.h"
#include "ui/ui.h"

const char return_row_text[] = "Return to Main Menu";
const char return_line[] = "\n\t\x1a Return to Main Menu \x1b";

namespace {

// Bit 12 of a state less 1, which leaves twelve bits for a row, more than a list here can have. In
// the main menu the bits from 12 up hold the submenu's own state; in the key menus bit 12 marks a
// recording.
constexpr int PACKED_STATE = 4096;  // a state above this holds an open submenu or a recording

bool went_down(int function) { return ui_function_went_down(function) != 0; }
bool repeating(int function) { return ui_function_repeating(function, 8) != 0; }

// --- the main menu ---------------------------------------------------------------------------

enum class RowAction { Submenu, Reset, Return };
struct MainRow {
    const char *text;
    RowAction action;
    int (*submenu)(int state);
};
// build_main_menu can add ten rows, which fills this array exactly. An eleventh needs both arrays
// enlarged, as add_main_row does not check.
MainRow main_rows[10];
const char *main_texts[11];
int main_row_count;
// Held in the form state - 1, submenu part included, so that state -1 can reopen a submenu where
// it was.
int remembered_main_value;

bool has_analog_field() {
    for (const InputFieldBinding *b = machine_state.input_fields; b && (b->kind & 0xff) != IPT_END; b++) {
        const uint32_t k = b->kind & 0xff;
        if (k >= IPT_PADDLE && k <= IPT_PEDAL && input_field_visible(b->kind)) return true;
    }
    return false;
}

void add_main_row(const char *text, RowAction action, int (*submenu)(int) = nullptr) {
    main_rows[main_row_count] = {text, action, submenu};
    main_texts[main_row_count++] = text;
    main_texts[main_row_count] = nullptr;
}

// --- lists --------------------------------------------------------------------------------------

constexpr int MAX_LIST_ROWS = 400;  // 399 rows and the return row
// These arrays are shared by all the lists and refilled on each call, and draw_menu is given them
// directly, so only one list can be built at a time.
const char *row_texts[MAX_LIST_ROWS + 1];
const char *row_values[MAX_LIST_ROWS + 1];
char row_inverse[MAX_LIST_ROWS + 1];
char value_texts[MAX_LIST_ROWS][96];

// The rows collected for this frame's list, ending with the return row.
struct ListRows {
    int count = 0;
    bool add(const char *text, const char *value) {
        if (count >= MAX_LIST_ROWS - 1) return false;
        row_texts[count] = text;
        row_values[count] = value;
        row_inverse[count] = 0;
        count++;
        return true;
    }
    // Adds the return row and the ending null. The count returned includes the return row, so
    // three fields give 4 and the return row has index 3.
    int finish() {
        row_texts[count] = return_row_text;
        row_values[count] = nullptr;
        row_inverse[count] = 0;
        row_texts[++count] = nullptr;
        return count;
    }
};

// 1 starts a recording afresh. It is 0 after a recording that kept its keys, until the user moves
// to another row or leaves.
int record_replaces = 1;

// --- DIP switches -------------------------------------------------------------------------------

InputFieldBinding *dip_rows[MAX_LIST_ROWS];

// The setting a switch is at: the first setting after it with the switch's value, or null.
InputFieldBinding *current_setting(InputFieldBinding *name) {
    // Settings must directly follow their switch name: the search ends at the first record of
    // another type, such as the next switch or IPT_END.
    for (InputFieldBinding *s = name + 1; (s->kind & 0xff) == IPT_SWITCH_SETTING; s++)
        if (s->idle_value == name->idle_value) return s;
    return nullptr;
}

// Also handed the neighbours of a setting; the record before the first setting is the switch name,
// which fails the type test.
bool is_visible_setting(const InputFieldBinding *b) {
    return (b->kind & 0xff) == IPT_SWITCH_SETTING && input_field_visible(b->kind);
}

// --- keys -------------------------------------------------------------------------------------

KeySequence *key_rows[MAX_LIST_ROWS];
uint32_t key_row_types[MAX_LIST_ROWS];

// The shared part of the two key menus: browsing, and recording the selected row's keys.
// `reset_keys` gives a row its keys after a cancelled or empty recording.
int key_menu_step(int state, int count, void (*reset_keys)(int row)) {
    const int v = state - 1;
    const int row = v & (PACKED_STATE - 1);
    // Recording: this branch runs on each call with the same state until record_key_sequence stops
    // returning -1.
    if (v & PACKED_STATE) {
        row_values[row] = "    ";
        draw_menu(row_texts, row_values, row_inverse, row, 3);
        KeySequence *keys = key_rows[row];
        const KeySequence before = *keys;
        int result = record_key_sequence(keys, record_replaces);
        if (result == -1) return state;
        // A cancelled recording, result 1, is treated like one that ended without keys: the row
        // gets its earlier keys or those from reset_keys.
        if (result == 1 || keys->codes[0] == SEQ_NONE) {
            // Without keys for these two the menu could never be reached again, nor the game left.
            if (ui_function_needs_keys(key_row_types[row])) *keys = before;
            else reset_keys(row);
            result = 1;
        }
        screen_wipe_requested = 1;
        record_replaces = result == 1 ? 1 : 0;
        return row + 1;
    }
    draw_menu(row_texts, row_values, row_inverse, row, 0);
    const MenuKeys keys = read_menu_keys();
    // Select is ignored here on the return row, where list_menu_step leaves the menu, and when the
    // same frame also moves the selection.
    if (keys.select && row < count - 1 && !keys.down && !keys.up) {
        begin_key_recording();
        screen_wipe_requested = 1;
        // Row 5 gives (5 | 4096) + 1 = 4102, and the next call takes row 5 and the recording bit
        // back out of it.
        return (row | PACKED_STATE) + 1;
    }
    // Moving, leaving and every way out start the next recording afresh.
    const int next = list_menu_step(row, count, keys);
    if (next != row + 1) record_replaces = 1;
    return next;
}

void clear_default_keys(int row) { *key_rows[row] = empty_key_sequence; }
// SEQ_DEFAULT marks the field as using the default keys. An empty sequence would drop it from the
// menu, since game_keys_menu skips fields whose first code is SEQ_NONE.
void use_default_keys(int row) {
    *key_rows[row] = empty_key_sequence;
    key_rows[row]->codes[0] = SEQ_DEFAULT;
}

// --- analog settings ------------------------------------------------------------------------

constexpr int MAX_ANALOG_FIELDS = 10;
char analog_texts[3 * MAX_ANALOG_FIELDS][96];
InputFieldBinding *analog_rows[3 * MAX_ANALOG_FIELDS];

}  // namespace

int input_field_visible(uint32_t kind) { return run_options.cheat_option || !(kind & IPF_CHEAT); }

MenuKeys read_menu_keys() {
    MenuKeys k;
    k.up = repeating(IPT_UI_UP);
    k.down = repeating(IPT_UI_DOWN);
    k.left = repeating(IPT_UI_LEFT);
    k.right = repeating(IPT_UI_RIGHT);
    k.select = went_down(IPT_UI_SELECT);
    k.cancel = went_down(IPT_UI_CANCEL);
    k.config = went_down(IPT_UI_CONFIG_MENU);
    return k;
}

int page_leave_step(int state, const MenuKeys &keys) {
    if (keys.config) {
        screen_wipe_requested = 1;
        return -1;
    }
    if (keys.select || keys.cancel) {
        screen_wipe_requested = 1;
        return 0;
    }
    return state;
}

// Rows count from 0 and states from 1. With five rows, down from row 4 gives state 1 and up from
// row 0 gives state 5; adding count - 1 avoids a negative remainder.
int list_menu_step(int row, int count, const MenuKeys &keys) {
    if (keys.down) return (row + 1) % count + 1;
    if (keys.up) return (row + count - 1) % count + 1;
    if (keys.select && row == count - 1) {
        screen_wipe_requested = 1;
        return 0;
    }
    // On the other rows UI Select belongs to the caller, so it is masked; page_leave_step would
    // otherwise take it as a way out.
    MenuKeys leave = keys;
    leave.select = false;
    return page_leave_step(row + 1, leave);
}

void build_main_menu() {
    // What the menus remember lives for one run.
    remembered_main_value = 0;
    record_replaces = 1;
    start_memory_card_menu();
    start_history_page();
    main_row_count = 0;
    add_main_row("Input (general)", RowAction::Submenu, default_keys_menu);
    add_main_row("Input (this game)", RowAction::Submenu, game_keys_menu);
    add_main_row("Dip Switches", RowAction::Submenu, dip_switch_menu);
    if (has_analog_field()) add_main_row("Analog Controls", RowAction::Submenu, analog_settings_menu);
    add_main_row("Bookkeeping Info", RowAction::Submenu, bookkeeping_page);
    add_main_row("Game Information", RowAction::Submenu, game_info_page);
    add_main_row("Game History", RowAction::Submenu, history_page);
    if (runs_on_neogeo_board()) add_main_row("Memory Card", RowAction::Submenu, memory_card_menu);
    add_main_row("Reset Game", RowAction::Reset);
    add_main_row("Return to Game", RowAction::Return);
}

// Steps either the open submenu or the main list, never both in one call. An open submenu is
// packed with its row: row 2 with submenu state 3 is 2 | 3 << 12 = 12290, returned as 12291.
int main_menu(int state) {
    int v = state == -1 ? remembered_main_value : state - 1;
    if (v >= PACKED_STATE) {
        const int row = v & (PACKED_STATE - 1);
        const int r = row < main_row_count ? main_rows[row].submenu(v >> 12) : 0;
        // Closing from inside a submenu keeps the packed value, so the next opening goes straight
        // back to that page.
        if (r == -1) {
            remembered_main_value = v;
            return 0;
        }
        // With r = 0 only the row is left, which is the main list on the row of the submenu just
        // left.
        return (row | r << 12) + 1;
    }
    if (main_row_count == 0) return 0;
    if (v >= main_row_count) v = 0;
    draw_menu(main_texts, nullptr, nullptr, v, 0);
    const MenuKeys keys = read_menu_keys();
    if (keys.down) v = (v + 1) % main_row_count;
    if (keys.up) v = (v + main_row_count - 1) % main_row_count;
    if (keys.select) {
        switch (main_rows[v].action) {
        case RowAction::Reset:
            schedule_restart();
            break;
        case RowAction::Return:
            remembered_main_value = 0;
            v = -1;
            break;
        case RowAction::Submenu:
            screen_wipe_requested = 1;
            // Sets the submenu state to 1, its first row.
            v |= PACKED_STATE;
            break;
        }
    }
    if (v == -1) {  // "Return to Game"
        screen_wipe_requested = 1;
        return 0;
    }
    if (keys.cancel || keys.config) {
        remembered_main_value = v;
        screen_wipe_requested = 1;
        return 0;
    }
    return v + 1;
}

int dip_switch_menu(int state) {
    ListRows rows;
    for (InputFieldBinding *b = machine_state.input_fields; b && (b->kind & 0xff) != IPT_END; b++) {
        if ((b->kind & 0xff) != IPT_SWITCH_NAME || !input_field_label(b) || (b->kind & IPF_NO_KEYS) ||
            !input_field_visible(b->kind))
            continue;
        const InputFieldBinding *setting = current_setting(b);
        // Stored before add raises the count, so that the switch and its text share an index.
        dip_rows[rows.count] = b;
        if (!rows.add(input_field_label(b), setting ? input_field_label(setting) : "INVALID")) break;
        if (!row_values[rows.count - 1]) row_values[rows.count - 1] = "";
    }
    const int count = rows.finish();
    int row = state - 1;
    if (row < 0 || row >= count) row = 0;

    int arrows = 0;
    InputFieldBinding *name = row < count - 1 ? dip_rows[row] : nullptr;
    InputFieldBinding *setting = name ? current_setting(name) : nullptr;
    if (name) {
        // The arrows show what the keys below will accept. A value that matches no setting shows
        // both, and either key then takes the first setting.
        if (!setting || is_visible_setting(setting - 1)) arrows |= 1;
        if (!setting || is_visible_setting(setting + 1)) arrows |= 2;
    }
    draw_menu(row_texts, row_values, nullptr, row, arrows);

    const MenuKeys keys = read_menu_keys();
    if (name && (keys.left || keys.right)) {
        InputFieldBinding *chosen = nullptr;
        if (!setting) chosen = name + 1;  // an invalid value takes the first setting
        else if (keys.right) chosen = setting + 1;
        else chosen = setting - 1;
        // A hidden or missing neighbour leaves the switch as it is. The mask keeps the stored
        // value within the switch's own bits. The list is already drawn, so the change shows on
        // the next call.
        if (is_visible_setting(chosen) || (!setting && (chosen->kind & 0xff) == IPT_SWITCH_SETTING))
            name->idle_value = static_cast<uint16_t>(name->bit_mask & chosen->idle_value);
        screen_wipe_requested = 1;
    }
    return list_menu_step(row, count, keys);
}

int default_keys_menu(int state) {
    if (!machine_state.input_fields || (machine_state.input_fields[0].kind & 0xff) == IPT_END) return 0;
    ListRows rows;
    for (int i = 0; i < DEFAULT_INPUT_ROWS; i++) {
        DefaultInputEntry &e = default_input_table[i];
        if (!e.label || (e.type & 0xff) == IPT_UNKNOWN || (e.type & IPF_NO_KEYS) || !input_field_visible(e.type))
            continue;
        const int r = rows.count;
        describe_key_sequence(&e.keys, value_texts[r], sizeof value_texts[r]);
        // Points at the table entry itself, so a recording changes the keys for all games in
        // place.
        key_rows[r] = &e.keys;
        key_row_types[r] = e.type;
        if (!rows.add(e.label, value_texts[r])) break;
    }
    const int count = rows.finish();
    // The mask drops the recording bit, so a recording state whose row lies beyond the list also
    // falls back to the first row.
    if (((state - 1) & (PACKED_STATE - 1)) >= count) state = 1;
    return key_menu_step(state, count, clear_default_keys);
}

int game_keys_menu(int state) {
    ListRows rows;
    for (InputFieldBinding *b = machine_state.input_fields; b && (b->kind & 0xff) != IPT_END; b++) {
        const char *label = input_field_label(b);
        if (!label || b->keys.codes[0] == SEQ_NONE || (b->kind & 0xff) == IPT_UNKNOWN) continue;
        const int r = rows.count;
        // The text shows the keys in effect, while key_rows takes the field's own sequence, which
        // is what a recording changes.
        describe_key_sequence(effective_key_sequence(b), value_texts[r], sizeof value_texts[r]);
        key_rows[r] = &b->keys;
        key_row_types[r] = b->kind & 0xff;  // a game's own field never guards its keys
        if (!rows.add(label, value_texts[r])) break;
        row_inverse[r] = b->keys.codes[0] != SEQ_DEFAULT;  // the game's keys differ from the defaults
    }
    const int count = rows.finish();
    if (((state - 1) & (PACKED_STATE - 1)) >= count) state = 1;
    return key_menu_step(state, count, use_default_keys);
}

int analog_settings_menu(int state) {
    ListRows rows;
    int fields = 0;
    for (InputFieldBinding *b = machine_state.input_fields; b && (b->kind & 0xff) != IPT_END; b++) {
        const uint32_t k = b->kind & 0xff;
        if (k < IPT_PADDLE || k > IPT_PEDAL || !input_field_visible(b->kind)) continue;
        // Ten fields give 30 rows, which fills analog_texts and analog_rows and stays far below
        // the list's limit, so the result of add needs no test.
        if (fields == MAX_ANALOG_FIELDS) break;
        // The record after an analog field holds its settings: the speed in bits 16 to 23 and the
        // sensitivity in bits 8 to 15.
        const InputFieldBinding *extension = b + 1;
        const char *label = input_field_label(b);
        if (!label) label = "";
        static const char *const suffixes[3] = {" Key/Joy Speed", " Reverse", " Sensitivity"};
        for (int i = 0; i < 3; i++) {
            const int r = 3 * fields + i;
            std::snprintf(analog_texts[r], sizeof analog_texts[r], "%s%s", label, suffixes[i]);
            analog_rows[r] = b;
            char *value = value_texts[r];
            if (i == 0) std::snprintf(value, sizeof value_texts[r], "%d", (extension->kind >> 16) & 0xff);
            else if (i == 1) std::snprintf(value, sizeof value_texts[r], "%s", b->kind & IPF_REVERSE ? "On" : "Off");
            else std::snprintf(value, sizeof value_texts[r], "%3d%%", (extension->kind >> 8) & 0xff);
            rows.add(analog_texts[r], value);
        }
        fields++;
    }
    const int count = rows.finish();
    int row = state - 1;
    if (row < 0 || row >= count) row = 0;
    const bool on_field = row < count - 1;
    draw_menu(row_texts, row_values, nullptr, row, on_field ? 3 : 0);
    const MenuKeys keys = read_menu_keys();
    if (on_field) {
        const int step = keys.right ? 1 : keys.left ? -1 : 0;
        if (step) {
            InputFieldBinding *b = analog_rows[row];
            InputFieldBinding *extension = b + 1;
            // Three rows per field: row 5 gives 5 % 3 = 2, the sensitivity of the second field.
            // Either direction toggles Reverse.
            if (row % 3 == 1) {
                b->kind ^= IPF_REVERSE;
            } else {
                const int shift = row % 3 == 0 ? 16 : 8;
                int value = static_cast<int>((extension->kind >> shift) & 0xff) + step;
                // Held to 1 to 255, so the value fits its byte and never reaches 0: 255 + 1 stays
                // 255. The other bits of kind are kept, as only the byte at shift is replaced.
                if (value < 1) value = 1;
                if (value > 255) value = 255;
                extension->kind = (extension->kind & ~(0xffu << shift)) | static_cast<uint32_t>(value) << shift;
            }
        }
    }
    return list_menu_step(row, count, keys);
}
