/*
 * Keeps two settings files: the default key table shared by the games, and one game's bindings,
 * coin and ticket counters and mixer levels. Loading takes the default keys first, keeping a copy
 * of the built-in table before the user's keys go in, then checks the game's file against the
 * binding template before it changes a binding. Saving writes both files in the order the readers
 * expect and puts the built-in table back. Numbers are stored high byte first. A load has to come
 * before a save, because the default keys are not written until the copy exists.
 */
#include "input/inputcfg.h"

#include <cstdio>
#include <cstring>

#include "machine/driver.h"
#include "input/inptport.h"
#include "sound/mixer.h"
#include "machine/osdepend.h"

// Both signatures must have exactly 7 characters: read_signature compares 7 bytes and takes the
// eighth byte of the file as the version.
static const char default_keys_signature[] = "ZOLTDEF";
static const char game_settings_signature[] = "ZOLTCFG";
constexpr int DEFAULT_KEYS_VERSION = 7, GAME_SETTINGS_VERSION = 8;

// The default input table as the program built it, kept from the load to the save.
static DefaultInputEntry built_in_inputs[DEFAULT_INPUT_ROWS + 1];
// Until this is set the kept table is all zeros, and save_default_keys would copy those zeros over
// the live table.
static bool built_in_kept;

// --- readers and writers ----------------------------------------------------------

static int read_byte(GameFile *file, uint8_t *byte) { return game_file_read(file, byte, 1) == 1 ? 0 : -1; }

// Builds the number high byte first: 00 00 01 02 gives 258. On a short read *value is left as it
// was, though the file position has moved.
int read_u32_be(GameFile *file, uint32_t *value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        uint8_t b;
        if (read_byte(file, &b)) return -1;
        v = v << 8 | b;
    }
    *value = v;
    return 0;
}

int read_u16_be(GameFile *file, uint16_t *value) {
    uint8_t hi, lo;
    // The order of the two reads matters: || evaluates the left side first, so the high byte is
    // taken before the low one.
    if (read_byte(file, &hi) || read_byte(file, &lo)) return -1;
    *value = static_cast<uint16_t>(hi << 8 | lo);
    return 0;
}

// Fills the sequence in a local copy, so a damaged record leaves the caller's keys unchanged. The
// count is checked before the loop because it comes from the file and sets how far into codes the
// loop writes.
int read_key_sequence(GameFile *file, KeySequence *sequence) {
    uint16_t count;
    if (read_u16_be(file, &count) || count > SEQUENCE_LENGTH) return -1;
    // Slots beyond the count keep the values of the empty sequence. The callers compare whole
    // sequences with memcmp, so the unused slots have to be filled the same way each time.
    KeySequence s = empty_key_sequence;
    for (int i = 0; i < count; i++) {
        uint32_t saved;
        if (read_u32_be(file, &saved)) return -1;
        s.codes[i] = code_from_saved_form(saved);
    }
    *sequence = s;
    return 0;
}

// Reads the fields in the order write_port_record puts them: 4 bytes of kind, 2 of mask, 2 of idle
// value, then the keys. With one key code that makes 14 bytes. The binding changes only when the
// whole record was read.
int read_port_record(GameFile *file, InputFieldBinding *binding) {
    InputFieldBinding b = *binding;
    if (read_u32_be(file, &b.kind) || read_u16_be(file, &b.bit_mask) || read_u16_be(file, &b.idle_value) ||
        read_key_sequence(file, &b.keys))
        return -1;
    *binding = b;
    return 0;
}

// Does nothing without a file or without an open stream, so the writers above it need no check of
// their own.
static void write_bytes(GameFile *file, const void *bytes, size_t n) {
    if (file && file->file) std::fwrite(bytes, 1, n, file->file);
}

// Counterpart of read_u32_be: 0x01020304 goes out as 01 02 03 04 whatever the byte order of the
// host.
void write_u32_be(GameFile *file, uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value)};
    write_bytes(file, b, 4);
}

void write_u16_be(GameFile *file, uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    write_bytes(file, b, 2);
}

void write_key_sequence(GameFile *file, const KeySequence *sequence) {
    // Codes count up to the first SEQ_NONE. A full sequence has no such end mark, hence the test
    // against SEQUENCE_LENGTH first.
    int count = 0;
    while (count < SEQUENCE_LENGTH && sequence->codes[count] != SEQ_NONE) count++;
    write_u16_be(file, static_cast<uint16_t>(count));
    for (int i = 0; i < count; i++) write_u32_be(file, saved_form_of_code(sequence->codes[i]));
}

static void write_port_record(GameFile *file, const InputFieldBinding *b) {
    write_u32_be(file, b->kind);
    write_u16_be(file, b->bit_mask);
    write_u16_be(file, b->idle_value);
    write_key_sequence(file, &b->keys);
}

// The version byte after a recognised signature, else -1.
static int read_signature(GameFile *file, const char *signature, int first_version, int last_version) {
    uint8_t head[8];
    if (game_file_read(file, head, sizeof head) != sizeof head) return -1;
    // For the game's file the range is 5 to 8: a last byte of 8 returns 8, while a 4 or a
    // different signature returns -1.
    if (std::memcmp(head, signature, 7) != 0 || head[7] < first_version || head[7] > last_version) return -1;
    return head[7];
}

static void write_signature(GameFile *file, const char *signature, int version) {
    uint8_t head[8];
    // Copies the 7 letters without the terminating zero, whose place the version byte takes.
    std::memcpy(head, signature, 7);
    head[7] = static_cast<uint8_t>(version);
    write_bytes(file, head, sizeof head);
}

// Both files are named in both arguments of the file access: the set name and the file name.
static const char *game_name() { return machine_state.game ? machine_state.game->short_name : ""; }

// --- default keys ----------------------------------------------------------------------

int ui_function_needs_keys(uint32_t type) { return type == IPT_UI_CONFIG_MENU || type == IPT_UI_CANCEL; }

// Two loads need a save between them. The save restores the built-in table; without it the second
// load would keep the user's keys as if they were built in.
void load_default_keys() {
    // The keys are adapted before the copy is made, so the copy, the saved file and the comparison
    // below all work with the adapted keys.
    adapt_default_keys(default_input_table);
    std::memcpy(built_in_inputs, default_input_table, sizeof built_in_inputs);
    built_in_kept = true;
    GameFile *file = game_file_open("default", "default", FILE_INPUT_SETTINGS, 0);
    if (!file) return;
    // Versions 4 to 6 are recognised but their rows are not read; the table then stays as built
    // in.
    if (read_signature(file, default_keys_signature, 4, DEFAULT_KEYS_VERSION) == DEFAULT_KEYS_VERSION) {
        for (;;) {
            uint32_t type;
            KeySequence built_in, user;
            // Each record is a type, the built-in keys at the time of saving and the user's keys.
            // The end of the data or a damaged record ends the loop, and rows already changed stay
            // changed.
            if (read_u32_be(file, &type) || read_key_sequence(file, &built_in) || read_key_sequence(file, &user)) break;
            // The user's keys hold only while the program's own keys are those they replaced.
            for (int r = 0; r < DEFAULT_INPUT_ROWS; r++) {
                DefaultInputEntry &row = default_input_table[r];
                // There is no stop at the first match: several rows may share a type, and each one
                // with the same keys takes the user's.
                if (row.type != type || std::memcmp(&row.keys, &built_in, sizeof built_in) != 0) continue;
                // An empty sequence is a valid choice for the other rows and clears their keys.
                if (user.codes[0] == SEQ_NONE && ui_function_needs_keys(type)) continue;
                row.keys = user;
            }
        }
    }
    game_file_close(file);
}

void save_default_keys() {
    if (!built_in_kept) return;
    if (GameFile *file = game_file_open("default", "default", FILE_INPUT_SETTINGS, 1)) {
        write_signature(file, default_keys_signature, DEFAULT_KEYS_VERSION);
        for (int r = 0; r < DEFAULT_INPUT_ROWS; r++) {
            write_u32_be(file, default_input_table[r].type);
            write_key_sequence(file, &built_in_inputs[r].keys);
            write_key_sequence(file, &default_input_table[r].keys);
        }
        game_file_close(file);
    }
    // Stands outside the file block, so the table returns to its built-in state even when the file
    // could not be opened.
    std::memcpy(default_input_table, built_in_inputs, sizeof built_in_inputs);
}

// --- the game's settings -------------------------------------------------------------------

static int binding_count(const InputFieldBinding *bindings) {
    // A null list counts as empty. Otherwise the list must end with an IPT_END entry, which is not
    // counted; only the low byte of kind is compared, as the higher bits hold flags and settings.
    int n = 0;
    if (bindings)
        while ((bindings[n].kind & 0xff) != IPT_END) n++;
    return n;
}

// Depends on the analog types having consecutive numbers from IPT_PADDLE to IPT_PEDAL, both
// included.
static bool is_analog_kind(uint32_t kind) { return (kind & 0xff) >= IPT_PADDLE && (kind & 0xff) <= IPT_PEDAL; }

static bool same_binding(const InputFieldBinding &a, const InputFieldBinding &b) {
    return a.kind == b.kind && a.bit_mask == b.bit_mask && a.idle_value == b.idle_value &&
           std::memcmp(&a.keys, &b.keys, sizeof a.keys) == 0;
}

// Reads in the order save_input_settings writes: signature, count, default records, current
// records, counters, tickets, levels. Each return leaves the rest untouched, and what was applied
// before it stays.
static void read_game_settings(GameFile *file) {
    int version = read_signature(file, game_settings_signature, 5, GAME_SETTINGS_VERSION);
    if (version < 0) return;
    InputFieldBinding *current = machine_state.input_fields, *defaults = machine_state.input_defaults;
    int count = binding_count(defaults);
    // The two lists are walked with one index below, so they must have equal lengths.
    if (binding_count(current) != count) return;
    uint32_t stored_count;
    if (read_u32_be(file, &stored_count) || stored_count != static_cast<uint32_t>(count)) return;
    // Older versions pass only when there are no bindings to decode; the reading then goes
    // straight on to the counters.
    if (count > 0 && version != GAME_SETTINGS_VERSION) return;
    // The file applies only to the template it was saved with.
    for (int i = 0; i < count; i++) {
        InputFieldBinding record = defaults[i];
        if (read_port_record(file, &record) || !same_binding(record, defaults[i])) return;
    }
    // A current record changes only what the user can change: the setting and the keys, and
    // of an analog field its reverse flag, key delta and sensitivity. The rest of its kind
    // and its bits stay the template's, as the default records have just shown.
    for (int i = 0; i < count; i++) {
        InputFieldBinding record = current[i];
        if (read_port_record(file, &record)) return;
        current[i].idle_value = record.idle_value;
        current[i].keys = record.keys;
        if (is_analog_kind(current[i].kind)) {
            // Clears the flag first and then takes it from the record, so the user can switch it
            // off as well as on.
            current[i].kind = (current[i].kind & ~IPF_REVERSE) | (record.kind & IPF_REVERSE);
        } else if ((current[i].kind & 0xff) == IPT_EXTENSION && i > 0 && is_analog_kind(current[i - 1].kind)) {
            // A sensitivity of 0 would divide by zero: only what the menu can set, 1 to 255.
            for (int shift : {8, 16}) {
                // A stored kind with 0x321900 above its low byte gives 0x19 (25) at shift 8 and
                // 0x32 (50) at shift 16. Each replaces just its own 8 bits.
                const uint32_t value = (record.kind >> shift) & 0xff;
                if (value >= 1) current[i].kind = (current[i].kind & ~(0xffu << shift)) | value << shift;
            }
        }
    }
    InputPortState &s = input_port_state;
    // Cleared before reading, so a file that ends early leaves zeros in the counters it lacks and
    // not the values of before.
    for (int c = 0; c < 4; c++) s.coin_lockout[c] = s.coin_counter[c] = 0;
    s.tickets_dispensed = 0;
    for (int c = 0; c < 4; c++) {
        uint32_t v;
        if (read_u32_be(file, &v)) return;
        s.coin_counter[c] = static_cast<int32_t>(v);
    }
    uint32_t tickets;
    if (read_u32_be(file, &tickets)) return;
    s.tickets_dispensed = static_cast<int32_t>(tickets);
    // Continues at the current file position, so the levels must remain the last part of the file.
    load_channel_levels(file);
}

// Returns 1 when the file could be opened, even if its contents were then rejected.
int load_input_settings() {
    load_default_keys();
    GameFile *file = game_file_open(game_name(), game_name(), FILE_INPUT_SETTINGS, 0);
    if (file) {
        read_game_settings(file);
        game_file_close(file);
    }
    // Done with or without a file, and before the port values are computed from the bindings just
    // loaded.
    for (int &reset : input_port_state.analog_reset) reset = 1;
    recompute_port_values();
    return file ? 1 : 0;
}

void save_input_settings() {
    // Comes first so that the default keys are saved and the built-in table restored even when the
    // game's file cannot be opened.
    save_default_keys();
    GameFile *file = game_file_open(game_name(), game_name(), FILE_INPUT_SETTINGS, 1);
    if (!file) return;
    const InputFieldBinding *current = machine_state.input_fields, *defaults = machine_state.input_defaults;
    // The count of the template also bounds the loop over the current bindings, so both lists must
    // have the same length.
    int count = binding_count(defaults);
    write_signature(file, game_settings_signature, GAME_SETTINGS_VERSION);
    write_u32_be(file, static_cast<uint32_t>(count));
    for (int i = 0; i < count; i++) write_port_record(file, &defaults[i]);
    for (int i = 0; i < count; i++) write_port_record(file, &current[i]);
    const InputPortState &s = input_port_state;
    for (int c = 0; c < 4; c++) write_u32_be(file, static_cast<uint32_t>(s.coin_counter[c]));
    write_u32_be(file, static_cast<uint32_t>(s.tickets_dispensed));
    // All the default volumes come first, then all the current ones, one byte per channel.
    uint8_t levels[2 * MIXER_CHANNELS];
    for (int c = 0; c < MIXER_CHANNELS; c++) {
        levels[c] = mixer_channels[c].default_volume;
        levels[MIXER_CHANNELS + c] = mixer_channels[c].volume;
    }
    write_bytes(file, levels, sizeof levels);
    game_file_close(file);
}
