// The YM2610's driver operations, controlled by the test.
#include "neogeo/ym2610.h"
#include "machine/driver.h"
#include "sound/streams.h"
#include "support/doubles.h"

// Both channels are filled with silence, so a test learns of an update from the note, not from the
// samples.
static void noting_update(int, int16_t **buffers, int length) {
    note_call("ym2610 update");
    for (int i = 0; i < length; i++) buffers[0][i] = buffers[1][i] = 0;
}

int open_ym2610_chips(const SoundChipSlot *) {
    note_call("open_ym2610_chips");
    // A nonzero result is returned before any stream is made, so ym2610_stream matters only when
    // the start succeeds.
    if (doubles.ym2610_start_result) return doubles.ym2610_start_result;
    if (doubles.ym2610_stream) {
        static const int levels[2] = {0x0132, 0x0232};
        if (create_multi_channel_stream(2, nullptr, levels, machine_state.audio_rate, 0, noting_update) < 0) return 1;
    }
    return 0;
}
void close_ym2610_chips() { note_call("close_ym2610_chips"); }
void restart_ym2610_chips() { note_call("restart_ym2610_chips"); }
