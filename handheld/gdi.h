// GDI for pictures: device contexts of windows and of memory, bitmaps (16-bit RGB565
// device-independent sections) and the blits between them.
#pragma once
#include "handheld/wintypes.h"

// A window's device context draws into its part of the screen.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);
// A memory context holds the bitmap selected into it.
HDC CreateCompatibleDC(HDC context);
BOOL DeleteDC(HDC context);
// The object selected before (a bitmap into a memory context).
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows from the top down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // with BI_BITFIELDS: the three colour masks as 32-bit words
};

// A 16-bit section with the masks 0xF800, 0x07E0, 0x001F (the only kind the handheld
// draws); its pixels are left in *bits. Null for any other format or a size of 0.
HBITMAP CreateDIBSection(HDC context, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);

constexpr DWORD SRCCOPY = 0x00CC0020;

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);
// Scales by taking the nearest source pixel.
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop);
// Fills with a colour; for the programs' own drawing.
int FillRect(HDC context, const RECT *rect, HBRUSH brush);
HBRUSH CreateSolidBrush(COLORREF colour);
