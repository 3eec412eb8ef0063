// A machine with one YM2610 on the Neo-Geo's configuration: its bus, its timers and its
// two streams (the SSG's three channels first, then the FM and ADPCM pair).
#pragma once
#include <cstring>
#include <vector>

#include "framework/sound/sound_fixture.h"
#include "neogeo/ym2610.h"

inline std::vector<int> irq_states;
inline void note_irq(int state) { irq_states.push_back(state); }

constexpr double TICK = 144.0 / 8000000.0;  // one timer tick at 8 MHz
constexpr int SSG_STREAM = 0;               // first mixer channel of each stream
constexpr int FM_STREAM = 3;

class Ym2610 : public SoundMachine {
protected:
    Ym2610Setup ym{1, 8000000, {0x081e, 0}, {}, {}, {}, {}, {note_irq, nullptr}, {0x93, 0}, {0x92, 0}, {0x02320132, 0}};
    std::vector<uint8_t> regions[2];  // the sample memories of kind 0x92 and 0x93

    void SetUp() override {
        SoundMachine::SetUp();
        irq_states.clear();
        setup.sound_chips[0] = {1, &ym};
    }
    void TearDown() override {
        SoundMachine::TearDown();
        for (int s = 0; s < 2; s++) {
            machine_state.region_base[s] = nullptr;
            machine_state.region_size[s] = 0;
            machine_state.region_kind[s] = 0;
        }
    }
    // Sample memory of kind 0x92 (ADPCM-A) or 0x93 (ADPCM-B), in region slots 0 and 1; before start().
    void sample_region(uint32_t kind, std::vector<uint8_t> bytes) {
        int s = kind == 0x92 ? 0 : 1;
        regions[s] = std::move(bytes);
        machine_state.region_base[s] = regions[s].data();
        machine_state.region_size[s] = static_cast<uint32_t>(regions[s].size());
        machine_state.region_kind[s] = kind;
    }
    void start() { open(); }
    void reg_a(int address, int value) {
        ym2610_write(0, address);
        ym2610_write(1, value);
    }
    void reg_b(int address, int value) {
        ym2610_write(2, address);
        ym2610_write(3, value);
    }
    int read_ssg(int r) {
        ym2610_write(0, r);
        return ym2610_read_data_a();
    }
    // The pool timer of the chip's timer A (0) or B (1), or null.
    static Timer *chip_timer(int which) {
        for (Timer *t = active_timers; t; t = t->next)
            if (t->on_fire && (t->fire_arg >> 7) == which) return t;
        return nullptr;
    }
    // Fires a timer as the scheduler does: off the active list, then its callback.
    static void fire(Timer *t) {
        ASSERT_NE(t, nullptr);
        auto cb = t->on_fire;
        int arg = t->fire_arg;
        release_timer(t);
        cb(arg);
    }
    // `n` samples of both FM/ADPCM channels straight from the chip's stream.
    void render(int n, std::vector<int16_t> &left, std::vector<int16_t> &right) {
        left.assign(n, 0);
        right.assign(n, 0);
        int16_t *bufs[2] = {left.data(), right.data()};
        sound_streams[FM_STREAM].update(sound_streams[FM_STREAM].param, bufs, n);
    }
    std::vector<int16_t> render_left(int n) {
        std::vector<int16_t> l, r;
        render(n, l, r);
        return l;
    }
    // `n` samples of the SSG's channels A, B and C.
    std::vector<std::vector<int16_t>> render_ssg(int n) {
        std::vector<std::vector<int16_t>> ch(3, std::vector<int16_t>(n, 0));
        int16_t *bufs[3] = {ch[0].data(), ch[1].data(), ch[2].data()};
        sound_streams[SSG_STREAM].update(sound_streams[SSG_STREAM].param, bufs, n);
        return ch;
    }
    // A patch of one carrier (operator 4, algorithm 7) on register channel `c` of port A,
    // the other operators silent, keyed on.
    void one_carrier(int c, int fnum, int block, int mul, int tl, int pan = 0xc0, int ar = 31) {
        for (int slot = 0; slot < 4; slot++) {
            int a = c + slot * 4;
            bool carrier = slot == 3;
            reg_a(0x30 + a, mul);
            reg_a(0x40 + a, carrier ? tl : 127);
            reg_a(0x50 + a, ar);
            reg_a(0x80 + a, 0x0f);
        }
        reg_a(0xb0 + c, 7);
        reg_a(0xb4 + c, pan);
        reg_a(0xa4 + c, block << 3 | fnum >> 8);
        reg_a(0xa0 + c, fnum & 0xff);
        reg_a(0x28, 0x80 | c);
    }
};
