// Dialogs from templates, their controls, the menu bar, pictures, the script's named
// events and the start of another program, as a dialog-based program uses them.
#include <gtest/gtest.h>

#include "handheld/clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/device.h"
#include "handheld/dialog.h"
#include "handheld/files.h"
#include "handheld/gdi.h"
#include "handheld/process.h"
#include "handheld/resource.h"
#include "handheld/window.h"

namespace {

// Collects one line for each step the dialog procedures record. The modal test compares the
// complete list, so a change in the order fails it just as a lost or doubled step does.
struct Log {
    std::vector<std::string> lines;
    void add(const std::string &s) { lines.push_back(s); }
};
Log events;

const DLGITEMTEMPLATE inner_items[] = {
    {WC_BUTTON, L"Close", 20, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 40, 14},
};
// The last two fields are the item array and its length. The length is written by hand, so it has
// to grow with the array.
const DLGTEMPLATE inner = {DS_CENTER | WS_POPUP | WS_BORDER, L"", 0, 0, 80, 40, L"MS Shell Dlg", 8, inner_items, 1};

// The ids 10 to 19 are what the scripts, the procedures and the checks below use. WS_GROUP on 12
// opens a radio group and 13, without it, stays in that group, so checking one of them clears the
// other.
const DLGITEMTEMPLATE outer_items[] = {
    {WC_STATIC, L"Label", 10, WS_VISIBLE | SS_LEFT, 4, 4, 60, 8},
    {WC_BUTTON, L"Check", 11, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 16, 60, 10},
    {WC_BUTTON, L"One", 12, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 4, 28, 40, 10},
    {WC_BUTTON, L"Two", 13, WS_VISIBLE | BS_AUTORADIOBUTTON, 50, 28, 40, 10},
    {WC_LISTVIEW, L"", 14, WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER, 4, 40, 100, 50},
    {WC_TABCONTROL, L"", 15, WS_VISIBLE, 4, 92, 100, 14},
    {WC_COMBOBOX, L"", 16, WS_VISIBLE | CBS_DROPDOWNLIST, 4, 108, 60, 40},
    {WC_BUTTON, L"Nested", 17, WS_VISIBLE | BS_PUSHBUTTON, 70, 108, 40, 12},
    {WC_BUTTON, L"Done", 18, WS_VISIBLE | BS_PUSHBUTTON, 70, 122, 40, 12},
    {WC_BUTTON, L"Off", 19, WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 114, 122, 20, 12},
};
// The 10 must match the number of entries in outer_items; a control left out of the count would
// not be created.
const DLGTEMPLATE outer = {WS_POPUP, L"Outer", 0, 0, 160, 150, L"MS Shell Dlg", 8, outer_items, 10};

const MENUITEMTEMPLATE popup_items[] = {{300, L"Go", nullptr, 0}, {0, nullptr, nullptr, 0}, {301, L"Stop", nullptr, 0}};
// A null item list with length 0 marks a plain entry: 302 sits on the bar itself, while 300 and
// 301 are reached through the popup.
const MENUITEMTEMPLATE bar_items[] = {{0, L"Actions", popup_items, 3}, {302, L"About", nullptr, 0}};
const MENUTEMPLATE bar = {bar_items, 2};

// Draws the picture by code: fills w * h pixels, row after row, with opaque red, the alpha in the
// top byte.
void red(uint32_t *argb, int w, int h) {
    for (int i = 0; i < w * h; i++) argb[i] = 0xffff0000;
}
const PictureResource red_picture = {4, 4, red};

// The numbers are what the code asks for later: 100 in DialogBoxParamW, 500 in the menu bar's
// nToolBarId, 600 in LoadBitmapW. 601 must stay unused, because a test expects loading it to fail.
const ResourceEntry resources[] = {{RT_DIALOG, 100, &inner}, {RT_MENU, 500, &bar}, {RT_BITMAP, 600, &red_picture}};

HWND owner;

INT_PTR inner_proc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITDIALOG) {
        events.add("inner init " + std::to_string(lp) + (IsWindowEnabled(owner) ? " owner on" : " owner off"));
        return TRUE;
    }
    // The 7 becomes the return value of the DialogBoxParamW call in outer_proc, which records it
    // as "nested 7".
    if (m == WM_COMMAND && LOWORD(wp) == 20) EndDialog(d, 7);
    return FALSE;
}

// Fills the controls when the dialog is created, then writes down what they report. Both the modal
// and the modeless test use it, so whatever is added at WM_INITDIALOG shows up in both.
INT_PTR outer_proc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(d, 14);
        // The texts go in unsorted and each asks for row 0, since the item is zeroed. The list's
        // LVS_SORTASCENDING decides the real rows: Apple 0, fig 1, pear 2, which also shows that
        // case is ignored, as the capital A alone does not decide it.
        for (const WCHAR *t : {L"pear", L"Apple", L"fig"}) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.pszText = const_cast<WCHAR *>(t);
            // The first letter travels with the row, so a notification can prove which text moved
            // where: row 2 reports 'p' for pear.
            item.lParam = t[0];
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        for (const WCHAR *t : {L"First", L"Second"}) {
            TCITEMW tab{};
            tab.mask = TCIF_TEXT;
            tab.pszText = const_cast<WCHAR *>(t);
            // The present count serves as the index, which appends: First goes to 0, Second to 1.
            SendDlgItemMessageW(d, 15, TCM_INSERTITEMW, SendDlgItemMessageW(d, 15, TCM_GETITEMCOUNT, 0, 0),
                                reinterpret_cast<LPARAM>(&tab));
        }
        SendDlgItemMessageW(d, 16, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a"));
        SendDlgItemMessageW(d, 16, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"b"));
        SHMENUBARINFO mb{};
        mb.hwndParent = d;
        // With this flag nToolBarId names a menu resource, here the RT_MENU entry 500.
        mb.dwFlags = SHCMBF_HMENU;
        mb.nToolBarId = 500;
        EXPECT_TRUE(SHCreateMenuBar(&mb));
        // The menu has to be fetched from the bar, as SHCreateMenuBar hands back only the bar's
        // window. Greying 301 is what makes the script's "menu 301" leave no command.
        EnableMenuItem(reinterpret_cast<HMENU>(SendMessageW(mb.hwndMB, SHCMBM_GETMENU, 0, 0)), 301, MF_GRAYED);
        events.add("init " + std::to_string(lp));
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // The high word is the notification code: 0 for a button click or a menu entry, 1
        // (CBN_SELCHANGE) for the combo box, hence "command 16 1".
        events.add("command " + std::to_string(id) + " " + std::to_string(HIWORD(wp)));
        // The call returns only when the inner dialog has ended, and the text is built before it
        // is added. So "command 17 0" comes first, then the inner dialog's own line, then "nested
        // 7".
        if (id == 17) events.add("nested " + std::to_string(DialogBoxParamW(nullptr, MAKEINTRESOURCE(100), d, inner_proc, 5)));
        if (id == 18) EndDialog(d, 42);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto *h = reinterpret_cast<NMHDR *>(lp);
        if (h->code == LVN_ITEMCHANGED) {
            auto *n = reinterpret_cast<NMLISTVIEW *>(lp);
            // Moving the selection reports twice, first for the row that loses it and then for the
            // row that gains it: going from 2 to 0 gives "row 2 off p" and "row 0 on A".
            events.add("row " + std::to_string(n->iItem) + (n->uNewState & LVIS_SELECTED ? " on " : " off ") +
                       static_cast<char>(n->lParam));
        }
        // The notification header carries no tab index, so the control is asked for its current
        // one, which has already changed by now.
        if (h->code == TCN_SELCHANGE)
            events.add("tab " + std::to_string(SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return TRUE;
    }
    default: return FALSE;
    }
}

class HandheldDialogs : public ::testing::Test {
protected:
    // Windows, script and resources are shared by the whole process. Each test therefore starts
    // from a shut-down device, no windows and an empty script, with the resources registered anew.
    void SetUp() override {
        handheld_shutdown();
        reset_windows();
        handheld_script_clear();
        register_resources(resources, std::size(resources));
        events.lines.clear();
        owner = nullptr;
    }
    void TearDown() override {
        reset_windows();
        handheld_script_clear();
    }
};

TEST_F(HandheldDialogs, ModalDialogTakesScriptedInputThroughItsControls) {
    // Each line is a time in milliseconds, an event and its numbers. Time 0 is due at once and 5 a
    // little later. "tap 20" names a button of the nested dialog, so it has to follow "tap 17",
    // whose command opens that dialog and runs its loop.
    ASSERT_EQ(handheld_script("0 tap 11\n"
                              "0 tap 13\n"
                              "0 tap 19\n"  // disabled: nothing
                              "0 select 14 2\n"
                              "0 select 14 0\n"
                              "0 tab 15 1\n"
                              "0 select 16 1\n"
                              "0 menu 301\n"  // grey: refused
                              "0 menu 300\n"
                              "0 menu 302\n"
                              "0 tap 17\n"
                              "0 tap 20\n"
                              "5 tap 18\n"),
              1);
    HWND seen_dialog = nullptr;
    static HWND *seen = &seen_dialog;
    *seen = nullptr;
    // Blocks until "tap 18" makes outer_proc call EndDialog with 42. The 3 arrives as lParam of
    // WM_INITDIALOG and is recorded as "init 3".
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &outer, nullptr, outer_proc, 3);
    EXPECT_EQ(result, 42);
    // The refused steps, tap 19 and menu 301, have no entry here. The radio button 13 reports a
    // plain click, like the check box.
    std::vector<std::string> want = {
        "init 3",      "command 11 0", "command 13 0", "row 2 on p",     "row 2 off p", "row 0 on A",
        "tab 1",       "command 16 1", "command 300 0", "command 302 0", "command 17 0", "inner init 5 owner off",
        "nested 7",    "command 18 0",
    };
    // The list sorted its rows: Apple, fig, pear.
    EXPECT_EQ(events.lines, want);
}

// Controls keep their state as a user leaves it; positions are dialog units.
TEST_F(HandheldDialogs, ControlsKeepTheirStateAndLieWhereTheTemplateSays) {
    // A modeless dialog returns at once and runs no loop, so the steps below reach the controls by
    // direct sends. WM_INITDIALOG has already filled the list by the time the call returns.
    HWND d = CreateDialogIndirectParamW(nullptr, &outer, nullptr, outer_proc, 0);
    ASSERT_NE(d, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(GetDlgItem(d, 17), &r));
    EXPECT_EQ(r.left, 105);  // 70 x 1.5
    // The factors are a quarter of a 6 pixel wide and an eighth of a 13 pixel high average
    // character. 108 x 1.625 is 175.5, and the half is dropped.
    EXPECT_EQ(r.top, 175);   // 108 x 1.625
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(SendDlgItemMessageW(d, 14, LVM_GETITEMCOUNT, 0, 0), 3);
    // Sets 12 directly and clears the rest of 12 to 13. The click on 13 must then clear 12 by
    // itself, through the automatic radio group.
    CheckRadioButton(d, 12, 13, 12);
    SendDlgItemMessageW(d, 13, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(d, 12), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 13), BST_CHECKED);
    LVITEMW item{};
    // stateMask names the bits to change and state their new values; without the mask nothing
    // would be selected. The row is passed as wParam, here 1.
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendDlgItemMessageW(d, 14, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    // A start of -1 searches from the first row, including row 0.
    EXPECT_EQ(SendDlgItemMessageW(d, 14, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    WCHAR text[8];
    // The same item is reused to read row 1, "fig" after sorting. The limit of 3 counts the
    // terminator, so two letters fit.
    item.mask = LVIF_TEXT;
    item.iItem = 1;
    item.pszText = text;
    item.cchTextMax = 3;  // cut to fit
    SendDlgItemMessageW(d, 14, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(text), L"fi");
    SetDlgItemTextW(d, 10, L"Changed");
    // "Changed" has 7 letters and fills the buffer of 8 exactly with its terminator.
    GetDlgItemTextW(d, 10, text, 8);
    EXPECT_EQ(std::wstring(text), L"Changed");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 19)));
    DestroyWindow(d);
    EXPECT_FALSE(IsWindow(d));
}

// A picture in a memory context reaches the screen through StretchBlt while a window paints.
LRESULT picture_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HDC memory = CreateCompatibleDC(dc);
    // BITMAPINFO has room for a single colour entry, but BI_BITFIELDS needs three masks straight
    // after the header, so this struct supplies them. The height of -2 means the rows run from top
    // to bottom, which makes p[0] the top left pixel.
    struct {
        BITMAPINFOHEADER h;
        uint32_t masks[3];
    } info = {{40, 2, -2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    void *bits = nullptr;
    HBITMAP b = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(b, nullptr);
    auto *p = static_cast<uint16_t *>(bits);
    // Two pixels of 2 bytes fill a 4 byte row without padding, so p[2] begins the second row. The
    // picture is red and green above blue and white.
    p[0] = 0xF800, p[1] = 0x07E0, p[2] = 0x001F, p[3] = 0xFFFF;
    HGDIOBJ old = SelectObject(memory, b);
    // Doubles both directions: each source pixel becomes a 2 x 2 block, starting at 10, 10 in the
    // window.
    StretchBlt(dc, 10, 10, 4, 4, memory, 0, 0, 2, 2, SRCCOPY);
    // The bitmap has to leave the context before it is deleted; GDI does not delete one that is
    // still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(b);
    EndPaint(w, &ps);
    return 0;
}

TEST_F(HandheldDialogs, PaintingPutsPicturesOnTheScreen) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = picture_proc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"PICTURE";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, L"PICTURE", L"", WS_VISIBLE, 20, 30, 50, 50, nullptr, nullptr, nullptr, nullptr);
    const HandheldScreen &s = handheld_screen;
    // Marks the pixel just left of the window's top left corner at 20, 30, so that painting past
    // the edge would show.
    s.pixels[30 * s.pitch + 19] = 0x1234;
    // Paints at once, without a message loop.
    UpdateWindow(w);
    // The row is multiplied by the pitch, not the width, as a row may be longer in memory than on
    // the screen.
    auto at = [&](int x, int y) { return s.pixels[static_cast<size_t>(y) * s.pitch + x]; };
    // Window 20, 30 plus offset 10, 10 puts the picture at 30 to 33 across and 40 to 43 down. Red
    // covers 30 and 31, green 32 and 33, and the lower two colours start at row 42; 34, 44 is the
    // first pixel beyond the corner.
    EXPECT_EQ(at(30, 40), 0xF800);
    EXPECT_EQ(at(33, 40), 0x07E0);
    EXPECT_EQ(at(31, 43), 0x001F);
    EXPECT_EQ(at(33, 43), 0xFFFF);
    EXPECT_EQ(at(34, 44), 0x0000);  // the background
    EXPECT_EQ(at(19, 30), 0x1234);  // outside the window: untouched
    HBITMAP red_bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCE(600));
    ASSERT_NE(red_bitmap, nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCE(601)), nullptr);
    DeleteObject(red_bitmap);
}

TEST_F(HandheldDialogs, ScriptLinesThatCannotBeReadNameTheirLine) {
    struct Row {
        const char *script;
        const char *error;
    } rows[] = {
        {"0 tap\n", "line 1 \"0 tap\": tap needs a number"},
        {"# fine\n0 key 13\n0 select 5\n", "line 3 \"0 select 5\": select needs two numbers"},
        {"0 menu x\n", "line 1 \"0 menu x\": menu needs a number"},
        {"0 tab 1 2 3\n", "line 1 \"0 tab 1 2 3\": has more than tab takes: \"3\""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.script);
        std::string error;
        EXPECT_EQ(handheld_script(r.script, &error), 0);
        EXPECT_EQ(error, r.error);
    }
    EXPECT_EQ(handheld_script("0 pause 10\n0 key 0x41\n"), 1);
}

TEST_F(HandheldDialogs, KeysAreHeldAsTheScriptSays) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"KEYS";
    RegisterClassW(&wc);
    CreateWindowExW(0, L"KEYS", L"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    // Script times are the clock's: these lie 1 and 100 ms from now.
    int now = static_cast<int>(handheld_clock_peek() / 1000);
    // The key goes down 1 ms and up 100 ms from now, so the clock can be stopped between the two.
    std::string script = std::to_string(now + 1) + " keydown 0xC1\n" + std::to_string(now + 100) + " keyup 0xC1\n";
    ASSERT_EQ(handheld_script(script.c_str()), 1);
    // The clock counts microseconds: 2000 is 2 ms, past the keydown and well before the keyup.
    handheld_clock_advance(2000);
    MSG m;
    // Taking the messages out lets the due script events happen; they need no dispatching for the
    // key state to change.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    // The top bit says the key is held, the lowest that it was pressed since the last query.
    // Asking clears the lowest bit, so the same call gives 0x8000 next. The cast is needed because
    // the result is a signed 16 bit value.
    EXPECT_EQ(GetAsyncKeyState(0xC1), static_cast<int16_t>(0x8001));
    EXPECT_EQ(GetAsyncKeyState(0xC1), static_cast<int16_t>(0x8000));
    EXPECT_EQ(GetAsyncKeyState(0xC2), 0);
    // 200 ms more passes the keyup.
    handheld_clock_advance(200000);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    EXPECT_EQ(GetAsyncKeyState(0xC1), 0);
}

// "name.exe" starts the host program "name" beside it, with the command line as its one
// argument; a program of neither name fails.
TEST_F(HandheldDialogs, ProgramsStartByTheirDeviceName) {
    // The process number keeps runs that happen at the same time out of each other's folder.
    std::string folder = "/tmp/handheld-process-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    std::string program = folder + "/echoer", out = folder + "/out.txt";
    {
        // The block closes the stream, so the script is complete on disk before it is run.
        std::ofstream f(program);
        f << "#!/bin/sh\nprintf '%s|%s|%s' \"$1\" \"$HANDHELD_SCRIPT\" \"$HANDHELD_PARENT\" > " << out << "\n";
    }
    ::chmod(program.c_str(), 0755);
    handheld_start();  // headless: the new program is told who started it
    ::setenv("HANDHELD_SCRIPT", "/nowhere", 1);
    // Turns the host path into a device one, with backslashes and ".exe", though the file on disk
    // is plain "echoer".
    std::wstring device = widen((folder + "/echoer.exe").c_str());
    for (wchar_t &c : device)
        if (c == L'/') c = L'\\';
    // A writable array, as CreateProcessW takes its command line through a non-const pointer.
    WCHAR line[] = L"kof98";
    EXPECT_TRUE(CreateProcessW(device.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    ::unsetenv("HANDHELD_SCRIPT");
    std::string got;
    // The program runs on its own, so its output is awaited: up to 500 tries of 10 ms, about 5
    // seconds, ending at the first text read.
    for (int i = 0; i < 500 && got.empty(); i++) {
        ::usleep(10000);
        std::ifstream in(out);
        std::getline(in, got);
    }
    // The middle field is empty although HANDHELD_SCRIPT was set during the start: the parent's
    // script is not passed on, while its process number is.
    EXPECT_EQ(got, "kof98||" + std::to_string(::getpid()));
    std::wstring missing = widen((folder + "/nothing.exe").c_str());
    EXPECT_FALSE(CreateProcessW(missing.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    // The files go first, because rmdir removes only an empty folder.
    std::remove(out.c_str());
    std::remove(program.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace
