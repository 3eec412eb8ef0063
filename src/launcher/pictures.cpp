// The launcher's icons and bitmaps, drawn from a few shapes on a 16-unit grid at the
// size asked for (icons are 16 or 24 pixels square), four samples a pixel each way.
#include "launcher/pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pictures are tables of shapes in grid units, which paint samples into an ARGB buffer of whatever
// size it is given. Small painter functions with one common signature each choose a table, or a
// picture with a badge on top, and the PictureResource records at the end pair each painter with a
// size. The banner differs: it writes its band and letters straight in pixels and borrows the
// program icon's painter for the stick. Table order matters throughout, because a later shape
// hides an earlier one.
struct Shape {
    enum Kind { BOX, DISC, LINE, TRIANGLE } kind;
    uint32_t colour;  // ARGB
    // size is not read for BOX and TRIANGLE, whose tables give 0; a DISC does not read x1 and y1.
    float x0, y0, x1, y1, size;  // BOX: corners; DISC: centre and radius; LINE: ends and width
};

// Tells whether one sample point lies in a shape. Boxes leave out their right and bottom edges, so
// two boxes that share an edge never both claim a sample.
bool covers(const Shape &s, float x, float y) {
    switch (s.kind) {
    case Shape::BOX: return x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1;
    case Shape::DISC: return (x - s.x0) * (x - s.x0) + (y - s.y0) * (y - s.y0) <= s.size * s.size;
    case Shape::LINE: {
        float dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
        // t is the place along the line nearest to the point, held to 0..1 so that the ends come
        // out round. A line of no length would divide by zero; with t at 0 it becomes a dot.
        float t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0f, 1.0f) : 0;
        float px = s.x0 + t * dx - x, py = s.y0 + t * dy - y;
        // size is the full width, so the squared distance is held against a quarter of its square:
        // width 2 reaches 1 unit to each side.
        return px * px + py * py <= s.size * s.size / 4;
    }
    case Shape::TRIANGLE: {
        // Pointing up: apex (x0 + x1) / 2, y0; base y1.
        if (y < s.y0 || y >= s.y1) return false;
        // The half width grows evenly from 0 at the apex. For the black warning triangle (7 to 17,
        // y 7 to 16.5), y 11.75 gives 5 x 4.75 / 9.5 = 2.5, so x 9.5 to 14.5 is covered. Equal y0
        // and y1 never reach this division, as the range test above has already refused every y.
        float half = (s.x1 - s.x0) / 2 * (y - s.y0) / (s.y1 - s.y0);
        float mid = (s.x0 + s.x1) / 2;
        return x >= mid - half && x <= mid + half;
    }
    }
    return false;
}

// Later shapes lie over earlier ones.
void paint(uint32_t *argb, int width, int height, const Shape *shapes, int count, float grid_w = 16,
           float grid_h = 16) {
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++) {
            // Sums over the 16 samples: a of their alpha, the others of colour weighted by that
            // alpha.
            float a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    // Samples sit at the middle of each quarter pixel: on a 16-pixel picture,
                    // pixel 3 is sampled at 3.125, 3.375, 3.625 and 3.875.
                    float x = (px + (sx + 0.5f) / 4) * grid_w / width, y = (py + (sy + 0.5f) / 4) * grid_h / height;
                    // Searched from the top shape down, stopping at the first hit, so a
                    // translucent shape would not mix with what lies under it.
                    for (int i = count - 1; i >= 0; i--) {
                        if (!covers(shapes[i], x, y)) continue;
                        uint32_t c = shapes[i].colour;
                        float ca = (c >> 24) / 255.0f;
                        a += ca;
                        r += ((c >> 16) & 0xff) * ca;
                        g += ((c >> 8) & 0xff) * ca;
                        b += (c & 0xff) * ca;
                        break;
                    }
                }
            uint32_t out = 0;
            // Dividing by a keeps the colour at full strength and leaves coverage to the alpha: 8
            // red samples of 16 give alpha 128 and unchanged red. A pixel with no hit stays 0,
            // fully transparent, and avoids dividing by zero.
            if (a > 0)
                out = static_cast<uint32_t>(std::lround(a / 16 * 255)) << 24 |
                      static_cast<uint32_t>(std::lround(r / a)) << 16 | static_cast<uint32_t>(std::lround(g / a)) << 8 |
                      static_cast<uint32_t>(std::lround(b / a));
            argb[static_cast<size_t>(py) * width + px] = out;
        }
}

// All are fully opaque, so partial alpha in a picture comes only from edges that cross a pixel.
constexpr uint32_t BLACK = 0xff000000, WHITE = 0xffffffff, DARK = 0xff404040, GREY = 0xffa0a0a0,
                   BLUE = 0xff1040c0, RED = 0xffe02020, YELLOW = 0xfff0c000, LIGHT = 0xffe8e8e8;

// The three pictures of the list and their badges.
const Shape chip[] = {
    {Shape::BOX, GREY, 1, 4, 15, 5, 0},   {Shape::BOX, GREY, 1, 7, 15, 8, 0}, {Shape::BOX, GREY, 1, 10, 15, 11, 0},
    {Shape::BOX, DARK, 3, 2, 13, 13, 0},  {Shape::DISC, LIGHT, 5, 4, 0, 0, 1},
};
// Two sheets, the rear one first; each is a black box with a lighter one inset by a unit, which
// leaves the outline.
const Shape copy[] = {
    {Shape::BOX, BLACK, 5, 1, 15, 12, 0},  {Shape::BOX, LIGHT, 6, 2, 14, 11, 0},
    {Shape::BOX, BLACK, 1, 4, 11, 15, 0},  {Shape::BOX, WHITE, 2, 5, 10, 14, 0},
    {Shape::BOX, GREY, 3, 7, 9, 8, 0},     {Shape::BOX, GREY, 3, 9, 9, 10, 0},  {Shape::BOX, GREY, 3, 11, 7, 12, 0},
};
// The strokes of each letter share end points, and the round line ends close the corners between
// them.
const Shape neogeo[] = {
    {Shape::BOX, BLUE, 1, 2, 15, 14, 0},
    {Shape::LINE, WHITE, 4, 11, 4, 5, 2}, {Shape::LINE, WHITE, 4, 5, 8, 11, 2}, {Shape::LINE, WHITE, 8, 11, 8, 5, 2},
    {Shape::LINE, WHITE, 12.5f, 5.5f, 10.5f, 5.5f, 1.6f}, {Shape::LINE, WHITE, 10.5f, 5.5f, 10.5f, 10.5f, 1.6f},
    {Shape::LINE, WHITE, 10.5f, 10.5f, 12.5f, 10.5f, 1.6f}, {Shape::LINE, WHITE, 12.5f, 10.5f, 12.5f, 8, 1.6f},
};
// Both badges keep to the lower right, so the rest of the picture stays recognisable; the white
// disc here clears a ground for the red strokes.
const Shape cross[] = {
    {Shape::DISC, WHITE, 12, 12, 0, 0, 4},
    {Shape::LINE, RED, 9.5f, 9.5f, 14.5f, 14.5f, 2.2f}, {Shape::LINE, RED, 14.5f, 9.5f, 9.5f, 14.5f, 2.2f},
};
// The base runs to x 17, past the 16-unit grid, so the right corner is cut off at the picture's
// edge.
const Shape warning[] = {
    {Shape::TRIANGLE, BLACK, 7, 7, 17, 16.5f, 0}, {Shape::TRIANGLE, YELLOW, 8.2f, 8.6f, 15.8f, 15.5f, 0},
    {Shape::BOX, BLACK, 11.5f, 10.5f, 12.5f, 13.5f, 0}, {Shape::BOX, BLACK, 11.5f, 14, 12.5f, 15, 0},
};

template <size_t N>
void draw(uint32_t *argb, int w, int h, const Shape (&s)[N]) { paint(argb, w, h, s, N); }

// A badge lies over the picture where it is not transparent.
template <size_t N, size_t M>
void draw_with(uint32_t *argb, int w, int h, const Shape (&picture)[N], const Shape (&badge)[M]) {
    // The badge goes in after the picture because paint gives the later shapes precedence.
    Shape both[N + M];
    std::copy(picture, picture + N, both);
    std::copy(badge, badge + M, both + N);
    paint(argb, w, h, both, static_cast<int>(N + M));
}

// Leaves its surroundings transparent, which the banner relies on when it lays this icon over its
// band.
void program(uint32_t *a, int w, int h) {
    const Shape s[] = {{Shape::BOX, DARK, 2, 11, 14, 15, 0}, {Shape::LINE, GREY, 8, 11, 8, 5, 2},
                       {Shape::DISC, RED, 8, 4, 0, 0, 3}, {Shape::DISC, RED, 12, 12.5f, 0, 0, 1}};
    draw(a, w, h, s);
}
void original(uint32_t *a, int w, int h) { draw(a, w, h, chip); }
void original_cross(uint32_t *a, int w, int h) { draw_with(a, w, h, chip, cross); }
void original_warning(uint32_t *a, int w, int h) { draw_with(a, w, h, chip, warning); }
void clone(uint32_t *a, int w, int h) { draw(a, w, h, copy); }
void clone_cross(uint32_t *a, int w, int h) { draw_with(a, w, h, copy, cross); }
void clone_warning(uint32_t *a, int w, int h) { draw_with(a, w, h, copy, warning); }
void neogeo_plain(uint32_t *a, int w, int h) { draw(a, w, h, neogeo); }
void neogeo_cross(uint32_t *a, int w, int h) { draw_with(a, w, h, neogeo, cross); }
void neogeo_warning(uint32_t *a, int w, int h) { draw_with(a, w, h, neogeo, warning); }

// Bitmaps are opaque: their background is the dialogs' white.
void info(uint32_t *a, int w, int h) {
    // The white box has to come first: it covers every sample, which makes the whole bitmap opaque
    // without hiding the other shapes.
    const Shape s[] = {{Shape::BOX, WHITE, 0, 0, 16, 16, 0}, {Shape::DISC, BLUE, 8, 8, 0, 0, 7},
                       {Shape::DISC, WHITE, 8, 4.5f, 0, 0, 1.3f}, {Shape::BOX, WHITE, 7, 7, 9, 12.5f, 0}};
    draw(a, w, h, s);
}
void camera(uint32_t *a, int w, int h) {
    const Shape s[] = {{Shape::BOX, WHITE, 0, 0, 16, 16, 0}, {Shape::BOX, DARK, 5, 3, 10, 5, 0},
                       {Shape::BOX, DARK, 1, 5, 15, 14, 0},  {Shape::DISC, LIGHT, 8, 9.5f, 0, 0, 3.5f},
                       {Shape::DISC, BLUE, 8, 9.5f, 0, 0, 2.2f}, {Shape::BOX, RED, 12, 6, 14, 7, 0}};
    draw(a, w, h, s);
}

// Letters of the banner on a 5 x 7 grid, one row a byte (bit 4 the leftmost column).
struct Letter {
    char c;
    uint8_t rows[7];
};
// Holds just the letters the banner's name uses; a character without an entry would leave an empty
// cell.
const Letter letters[] = {
    {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}}, {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}}, {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}}, {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}}, {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'G', {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}},
};

void banner(uint32_t *a, int w, int h) {
    // A band from dark to light blue, a stylised stick on the left, the name in blocks.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Runs from 40 at the left to 159 at x 209 of 210. Blue is then at most 219, so no
            // channel spills into its neighbour.
            int shade = 40 + 120 * x / w;
            a[static_cast<size_t>(y) * w + x] = 0xff000000u | static_cast<uint32_t>(shade / 3) << 16 |
                                                static_cast<uint32_t>(shade / 2) << 8 | static_cast<uint32_t>(shade + 60);
        }
    const char *name = "HARROWMEADLING";
    // A cell is 6 blocks wide, 5 columns and a gap. The 14 is the length of the name and must
    // change with it. At 210 x 60 the text starts at x 210 - 168 - 6 = 36 and y (60 - 14) / 2 =
    // 23.
    int block = 2, advance = 6 * block, x0 = w - 14 * advance - 6, y0 = (h - 7 * block) / 2;
    for (int i = 0; name[i]; i++)
        for (const Letter &l : letters) {
            if (l.c != name[i]) continue;
            for (int row = 0; row < 7; row++)
                for (int col = 0; col < 5; col++) {
                    // Column 0 tests bit 4: the top row of H, 0x11, sets columns 0 and 4.
                    if (!(l.rows[row] & (0x10 >> col))) continue;
                    for (int dy = 0; dy < block; dy++)
                        for (int dx = 0; dx < block; dx++) {
                            int x = x0 + i * advance + col * block + dx, y = y0 + row * block + dy;
                            // In a narrow bitmap x0 goes negative, and this test clips the letters
                            // instead of writing outside the buffer.
                            if (x >= 0 && x < w && y >= 0 && y < h) a[static_cast<size_t>(y) * w + x] = 0xffffffff;
                        }
                }
        }
    // The stick: a picture of the program's icon at the banner's height.
    std::vector<uint32_t> icon(static_cast<size_t>(40) * 40);
    // Painted into a buffer of its own because paint writes every pixel, the transparent ones too,
    // and would wipe out the band.
    program(icon.data(), 40, 40);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            uint32_t c = icon[static_cast<size_t>(y) * 40 + x];
            int tx = 6 + x, ty = (h - 40) / 2 + y;
            // Pixels at least half covered are copied as opaque and the rest dropped, so the
            // bitmap keeps no transparency. tx starts at 6 and needs no lower test; ty is negative
            // when h is below 40.
            if ((c >> 24) > 127 && tx < w && ty >= 0 && ty < h) a[static_cast<size_t>(ty) * w + tx] = c | 0xff000000u;
        }
}

}  // namespace

const PictureResource picture_program = {16, 16, program};
const PictureResource picture_original = {16, 16, original};
const PictureResource picture_original_cross = {16, 16, original_cross};
const PictureResource picture_original_warning = {16, 16, original_warning};
const PictureResource picture_clone = {16, 16, clone};
const PictureResource picture_clone_cross = {16, 16, clone_cross};
const PictureResource picture_clone_warning = {16, 16, clone_warning};
const PictureResource picture_neogeo = {16, 16, neogeo_plain};
const PictureResource picture_neogeo_cross = {16, 16, neogeo_cross};
const PictureResource picture_neogeo_warning = {16, 16, neogeo_warning};
const PictureResource picture_info = {16, 16, info};
const PictureResource picture_camera = {16, 16, camera};
// The band and letters are laid out in pixels, so a larger size widens the band but leaves the
// lettering and stick as they are.
const PictureResource picture_banner = {210, 60, banner};
