// The screen's memory as the display hardware sees it: the raw frame-buffer escape and
// the LCD controller's register block, which lies far above the frame buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "handheld/device.h"
#include "handheld/wintypes.h"

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);

constexpr int GETRAWFRAMEBUFFER = 0x00020001;
constexpr uint16_t FORMAT_565 = 1;

// What GETRAWFRAMEBUFFER hands out.
struct RawFrameBufferInfo {
    WORD wFormat;
    WORD wBPP;
    void *pFramePointer;
    int cxStride;  // bytes from a pixel to its right neighbour
    int cyStride;  // bytes from a pixel to the one below
    int cxPixels;
    int cyPixels;
};

// > 0 when the escape was done; 0 when the device does not know it, < 0 on a bad request.
int ExtEscape(HDC context, int escape, int input_size, const char *input, int output_size, char *output);

// The LCD controller's registers lie this far above the first pixel.
constexpr size_t HANDHELD_LCD_REGISTERS = 0x3fe2000;
constexpr size_t HANDHELD_LCD_REGISTER_BYTES = 0x1000;

// The screen's memory: the pixels, then unmapped address space up to the register page.
// Null when the space cannot be reserved.
uint16_t *handheld_map_screen(int width, int height);
void handheld_unmap_screen();
// The register word at a byte offset of the block (tests and the back ends read it).
uint32_t handheld_lcd_register(uint32_t offset);
// What the panel shows: the screen's memory as it is, or, with the controller set to half
// resolution, a picture of half the width and height read from the start of the memory
// (rows half a pitch apart), each of its pixels shown 2 x 2. Valid until the next call.
HandheldScreen handheld_panel_view();

// Settings of the stand-in, for tests: whether the device has a raw frame buffer (1 unless
// HANDHELD_RAWFB=0), and how many escapes have been asked.
struct FrameBufferState {
    int available;
    int escapes;
};
extern FrameBufferState frame_buffer_state;
