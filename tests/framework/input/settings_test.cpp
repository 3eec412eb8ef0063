// The input settings files: the game's bindings, coin data and mixer levels, and the
// user's default keys, as written and as read back from whole, damaged and foreign files.
#include <cstring>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "input_fixture.h"
#include "input/inptport.h"
#include "input/inputcfg.h"
#include "sound/mixer.h"

using namespace input_fixture;

namespace {

constexpr int OR = SEQ_OR;

// The initializer list builds the string from exactly four characters, most significant byte
// first, so zero bytes stay in it; a conversion through a C string would stop at the first of
// them.
std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
// A 16-bit count comes first, then 32 bits for each code, so an empty list still gives two zero
// bytes.
std::string sequence_bytes(std::initializer_list<uint32_t> saved) {
    std::string out = be16(static_cast<uint16_t>(saved.size()));
    for (uint32_t s : saved) out += be32(s);
    return out;
}
// A record without keys takes 4 + 2 + 2 + 2 = 10 bytes and each key adds 4. The tests that cut or
// splice files count on these sizes: 10 for the port, 14 for a field with one key.
std::string record(uint32_t kind, uint16_t mask, uint16_t idle, std::initializer_list<uint32_t> saved) {
    return be32(kind) + be16(mask) + be16(idle) + sequence_bytes(saved);
}
// In a file the top bits tell which numbering a code belongs to: this tag marks the standard codes
// and the sequence markers such as SEQ_OR, while 0x20000000 marks a host keyboard code.
constexpr uint32_t std_code(int c) { return 0x10000000u | static_cast<uint32_t>(c); }

// A port with a toggle on B or joystick 1 button 1, and a coin with its default keys.
const InputField fields[] = {
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0001, 0x0001, IPT_BIT | IPF_TOGGLE, "Toggle"},
    {KEY_B, static_cast<uint16_t>(joy_code(0, JOY_BUTTON1)), IPT_EXTENSION, nullptr},
    {0x0002, 0x0002, IPT_COIN1, label_from_defaults},
    {0, 0, IPT_END, nullptr},
};
// The template's four rows give three records, because the extension row only supplies the
// toggle's keys: B, the OR marker, and 109 for the joystick button. The coin keeps the SEQ_DEFAULT
// marker instead of the keys it stands for. Together they take 10 + 22 + 14 = 46 bytes.
const std::string default_records = record(IPT_PORT, 0xffff, 0xffff, {}) +
                                    record(IPT_BIT | IPF_TOGGLE, 1, 1, {std_code(KEY_B), std_code(OR), std_code(109)}) +
                                    record(IPT_COIN1, 2, 2, {std_code(SEQ_DEFAULT)});

// Binds a small game to the global machine state and gives access to the files that the doubles
// keep in memory, so each test can plant bytes, load them and look at what changed.
class Settings : public InputTest {
protected:
    MachineSetup setup{};
    GameEntry game{".\\drivers\\test", nullptr, "testgame", "Test Game", "2026", "Nobody", &setup,
                   fields, nullptr, nullptr, 0};
    void SetUp() override {
        InputTest::SetUp();
        machine_state.game = &game;
        machine_state.input_fields = build_input_bindings(fields);
        // The defaults are a separate array from the current bindings: tests and loads change the
        // current one, and the defaults must stay as the template has them to be compared with the
        // first half of a file.
        machine_state.input_defaults = build_input_bindings(fields);
        input_port_state = InputPortState{};
        for (int c = 0; c < MIXER_CHANNELS; c++) {
            // The first two channels differ in volume (70, 71) and default volume (100), so a file
            // with the two blocks of levels swapped would not match.
            mixer_channels[c].volume = static_cast<uint8_t>(c < 2 ? 70 + c : 255);
            mixer_channels[c].default_volume = static_cast<uint8_t>(c < 2 ? 100 : 255);
        }
    }
    void TearDown() override {
        // The arrays were built in SetUp and belong to this fixture. The pointers are cleared so
        // that nothing keeps a freed array, and a test may call TearDown and SetUp again for a
        // fresh state.
        std::free(machine_state.input_fields);
        std::free(machine_state.input_defaults);
        machine_state.input_fields = machine_state.input_defaults = nullptr;
        machine_state.game = nullptr;
        InputTest::TearDown();
    }
    // Looking up a name that has no file creates an empty one, so a test that needs the file to be
    // absent must not call this first.
    std::string &file(const char *name) { return doubles.input_files[name]; }
    // A whole version-8 file whose current toggle is idle 0 on the keys given.
    std::string game_file(std::initializer_list<uint32_t> toggle_keys, uint16_t toggle_idle = 0) {
        // The explicit length of 8 keeps the version byte and drops the terminator. After the
        // signature come the field count, the defaults, the current records, four coin counters
        // and the tickets (20 bytes), then 16 default levels and 16 current ones (32 bytes). With
        // one toggle key the whole is 12 + 46 + 38 + 20 + 32 = 148 bytes.
        return std::string("ZOLTCFG\x08", 8) + be32(3) + default_records + record(IPT_PORT, 0xffff, 0xffff, {}) +
               record(IPT_BIT | IPF_TOGGLE, 1, toggle_idle, toggle_keys) + record(IPT_COIN1, 2, 2, {std_code(SEQ_DEFAULT)}) +
               be32(11) + be32(12) + be32(13) + be32(14) + be32(5) + std::string(16, '\x64') + std::string(16, '\x20');
    }
    const InputFieldBinding &toggle() { return machine_state.input_fields[1]; }
};

TEST_F(Settings, TheGameFileIsWrittenAsBigEndianRecords) {
    input_port_state.coin_counter[0] = 0x01020304;
    input_port_state.tickets_dispensed = 9;
    // Only the current toggle changes, so the expected default record still says idle 1 and the
    // current one says 0.
    machine_state.input_fields[1].idle_value = 0;
    // A sequence filled to its last code has no end marker, so the writer must stop at the array's
    // length; the expected record has a count of 16.
    for (int i = 0; i < SEQUENCE_LENGTH; i++) machine_state.input_fields[2].keys.codes[i] = KEY_C;
    save_input_settings();
    std::string levels;
    // All the default levels come before the current ones; they are not written in pairs by
    // channel.
    for (int c = 0; c < MIXER_CHANNELS; c++) levels += static_cast<char>(mixer_channels[c].default_volume);
    for (int c = 0; c < MIXER_CHANNELS; c++) levels += static_cast<char>(mixer_channels[c].volume);
    std::string sixteen = be32(IPT_COIN1) + be16(2) + be16(2) + be16(16);
    for (int i = 0; i < 16; i++) sixteen += be32(std_code(KEY_C));
    std::string expected = std::string("ZOLTCFG\x08", 8) + be32(3) + default_records + record(IPT_PORT, 0xffff, 0xffff, {}) +
                           record(IPT_BIT | IPF_TOGGLE, 1, 0, {std_code(KEY_B), std_code(OR), std_code(109)}) + sixteen +
                           be32(0x01020304) + be32(0) + be32(0) + be32(0) + be32(9) + levels;
    EXPECT_EQ(file("testgame"), expected);
}

TEST_F(Settings, AWholeFileRestoresBindingsAndCoinData) {
    // The third key is a host keyboard code, which has no fixed index and has to be given one
    // while loading.
    file("testgame") = game_file({std_code(KEY_Q), std_code(OR), 0x20000000u | 0x5b});
    EXPECT_EQ(load_input_settings(), 1);
    EXPECT_EQ(toggle().idle_value, 0);
    EXPECT_EQ(toggle().keys.codes[0], KEY_Q);
    EXPECT_EQ(toggle().keys.codes[1], OR);
    int host = toggle().keys.codes[2];
    // This has to stop the test on failure, since the next lines use the value as an index into
    // input_codes. An index past the standard codes shows that the host key got an entry of its
    // own.
    ASSERT_GE(host, STANDARD_CODE_COUNT);
    EXPECT_EQ(input_codes[host].code, 0x5b);
    EXPECT_EQ(input_codes[host].kind, CODE_HOST_KEYBOARD);
    // The file holds three codes; the rest of the sequence is filled with the end marker, so
    // nothing of the old keys remains.
    EXPECT_EQ(toggle().keys.codes[3], SEQ_NONE);
    EXPECT_EQ(input_port_state.coin_counter[3], 14);
    EXPECT_EQ(input_port_state.tickets_dispensed, 5);
    // The ports were updated from the new bindings at the end of the load.
    EXPECT_EQ(input_port_state.value[0] & 1, 0);

    // Saved again, the file reads back the same.
    std::string first = file("testgame");
    save_input_settings();
    std::string second = file("testgame");
    // The last 32 bytes are left out because they are mixer levels, and the fixture's channels do
    // not hold the levels written in the planted file. The host key has to go back to its tagged
    // form for the rest to match.
    EXPECT_EQ(second.substr(0, second.size() - 32), first.substr(0, first.size() - 32));
}

TEST_F(Settings, CurrentRecordsChangeOnlyTheSettingAndTheKeys) {
    // A current record that names another kind and other bits: the template's stay.
    file("testgame") = std::string("ZOLTCFG\x08", 8) + be32(3) + default_records + record(IPT_PORT, 0xfff0, 0, {}) +
                       record(IPT_COIN1 | IPF_IMPULSE, 0x0080, 0, {std_code(KEY_Q)}) +
                       record(IPT_COIN1, 2, 2, {std_code(SEQ_DEFAULT)});
    // The file ends right after the records, without coin data or levels, and still counts as
    // found.
    EXPECT_EQ(load_input_settings(), 1);
    EXPECT_EQ(toggle().kind, IPT_BIT | IPF_TOGGLE);
    EXPECT_EQ(toggle().bit_mask, 1);
    EXPECT_EQ(toggle().idle_value, 0);
    EXPECT_EQ(toggle().keys.codes[0], KEY_Q);
    EXPECT_EQ(machine_state.input_fields[0].kind, IPT_PORT);
    EXPECT_EQ(machine_state.input_fields[0].bit_mask, 0xffff);
}

TEST_F(Settings, AnAnalogFieldKeepsItsSpeedSensitivityAndReverseFlag) {
    static const InputField analog[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x00ff, 0x0080, IPT_PADDLE, "Paddle"},
        {0x0000, 0x00ff, IPT_EXTENSION | 30 << 8 | 4 << 16, nullptr},
        {0, 0, IPT_END, nullptr},
    };
    // SetUp built these arrays for the other template. They are replaced here, and TearDown frees
    // the new ones.
    std::free(machine_state.input_fields);
    std::free(machine_state.input_defaults);
    machine_state.input_fields = build_input_bindings(analog);
    machine_state.input_defaults = build_input_bindings(analog);
    const uint32_t paddle = IPT_PADDLE, extension = IPT_EXTENSION | 30 << 8 | 4 << 16;
    // Unlike the toggle's, the extension of an analog field is a binding with its own record, so
    // this template also has three. Its kind carries the sensitivity and delta in the two bytes
    // from bit 8 and bit 16.
    const std::string defaults = record(IPT_PORT, 0xffff, 0xffff, {}) + record(paddle, 0xff, 0x80, {std_code(SEQ_DEFAULT)}) +
                                 record(extension, 0, 0xff, {std_code(SEQ_DEFAULT)});
    // The defaults always match the template, so each file is accepted and only the kinds in the
    // current records vary.
    auto file_with = [&](uint32_t paddle_kind, uint32_t extension_kind) {
        return std::string("ZOLTCFG\x08", 8) + be32(3) + defaults + record(IPT_PORT, 0xffff, 0xffff, {}) +
               record(paddle_kind, 0xff, 0x80, {std_code(SEQ_DEFAULT)}) +
               record(extension_kind, 0, 0xff, {std_code(SEQ_DEFAULT)});
    };
    struct Row {
        const char *name;
        uint32_t paddle_kind, extension_kind;
        uint32_t paddle_after, extension_after;
    } rows[] = {
        {"what the menu sets is read back", paddle | IPF_REVERSE, IPT_EXTENSION | 45 << 8 | 9 << 16,
         paddle | IPF_REVERSE, IPT_EXTENSION | 45 << 8 | 9 << 16},
        {"no other flag, no other kind", IPT_COIN1 | IPF_CHEAT | IPF_RESET_CPU, IPT_BUTTON1 | 45 << 8 | 9 << 16, paddle,
         IPT_EXTENSION | 45 << 8 | 9 << 16},
        {"a sensitivity or delta of 0 keeps the template's", paddle, IPT_EXTENSION | 0 << 8 | 0 << 16, paddle, extension},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The row before may have changed the kinds, and a value kept from it could pass for one
        // read from the file.
        machine_state.input_fields[1].kind = paddle;
        machine_state.input_fields[2].kind = extension;
        file("testgame") = file_with(r.paddle_kind, r.extension_kind);
        EXPECT_EQ(load_input_settings(), 1);
        EXPECT_EQ(machine_state.input_fields[1].kind, r.paddle_after);
        EXPECT_EQ(machine_state.input_fields[2].kind, r.extension_after);
        save_input_settings();
    }
}

TEST_F(Settings, AUserFileCannotTakeAllKeysFromTheMenuOrCancel) {
    const uint32_t menu = 54, pause = 56, cancel = 70;
    // Each record is a kind, the built-in keys at the time of saving, then the user's keys. The
    // built-in keys match here, so only the empty user sequence decides the result: menu and
    // cancel keep their own keys.
    file("default") = std::string("ZOLTDEF\x07", 8) + be32(menu) + sequence_bytes({std_code(KEY_TAB)}) + sequence_bytes({}) +
                      be32(pause) + sequence_bytes({std_code(KEY_P)}) + sequence_bytes({}) +
                      be32(cancel) + sequence_bytes({std_code(KEY_ESC)}) + sequence_bytes({});
    load_input_settings();
    EXPECT_EQ(ui_function_keys(menu)->codes[0], KEY_TAB);
    EXPECT_EQ(ui_function_keys(cancel)->codes[0], KEY_ESC);
    EXPECT_EQ(ui_function_keys(pause)->codes[0], SEQ_NONE);  // other rows may be left without keys
    // Saving puts the built-in keys back into the shared default table; without it, pause would
    // stay without keys for later tests.
    save_input_settings();
}

TEST_F(Settings, FilesForAnotherTemplateOrVersionChangeNothing) {
    // Idle 0 and the Q key both differ from the template's idle 1 and B, so any record applied
    // from a rejected file would show.
    std::string whole = game_file({std_code(KEY_Q)});
    struct Row {
        const char *name;
        std::string bytes;
        int found;
    } rows[] = {
        {"version 7", std::string("ZOLTCFG\x07", 8) + whole.substr(8), 1},
        {"version 9", std::string("ZOLTCFG\x09", 8) + whole.substr(8), 1},
        {"foreign signature", std::string("ZOLTCFX\x08", 8) + whole.substr(8), 1},
        {"short", "ZOLT", 1},
        {"empty", "", 1},
        {"another field count", whole.substr(0, 8) + be32(4) + whole.substr(12), 1},
        {"a default differs", whole.substr(0, 12) + record(IPT_PORT, 0xfffe, 0xffff, {}) + whole.substr(12 + 10), 1},
        {"cut in the defaults", whole.substr(0, 30), 1},
        {"a count above 16", whole.substr(0, 12) + be32(IPT_PORT) + be16(0xffff) + be16(0xffff) + be16(17) +
                                 std::string(17 * 4, '\x10'), 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        file("testgame") = r.bytes;
        input_port_state.coin_counter[0] = 77;
        // The result tells that a file was there, not that it was used: each rejected file gives
        // 1, even the empty one, and only a missing file gives 0.
        EXPECT_EQ(load_input_settings(), r.found);
        EXPECT_EQ(toggle().idle_value, 1);
        EXPECT_EQ(toggle().keys.codes[0], KEY_B);
        EXPECT_EQ(input_port_state.coin_counter[0], 77);
    }
    doubles.input_files.clear();
    EXPECT_EQ(load_input_settings(), 0);
}

TEST_F(Settings, CutFilesKeepWhatWasReadBeforeTheCut) {
    std::string whole = game_file({std_code(KEY_Q)});
    // Counting back from the end, 32 bytes of levels and 20 of coin data put the first counter at
    // 148 - 52 = 96.
    size_t coins = whole.size() - 32 - 20;
    struct Row {
        const char *name;
        size_t length;
        uint16_t toggle_idle;
        int coins_read;
        int tickets;
    } rows[] = {
        {"inside the current records", 12 + default_records.size() + 10 + 14 + 5, 0, -1, 0},
        {"inside the coin counters", coins + 9, 0, 2, 0},
        {"before the levels", coins + 20, 0, 4, 5},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh fixture for each row: otherwise the toggle's idle 0 from the row before would
        // hide a load that applied nothing.
        TearDown();
        SetUp();
        file("testgame") = whole.substr(0, r.length);
        input_port_state.coin_counter[3] = 77;
        EXPECT_EQ(load_input_settings(), 1);
        EXPECT_EQ(toggle().idle_value, r.toggle_idle);
        if (r.coins_read < 0) {
            EXPECT_EQ(input_port_state.coin_counter[3], 77);  // never reached
        } else {
            // Once the load reaches the coin data, counters it cannot read whole become 0, so the
            // planted 77 goes too. With two read, the values are 11, 12, 0, 0.
            for (int c = 0; c < 4; c++) EXPECT_EQ(input_port_state.coin_counter[c], c < r.coins_read ? 11 + c : 0);
            EXPECT_EQ(input_port_state.tickets_dispensed, r.tickets);
        }
    }
}

TEST_F(Settings, UserKeysApplyWhileTheBuiltInKeysAreThoseTheyReplaced) {
    const uint32_t pause = 56, tilt = IPT_TILT;
    // Four cases in one file: pause names its true built-in key and takes H; tilt names a key that
    // is not its built-in one; 200 matches no row; and the coin record promises three user codes
    // that never come.
    file("default") = std::string("ZOLTDEF\x07", 8) +
                      be32(pause) + sequence_bytes({std_code(KEY_P)}) + sequence_bytes({std_code(KEY_H)}) +
                      be32(tilt) + sequence_bytes({std_code(KEY_U)}) + sequence_bytes({std_code(KEY_H)}) +
                      be32(200) + sequence_bytes({}) + sequence_bytes({std_code(KEY_H)}) +
                      be32(IPT_COIN1) + sequence_bytes({std_code(KEY_0 + 5)}) + be16(3);  // cut inside a record
    // This points into the default table itself, so it follows each load and save, while the two
    // sequences below are copies to compare with afterwards.
    const KeySequence *pause_keys = ui_function_keys(pause);
    KeySequence tilt_before = default_input_table[34].keys, coin_before = default_input_table[26].keys;
    load_input_settings();
    EXPECT_EQ(pause_keys->codes[0], KEY_H);
    EXPECT_EQ(pause_keys->codes[1], SEQ_NONE);
    EXPECT_EQ(std::memcmp(&default_input_table[34].keys, &tilt_before, sizeof tilt_before), 0);
    EXPECT_EQ(std::memcmp(&default_input_table[26].keys, &coin_before, sizeof coin_before), 0);

    save_input_settings();
    EXPECT_EQ(pause_keys->codes[0], KEY_P);  // the table holds the built-in keys again
    const std::string &saved = file("default");
    ASSERT_GE(saved.size(), 8u);
    EXPECT_EQ(saved.substr(0, 8), std::string("ZOLTDEF\x07", 8));
    // Pause is the third row: its built-in keys, then the user's.
    std::string first_rows = be32(54) + sequence_bytes({std_code(KEY_TAB)}) + sequence_bytes({std_code(KEY_TAB)}) +
                             be32(55) + sequence_bytes({std_code(KEY_TILDE)}) + sequence_bytes({std_code(KEY_TILDE)}) +
                             be32(56) + sequence_bytes({std_code(KEY_P)}) + sequence_bytes({std_code(KEY_H)});
    EXPECT_EQ(saved.substr(8, first_rows.size()), first_rows);

    // Read back, the saved file gives the user's keys again.
    load_input_settings();
    // The save wrote P as the built-in key beside the user's H, so the comparison holds again on
    // the next load.
    EXPECT_EQ(pause_keys->codes[0], KEY_H);
    save_input_settings();
    EXPECT_EQ(pause_keys->codes[0], KEY_P);

    for (const char *old : {"ZOLTDEF\x06", "ZOLTDEF\x08"}) {
        SCOPED_TRACE(old);
        // The record would apply under version 7, so only the version byte can be what keeps P in
        // place.
        file("default") = std::string(old, 8) + be32(pause) + sequence_bytes({std_code(KEY_P)}) + sequence_bytes({std_code(KEY_H)});
        load_input_settings();
        EXPECT_EQ(pause_keys->codes[0], KEY_P);
        save_input_settings();
    }
}

TEST_F(Settings, FilesThatCannotBeCreatedAreSkipped) {
    doubles.input_create_fails = true;
    load_input_settings();
    save_input_settings();
    EXPECT_TRUE(doubles.input_files.empty());
    // One failed attempt for the game's file and one for the user's: the first failure does not
    // stop the second.
    EXPECT_EQ(call_count("game_file_open 5 w"), 2);
}

}  // namespace
