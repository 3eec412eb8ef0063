// The configuration dialog's resources: dialogs 207-216, the gesture icons and the
// pictures of the on-screen buttons page.
#include "launcher/config_resources.h"

#include <iterator>

#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/resource.h"
#include "launcher/resources.h"

namespace {

// Without WS_VISIBLE a page is created hidden, and show_config_page decides which one appears.
constexpr DWORD CHILD_PAGE = WS_CHILD;
// A list of this style accepts no typed text, so the selected index is the whole value of the
// control.
constexpr DWORD LIST = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD TEXT = WS_VISIBLE | SS_LEFT;
constexpr DWORD PUSH = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD CHECK = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// With SS_BITMAP an item's text slot carries a picture's resource id, made with MAKEINTRESOURCE,
// instead of a caption.
constexpr DWORD PICTURE = WS_VISIBLE | SS_BITMAP;
const WCHAR *const FONT = L"MS Shell Dlg";

// The item count is taken from the array's type, so it cannot fall out of step when a control is
// added. The template keeps a pointer to the items, which is why they are arrays at file scope and
// not temporaries. Sizes are in dialog units, which follow the 8 point font.
template <size_t N>
constexpr DLGTEMPLATE dialog(DWORD style, const WCHAR *caption, short cx, short cy, const DLGITEMTEMPLATE (&items)[N]) {
    return {style, caption, 0, 0, cx, cy, FONT, 8, items, static_cast<int>(N)};
}

// The heading starts empty because init_config_dialog writes it. The tab control ends at 176 and
// the buttons span 180 to 194, inside the dialog's height of 197.
const DLGITEMTEMPLATE config_items[] = {
    {WC_STATIC, L"", CONTROL_CONFIG_HEADING, TEXT, 2, 4, 156, 10},
    {WC_TABCONTROL, L"", CONTROL_CONFIG_TABS, WS_VISIBLE | WS_TABSTOP, 2, 26, 156, 150},
    {WC_BUTTON, L"Save", CONTROL_SAVE, PUSH, 2, 180, 50, 14},
    {WC_BUTTON, L"Cancel", CONTROL_CANCEL, PUSH, 55, 180, 50, 14},
    {WC_BUTTON, L"Load default", CONTROL_LOAD_DEFAULT, PUSH, 108, 180, 50, 14},
};

// Labels have the id -1 as no code addresses them. The height of a drop-down list includes its
// opened part, so the five orientations get 80 while the two frame skip choices get 50. Rows are
// 18 units apart.
const DLGITEMTEMPLATE video_items[] = {
    {WC_STATIC, L"Orientation:", -1, TEXT, 4, 8, 46, 10},
    {WC_COMBOBOX, L"", CONTROL_ORIENTATION, LIST, 50, 6, 98, 80},
    {WC_STATIC, L"Scaling:", -1, TEXT, 4, 26, 46, 10},
    {WC_COMBOBOX, L"", CONTROL_SCALING, LIST, 50, 24, 98, 60},
    {WC_STATIC, L"Fx:", -1, TEXT, 4, 44, 46, 10},
    {WC_COMBOBOX, L"", CONTROL_FX, LIST, 50, 42, 98, 60},
    {WC_STATIC, L"Force video:", -1, TEXT, 4, 62, 46, 10},
    {WC_COMBOBOX, L"", CONTROL_FORCE_VIDEO, LIST, 50, 60, 98, 60},
    {WC_STATIC, L"Frameskip:", -1, TEXT, 4, 80, 46, 10},
    {WC_COMBOBOX, L"", CONTROL_FRAME_SKIP, LIST, 50, 78, 98, 50},
};

// The group box only draws a frame around the quality controls, so it takes no tab stop.
const DLGITEMTEMPLATE sound_items[] = {
    {WC_BUTTON, L"Sound enabled", CONTROL_SOUND_ENABLED, CHECK, 4, 6, 100, 12},
    {WC_BUTTON, L"Sound quality", -1, WS_VISIBLE | BS_GROUPBOX, 4, 24, 144, 52},
    {WC_STATIC, L"Bits:", -1, TEXT, 10, 38, 22, 10},
    {WC_COMBOBOX, L"", CONTROL_BITS, LIST, 34, 36, 40, 50},
    {WC_BUTTON, L"Stereo", CONTROL_STEREO, CHECK, 90, 37, 50, 12},
    {WC_STATIC, L"Freq:", -1, TEXT, 10, 58, 22, 10},
    {WC_COMBOBOX, L"", CONTROL_FREQUENCY, LIST, 34, 56, 60, 60},
};

// The three lists start disabled and cannot be operated unless code enables them. The tab control
// below them has room for the smaller 139 by 49 pages.
const DLGITEMTEMPLATE controls_items[] = {
    {WC_STATIC, L"Analog:", -1, TEXT, 4, 8, 32, 10},
    {WC_COMBOBOX, L"", CONTROL_ANALOG, LIST | WS_DISABLED, 38, 6, 82, 70},
    {WC_COMBOBOX, L"", CONTROL_SENSIBILITY, LIST | WS_DISABLED, 122, 6, 26, 90},
    {WC_STATIC, L"Autofire:", -1, TEXT, 4, 26, 32, 10},
    {WC_COMBOBOX, L"", CONTROL_AUTOFIRE, LIST | WS_DISABLED, 38, 24, 60, 70},
    {WC_TABCONTROL, L"", CONTROL_CONTROLS_TABS, WS_VISIBLE | WS_TABSTOP, 4, 76, 144, 55},
};

const DLGITEMTEMPLATE emulator_items[] = {
    {WC_STATIC, L"Sorry, this WIP release does not allow you to configure core emulation.", -1, TEXT, 4, 8, 144, 30},
};

// LVS_SHOWSELALWAYS keeps the chosen row marked when the focus moves to another control, such as
// the Edit button. That button starts disabled.
const DLGITEMTEMPLATE gestures_items[] = {
    {WC_LISTVIEW, L"", CONTROL_GESTURE_LIST,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 4, 4, 144, 104},
    {WC_BUTTON, L"Edit", CONTROL_GESTURE_EDIT, PUSH | WS_DISABLED, 4, 113, 40, 14},
    {WC_COMBOBOX, L"", CONTROL_GESTURE_MODE, LIST, 68, 114, 80, 50},
};

// The four direction buttons form a cross: Left ends at 24 where Up and Down begin, and those end
// at 46 where Right begins.
const DLGITEMTEMPLATE device_buttons_items[] = {
    {WC_BUTTON, L"Up", CONTROL_BUTTON_UP, PUSH, 24, 2, 22, 12},
    {WC_BUTTON, L"Left", CONTROL_BUTTON_LEFT, PUSH, 2, 15, 22, 12},
    {WC_BUTTON, L"Right", CONTROL_BUTTON_RIGHT, PUSH, 46, 15, 22, 12},
    {WC_BUTTON, L"Down", CONTROL_BUTTON_DOWN, PUSH, 24, 28, 22, 12},
    {WC_BUTTON, L"Actions", -1, WS_VISIBLE | BS_GROUPBOX, 72, 0, 66, 45},
    {WC_COMBOBOX, L"", CONTROL_ACTIONS, LIST, 76, 10, 58, 90},
    {WC_BUTTON, L"Assign button", CONTROL_ASSIGN, PUSH, 76, 27, 58, 13},
};

// WS_GROUP on the first radio button starts a group that the second one joins by not having it, so
// choosing one clears the other. Each choice is pictured twice, with the device upright and
// turned.
const DLGITEMTEMPLATE onscreen_buttons_items[] = {
    {WC_BUTTON, L"", CONTROL_BANDS_ACROSS, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 2, 7, 10, 10},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_BANDS_ACROSS), -1, PICTURE, 13, 2, 12, 20},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_BANDS_ACROSS_TURNED), -1, PICTURE, 27, 5, 18, 14},
    {WC_BUTTON, L"", CONTROL_BANDS_DOWN, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 2, 32, 10, 10},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_BANDS_DOWN), -1, PICTURE, 13, 27, 12, 20},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_BANDS_DOWN_TURNED), -1, PICTURE, 27, 30, 18, 14},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_RED_BUTTON), -1, PICTURE, 66, 3, 8, 8},
    {WC_COMBOBOX, L"", CONTROL_RED_BUTTON, LIST, 76, 1, 60, 90},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_GREEN_BUTTON), -1, PICTURE, 66, 19, 8, 8},
    {WC_COMBOBOX, L"", CONTROL_GREEN_BUTTON, LIST, 76, 17, 60, 90},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_YELLOW_BUTTON), -1, PICTURE, 66, 35, 8, 8},
    {WC_COMBOBOX, L"", CONTROL_YELLOW_BUTTON, LIST, 76, 33, 60, 90},
};

// The four stroke lists use consecutive ids, from CONTROL_FIRST_STROKE to that plus 3, so these
// ids must stay free of other controls.
const DLGITEMTEMPLATE gesture_editor_items[] = {
    {WC_STATIC, L"Select combination of movements", -1, WS_VISIBLE | SS_CENTER, 4, 4, 136, 10},
    {WC_COMBOBOX, L"", CONTROL_FIRST_STROKE, LIST, 4, 17, 24, 60},
    {WC_STATIC, L"->", -1, WS_VISIBLE | SS_CENTER, 28, 19, 10, 10},
    {WC_COMBOBOX, L"", CONTROL_FIRST_STROKE + 1, LIST, 38, 17, 24, 60},
    {WC_STATIC, L"->", -1, WS_VISIBLE | SS_CENTER, 62, 19, 10, 10},
    {WC_COMBOBOX, L"", CONTROL_FIRST_STROKE + 2, LIST, 72, 17, 24, 60},
    {WC_STATIC, L"->", -1, WS_VISIBLE | SS_CENTER, 96, 19, 10, 10},
    {WC_COMBOBOX, L"", CONTROL_FIRST_STROKE + 3, LIST, 106, 17, 24, 60},
    {WC_BUTTON, L"Enabled", CONTROL_GESTURE_ENABLED, CHECK, 4, 36, 60, 12},
    {WC_BUTTON, L"Ok", CONTROL_GESTURE_OK, PUSH, 96, 35, 44, 14},
};

// Unlike the plain labels, the prompt has an id of its own, so its text can be set while the
// dialog is open.
const DLGITEMTEMPLATE key_capture_items[] = {
    {WC_STATIC, L"Press a key for", CONTROL_CAPTURE_PROMPT, WS_VISIBLE | SS_CENTER, 4, 20, 106, 10},
};

// For the small windows opened over the configuration dialog: centred, with a border but no title
// bar.
constexpr DWORD MODAL = DS_CENTER | WS_POPUP | WS_BORDER;

const DLGTEMPLATE config_dialog = dialog(WS_POPUP | WS_CAPTION, L"Configure games", 160, 197, config_items);
// The five tab pages share one size, so each covers the same area of the tab control when it is
// shown.
const DLGTEMPLATE video_page = dialog(CHILD_PAGE, L"", 152, 133, video_items);
const DLGTEMPLATE sound_page = dialog(CHILD_PAGE, L"", 152, 133, sound_items);
const DLGTEMPLATE controls_page = dialog(CHILD_PAGE, L"", 152, 133, controls_items);
const DLGTEMPLATE emulator_page = dialog(CHILD_PAGE, L"", 152, 133, emulator_items);
const DLGTEMPLATE gestures_page = dialog(CHILD_PAGE, L"", 152, 133, gestures_items);
// These two also share a size, as they are alternatives in the same place on the controls page.
const DLGTEMPLATE device_buttons_page = dialog(CHILD_PAGE, L"", 139, 49, device_buttons_items);
const DLGTEMPLATE onscreen_buttons_page = dialog(CHILD_PAGE, L"", 139, 49, onscreen_buttons_items);
const DLGTEMPLATE gesture_editor = dialog(MODAL, L"", 144, 53, gesture_editor_items);
const DLGTEMPLATE key_capture = dialog(MODAL, L"", 114, 50, key_capture_items);

// ---- pictures, drawn at the size asked for as 32-bit ARGB

constexpr uint32_t CLEAR = 0x00000000;

void fill(uint32_t *argb, int width, int height, uint32_t colour) {
    for (int i = 0; i < width * height; i++) argb[i] = colour;
}

// A thick line from (x0, y0) to (x1, y1) in picture fractions.
void stroke(uint32_t *argb, int width, int height, double x0, double y0, double x1, double y1, uint32_t colour) {
    // Grows with the picture, so both icon sizes look alike: about 2.8 pixels at width 16 and 3.9
    // at width 24.
    const double thickness = width / 7.0 + 0.5;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Measured at the pixel's centre: at width 16 the first column is 0.03125, not 0.
            double px = (x + 0.5) / width, py = (y + 0.5) / height;
            double dx = x1 - x0, dy = y1 - y0;
            // The position along the line of the point nearest the pixel, 0 at the first end and 1
            // at the second. The two ends must differ, or this divides by zero.
            double t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
            // Limiting it to the segment gives the line rounded ends instead of letting it run on
            // across the picture.
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            // The offset from the nearest point goes back from fractions to pixels, the unit of
            // the thickness.
            double ex = (px - x0 - t * dx) * width, ey = (py - y0 - t * dy) * height;
            // Compares squares to avoid a root: half the thickness, squared, is a quarter of its
            // square. Pixels outside the line keep what was there, so strokes can be laid over one
            // another.
            if (ex * ex + ey * ey <= thickness * thickness / 4) argb[y * width + x] = colour;
        }
}

// The background is cleared first because stroke sets only the pixels it covers. The two strokes
// share the point (0.4, 0.8), where the short arm meets the long one; y grows downwards.
void paint_tick(uint32_t *argb, int width, int height) {
    fill(argb, width, height, CLEAR);
    stroke(argb, width, height, 0.15, 0.55, 0.4, 0.8, 0xff00a000);
    stroke(argb, width, height, 0.4, 0.8, 0.85, 0.2, 0xff00a000);
}

void paint_cross(uint32_t *argb, int width, int height) {
    fill(argb, width, height, CLEAR);
    stroke(argb, width, height, 0.2, 0.2, 0.8, 0.8, 0xffd00000);
    stroke(argb, width, height, 0.8, 0.2, 0.2, 0.8, 0xffd00000);
}

// The distance from the centre is kept squared, in fractions of the picture: 0.25 is a radius of
// 0.5, touching the edges, and 0.16 a radius of 0.4. Between the two lies a dark rim, 1.2 pixels
// wide at size 12. The corners stay transparent.
void paint_disc(uint32_t *argb, int width, int height, uint32_t colour) {
    fill(argb, width, height, CLEAR);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            double d = dx * dx + dy * dy;
            if (d <= 0.25) argb[y * width + x] = d > 0.16 ? 0xff202020 : colour;
        }
}

// A picture's painter receives only the buffer and its size, so each colour needs a function of
// its own.
void paint_red(uint32_t *argb, int width, int height) { paint_disc(argb, width, height, 0xffe02020); }
void paint_green(uint32_t *argb, int width, int height) { paint_disc(argb, width, height, 0xff20c020); }
void paint_yellow(uint32_t *argb, int width, int height) { paint_disc(argb, width, height, 0xffe0d020); }

// A handheld: a dark case around a screen cut into three coloured bands, across the
// screen's long side or along it.
void paint_handheld(uint32_t *argb, int width, int height, bool bands_across_width) {
    // The whole picture becomes the case; the screen is then painted over it.
    fill(argb, width, height, 0xff404048);
    const uint32_t bands[3] = {0xffe02020, 0xff20c020, 0xffe0d020};
    const bool tall = height >= width;
    // One edge of the case is thicker, a fifth of the long side: the bottom when upright, the
    // right when turned. At 18 by 30 that leaves a screen of 14 by 22, at 27 by 20 one of 20 by
    // 16.
    const int margin = 2, bottom = tall ? height / 5 : margin, right = tall ? margin : width / 5;
    const int x0 = margin, y0 = margin, x1 = width - right, y1 = height - bottom;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            // Integer division cuts the screen into thirds. With 22 rows, rows 0 to 7 give band 0,
            // 8 to 14 band 1 and 15 to 21 band 2; the last row gives 63 / 22 = 2, so the index
            // stays below 3. The divisor is above zero whenever the loop body runs.
            int band = bands_across_width ? (y - y0) * 3 / (y1 - y0) : (x - x0) * 3 / (x1 - x0);
            argb[y * width + x] = bands[band];
        }
}

// Here each band spans the full width and the three are stacked from top to bottom; paint_down
// sets them side by side.
void paint_across(uint32_t *argb, int width, int height) { paint_handheld(argb, width, height, true); }
void paint_down(uint32_t *argb, int width, int height) { paint_handheld(argb, width, height, false); }

// One painter serves both icon sizes, because its strokes are given in fractions of the picture.
const PictureResource tick = {16, 16, paint_tick};
const PictureResource tick_large = {24, 24, paint_tick};
const PictureResource cross = {16, 16, paint_cross};
const PictureResource cross_large = {24, 24, paint_cross};
const PictureResource red_button = {12, 12, paint_red};
const PictureResource green_button = {12, 12, paint_green};
const PictureResource yellow_button = {12, 12, paint_yellow};
// Upright the bands lie across the case; turned, the same cut runs along it.
const PictureResource bands_across = {18, 30, paint_across};
// Wider than tall, so paint_handheld moves the thick edge from the bottom to the right; the bands
// must run from left to right to stay the same cut of the device.
const PictureResource bands_across_turned = {27, 20, paint_down};
const PictureResource bands_down = {18, 30, paint_down};
const PictureResource bands_down_turned = {27, 20, paint_across};

}  // namespace

// The table is made when it is registered: the resource types it names are initialised
// at start-up in an order that another file's static table cannot count on.
void register_config_resources() {
    // The type in the first column has to match the object pointed to: a DLGTEMPLATE for
    // RT_DIALOG, a PictureResource for icons and bitmaps. The 24 pixel icons are registered under
    // the small icon's id plus 10000. The objects themselves are at file scope and outlive this
    // local table.
    const ResourceEntry config_resources[] = {
        {RT_DIALOG, DIALOG_CONFIGURATION, &config_dialog},
        {RT_DIALOG, DIALOG_VIDEO_PAGE, &video_page},
        {RT_DIALOG, DIALOG_SOUND_PAGE, &sound_page},
        {RT_DIALOG, DIALOG_CONTROLS_PAGE, &controls_page},
        {RT_DIALOG, DIALOG_EMULATOR_PAGE, &emulator_page},
        {RT_DIALOG, DIALOG_GESTURES_PAGE, &gestures_page},
        {RT_DIALOG, DIALOG_DEVICE_BUTTONS, &device_buttons_page},
        {RT_DIALOG, DIALOG_ONSCREEN_BUTTONS, &onscreen_buttons_page},
        {RT_DIALOG, DIALOG_GESTURE_EDITOR, &gesture_editor},
        {RT_DIALOG, DIALOG_KEY_CAPTURE, &key_capture},
        {RT_ICON, ICON_GESTURE_ON, &tick},
        {RT_ICON, ICON_GESTURE_ON + 10000, &tick_large},
        {RT_ICON, ICON_GESTURE_OFF, &cross},
        {RT_ICON, ICON_GESTURE_OFF + 10000, &cross_large},
        {RT_BITMAP, BITMAP_RED_BUTTON, &red_button},
        {RT_BITMAP, BITMAP_GREEN_BUTTON, &green_button},
        {RT_BITMAP, BITMAP_YELLOW_BUTTON, &yellow_button},
        {RT_BITMAP, BITMAP_BANDS_ACROSS, &bands_across},
        {RT_BITMAP, BITMAP_BANDS_ACROSS_TURNED, &bands_across_turned},
        {RT_BITMAP, BITMAP_BANDS_DOWN, &bands_down},
        {RT_BITMAP, BITMAP_BANDS_DOWN_TURNED, &bands_down_turned},
    };
    // The count comes from the array, so a new row needs no other change here.
    register_resources(config_resources, std::size(config_resources));
}
