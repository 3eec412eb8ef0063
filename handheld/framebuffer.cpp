/*
 * Keeps the screen's pixels and a simulated block of LCD registers in one address range, the
 * registers at a fixed offset from the first pixel. ExtEscape hands the pixel address to a
 * program, which can then draw and set registers by plain memory writes. handheld_panel_view reads
 * a register back to decide how the pixels appear on the panel.
 */
#include "handheld/framebuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "handheld/device.h"
#include "handheld/paint.h"

// Unset, empty or anything other than "0" leaves the raw frame buffer available.
static int env_rawfb() {
    const char *v = std::getenv("HANDHELD_RAWFB");
    return !(v && std::strcmp(v, "0") == 0);
}

FrameBufferState frame_buffer_state = {env_rawfb(), 0};

// Describe the one current mapping; null and 0 when there is none.
static uint8_t *reservation;
static size_t reservation_bytes;

// Values the controller comes up with (an arbitrary but fixed panel timing).
static const struct {
    uint32_t offset, value;
} lcd_power_on[] = {{0x000, 0x3a57793f}, {0x040, 0x80000000}, {0x0c0, 0x03200000}, {0x154, 0x000f5a5a}};

uint16_t *handheld_map_screen(int width, int height) {
    handheld_unmap_screen();
    size_t pixel_bytes = static_cast<size_t>(width) * height * sizeof(uint16_t);
    // The pixels must end before the registers begin, or drawing would overwrite them.
    if (pixel_bytes > HANDHELD_LCD_REGISTERS) return nullptr;
    size_t total = HANDHELD_LCD_REGISTERS + HANDHELD_LCD_REGISTER_BYTES;
    // Reserved without backing: only the pixel pages and the register page are usable.
    void *p = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uint8_t *base = static_cast<uint8_t *>(p);
    size_t page = 4096;
    // Protection works on whole pages: 240 x 320 pixels take 153600 bytes, 37.5 pages, rounded up
    // to 38.
    size_t pixel_span = (pixel_bytes + page - 1) / page * page;
    if (mprotect(base, pixel_span, PROT_READ | PROT_WRITE) != 0 ||
        mprotect(base + HANDHELD_LCD_REGISTERS, HANDHELD_LCD_REGISTER_BYTES, PROT_READ | PROT_WRITE) != 0) {
        munmap(base, total);
        return nullptr;
    }
    reservation = base;
    reservation_bytes = total;
    // Fresh anonymous memory is zero, so registers not in the table read 0. The writes must follow
    // mprotect, since the range starts without access.
    for (const auto &r : lcd_power_on) std::memcpy(base + HANDHELD_LCD_REGISTERS + r.offset, &r.value, 4);
    return reinterpret_cast<uint16_t *>(base);
}

// Pixel pointers from the earlier mapping are invalid after this; with no mapping it does nothing.
void handheld_unmap_screen() {
    if (reservation) munmap(reservation, reservation_bytes);
    reservation = nullptr;
    reservation_bytes = 0;
}

uint32_t handheld_lcd_register(uint32_t offset) {
    // Leaves room for all four bytes of the value, without a sum that could overflow.
    if (!reservation || offset > HANDHELD_LCD_REGISTER_BYTES - 4) return 0;
    uint32_t v;
    std::memcpy(&v, reservation + HANDHELD_LCD_REGISTERS + offset, 4);
    return v;
}

// Register 0x0c0 as the direct display mode sets it: the panel then reads half a picture.
static bool panel_at_half_resolution() { return handheld_lcd_register(0x0c0) == 0x07400000u; }

HandheldScreen handheld_panel_view() {
    handheld_start();
    const HandheldScreen &s = handheld_screen;
    if (!panel_at_half_resolution() || !s.pixels) return s;
    // The returned view points into this buffer, so it holds until the next call that enlarges a
    // picture.
    static std::vector<uint16_t> shown;
    shown.assign(static_cast<size_t>(s.pitch) * s.height, 0);
    // Source rows are packed at half the pitch: with pitch 240, shown pixel (101, 51) comes from
    // 25 * 120 + 50 = 3050.
    const int half_pitch = s.pitch / 2;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            shown[static_cast<size_t>(y) * s.pitch + x] = s.pixels[static_cast<size_t>(y / 2) * half_pitch + x / 2];
    HandheldScreen view = s;
    view.pixels = shown.data();
    return view;
}

int ExtEscape(HDC context, int escape, int, const char *, int output_size, char *output) {
    frame_buffer_state.escapes++;
    if (escape != GETRAWFRAMEBUFFER || !frame_buffer_state.available) return 0;
    // 0 means the escape is not offered, -1 that it was asked for wrongly, such as on a memory
    // context or with too small a buffer.
    if (!context || context->memory || !output || output_size < static_cast<int>(sizeof(RawFrameBufferInfo))) return -1;
    handheld_start();
    if (!handheld_screen.pixels) return 0;
    RawFrameBufferInfo info{};
    info.wFormat = FORMAT_565;
    info.wBPP = 16;
    info.pFramePointer = handheld_screen.pixels;
    info.cxStride = 2;
    // Strides are in bytes, pitch in pixels: 240 pixels make 480 bytes.
    info.cyStride = handheld_screen.pitch * 2;
    info.cxPixels = handheld_screen.width;
    info.cyPixels = handheld_screen.height;
    std::memcpy(output, &info, sizeof info);
    // Whatever is written there from now on is shown.
    handheld_screen.live = 1;
    return 1;
}
