// Board services that the setups and game records name: game start, machine
// reset, video, backup RAM and the raster interrupt, and the board state that
// several of them read.
#pragma once
#include <cstdint>

struct GameFile;
struct ScreenBitmap;

// neogeo_init.cpp: game start and machine reset.
// Init functions of the game records; the interleaved one re-orders the sprite
// region of the eight early sets after loading.
void board_game_init();
void board_game_init_interleaved();
void board_reset();
// Re-orders n bytes in place: new byte 2i is old byte i, new byte 2i + 1 is old byte
// n / 2 + i. n must be 2, 6 or a multiple of 4; any other length ends the program.
void perfect_shuffle_bytes(uint8_t *buffer, int n);
// The 68000's 64 KB of work RAM (bank 1), in host-order words; the video stop
// gives it back through release_work_ram.
extern uint8_t *work_ram;
void release_work_ram();
// Offsets in the BIOS (region 0x9a) that the board writes.
constexpr uint32_t BIOS_SETTINGS_WORD = 0x400;
constexpr uint32_t BIOS_KIND_WORD = 0x11b00;        // 0x4EBA on the first kind
constexpr uint32_t BIOS_BOOT_WORD_FIRST = 0x11b1a;  // low word of the first kind's start jump
constexpr uint32_t BIOS_BOOT_WORD_SECOND = 0x10c44; // low word of the second kind's start jump
constexpr uint16_t BOOT_CARD_MANAGER = 0x500A;      // start the memory card manager once

int board_video_open();  // 0 ok
void board_video_close();
void board_draw_frame(ScreenBitmap *bitmap, int full_refresh);
void board_raster_frame_finish(ScreenBitmap *bitmap, int full_refresh);
int board_line_interrupt();  // frame interrupt function of the raster setup

// neogeo_link.cpp: the sound CPU and its link to the 68000.
extern int sound_reply;            // the Z80's last write to port 0x0c
extern int sound_command_pending;  // from a command write until the Z80 reads port 0x00
extern int sound_handshake_counter;
void send_sound_command(uint32_t offset, uint32_t data);
int sound_cpu_port_read(uint32_t port);
void sound_cpu_port_write(uint32_t port, uint32_t data);
void fm_chip_irq_to_sound_cpu(int state);  // the YM2610's interrupt line to the Z80

// neogeo_backup.cpp: backup RAM, the NVRAM file and the memory card.
extern uint8_t *backup_ram;  // the 64 KB behind 0xd00000, set by the memory build
extern int backup_ram_locked;
constexpr int CARD_SIZE = 2048;
extern uint8_t *card_image;  // the current card's bytes
extern int card_inserted;
extern int card_number;  // 0-999, -1 none
extern int card_manager_request;  // the next reset starts the BIOS's card manager
void backup_ram_load_save(GameFile *file, int write);
int load_card_image(int n);  // 1 read, 0 no such file
void store_card_image();
void remove_card();
int create_card_image(int n);  // 1 created, 0 exists already or cannot be made
int read_backup_ram(uint32_t offset);
void write_backup_ram(uint32_t offset, uint32_t data);
void protect_backup_ram(uint32_t offset, uint32_t data);
void unprotect_backup_ram(uint32_t offset, uint32_t data);
int read_memory_card_window(uint32_t offset);
void write_memory_card_window(uint32_t offset, uint32_t data);

// neogeo_calendar.cpp: the calendar chip, set at reset, ticked once per frame and
// read one bit at a time.
struct CalendarState {
    int seconds, minutes, hours, day;  // two BCD digits each
    int month;                         // 1-12, plain
    int year;                          // BCD, the last two digits
    int weekday;                       // 0-6, plain, 0 = Sunday
    int frame_count;                   // frames since the last whole second
    int time_pulse;                    // flips at every frame tick
    int data_bit;                      // the bit last put out
    int bit_index;                     // the next bit of the 48-bit record
};
extern CalendarState calendar_state;
void calendar_frame_tick();
void calendar_next_day();
void calendar_next_month();
void write_calendar_control(uint32_t offset, uint32_t data);

// neogeo_idle.cpp: per-game read handlers that skip idle loops.
void install_game_tweaks();

// Registers of the video.
int read_vram_port(uint32_t offset);
int read_vram_increment(uint32_t offset);
int read_palette_word(uint32_t offset);
int read_vram_window(uint32_t offset);
void select_board_fix_graphics(uint32_t offset, uint32_t data);
void select_cartridge_fix_graphics(uint32_t offset, uint32_t data);
void use_colour_bank0(uint32_t offset, uint32_t data);
void use_colour_bank1(uint32_t offset, uint32_t data);
void write_vram_pointer(uint32_t offset, uint32_t data);
void write_vram_port(uint32_t offset, uint32_t data);
void write_vram_increment(uint32_t offset, uint32_t data);
void write_palette_word(uint32_t offset, uint32_t data);
void write_vram_window(uint32_t offset, uint32_t data);
