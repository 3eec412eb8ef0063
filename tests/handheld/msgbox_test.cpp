// Message boxes as the device shows them: inside the screen, answered by keys and stylus,
// taking all input while they are up.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/paint.h"
#include "handheld/window.h"

namespace {

// What the window behind the boxes was given.
std::vector<UINT> behind_seen;
// Runs while a box is up: a message posted to the window behind before the box reaches
// it from the box's own loop.
std::function<void()> while_up;

LRESULT behind_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER && while_up) while_up();
    // Keeps key and stylus messages only; the range spans move, down and up. Painting and other
    // traffic is left out, so the tests can compare the list exactly.
    if (message == WM_KEYDOWN || message == WM_KEYUP || (message >= WM_MOUSEMOVE && message <= WM_LBUTTONUP))
        behind_seen.push_back(message);
    return DefWindowProcW(window, message, wparam, lparam);
}

// Texts of the programs' own boxes.
const WCHAR read_this[] = L"You are running a 'Work In Progress' release, please, read the documentation included in "
                          L"the 'Doc' folder to get more information about limitations and status.";
const WCHAR default_saved[] =
    L"Default configuration saved. Games will use this configuration by default if even not configured.";
const WCHAR overwritten[] = L"The configuration for this game will be overwritten. Do you want to continue?";
// Ends in a carriage return on purpose; the layout test measures it with and without that
// character.
const WCHAR game_missing[] = L"Use 'torvel.exe [game]' to start a game.\r";

// Puts a window over the whole screen and shows boxes above it, so any input that slips past a box
// lands in behind_seen.
class HandheldMessageBoxes : public ::testing::Test {
protected:
    HWND behind = nullptr;
    // Restarts the device with the given screen size. It shuts down first, so a test can call it
    // again for each row; the size has to be in the environment before handheld_start and is taken
    // out afterwards.
    void start(const char *screen) {
        handheld_shutdown();
        ::setenv("HANDHELD_SCREEN", screen, 1);
        handheld_start();
        ::unsetenv("HANDHELD_SCREEN");
        reset_windows();
        handheld_script_clear();
        behind_seen.clear();
        while_up = nullptr;
        WNDCLASSW wc{};
        wc.lpfnWndProc = behind_proc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = L"BEHIND";
        ASSERT_NE(RegisterClassW(&wc), 0);
        // Covers the screen completely, so every point outside a box belongs to this window.
        behind = CreateWindowExW(0, L"BEHIND", L"behind", WS_VISIBLE, 0, 0, handheld_screen.width,
                                 handheld_screen.height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(behind, nullptr);
    }
    void SetUp() override {
        // The process number gives each test run its own value, apart from others running at the
        // same time.
        std::string ns = "msgbox-test-" + std::to_string(::getpid());
        ::setenv("HANDHELD_WINDOWS", ns.c_str(), 1);
        start("240x320");
    }
    void TearDown() override {
        reset_windows();
        handheld_script_clear();
        handheld_shutdown();
    }
    // Shows a box that waits for the script's input; `up` runs while it is up.
    int ask(const WCHAR *text, const WCHAR *caption, UINT type, std::function<void()> up) {
        while_up = std::move(up);
        // Posted before the box is opened, because MessageBoxW does not return until it is
        // answered.
        PostMessageW(behind, WM_USER, 0, 0);
        // Makes the box wait for input. Without it a headless box answers by itself, as the last
        // test here relies on, and the hook would have no say. It is reset below so that later
        // boxes are not affected.
        window_state.box_waits = true;
        int answer = MessageBoxW(behind, text, caption, type);
        window_state.box_waits = false;
        while_up = nullptr;
        return answer;
    }
    // Delivers what is left of the script to the windows.
    static void run_out() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
};

std::wstring text_of(HWND window) {
    // Makes room for the terminator, which GetWindowTextW writes, then shrinks to the count it
    // returns, so that comparisons see the bare text.
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

TEST_F(HandheldMessageBoxes, LieInsideTheScreenWithTheirTextWrappedAndTheirButtonsShown) {
    std::wstring very_long;
    // Twelve copies are too much even for the 480x640 screen, which the rows marked as cut depend
    // on.
    for (int i = 0; i < 12; i++) very_long += read_this + std::wstring(L" ");
    using Buttons = std::vector<std::pair<int, std::wstring>>;
    const Buttons ok = {{IDOK, L"OK"}}, ok_cancel = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}},
                  yes_no = {{IDYES, L"Yes"}, {IDNO, L"No"}};
    struct Row {
        const char *screen;
        const WCHAR *text, *caption;
        UINT type;
        const Buttons &buttons;
        bool cut;  // more text than the screen holds
    } rows[] = {
        {"240x320", read_this, L"Read this!", MB_ICONWARNING, ok, false},
        {"480x640", read_this, L"Read this!", MB_ICONWARNING, ok, false},
        {"240x320", default_saved, L"Confirmation", MB_ICONINFORMATION, ok, false},
        {"480x640", overwritten, L"Confirmation", MB_ICONWARNING | MB_OKCANCEL, ok_cancel, false},
        {"240x320", game_missing, L"Game missing", MB_ICONERROR, ok, false},
        {"240x320", very_long.c_str(), L"Read this!", MB_YESNO, yes_no, true},
        {"480x640", very_long.c_str(), L"Read this!", MB_OKCANCEL, ok_cancel, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.screen) + " " + narrow(r.caption) + " " + narrow(r.text).substr(0, 20));
        start(r.screen);
        const RECT screen = {0, 0, handheld_screen.width, handheld_screen.height};
        // The checks run inside a callback, where a failed ASSERT leaves only the callback. This
        // flag proves afterwards that it ran and found the box.
        bool looked = false;
        ask(r.text, r.caption, r.type, [&] {
            HWND box = FindWindowW(nullptr, r.caption);
            ASSERT_NE(box, nullptr);
            looked = true;
            RECT b, t;
            GetWindowRect(box, &b);
            EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= screen.right && b.bottom <= screen.bottom);
            // For a centred box the left and right edges add up to the screen's width. An odd
            // remainder may cost one pixel: a box 201 wide on 240 lies from 19 to 220, which adds
            // up to 239.
            EXPECT_LE(std::abs(b.left + b.right - screen.right), 1) << "centred";
            EXPECT_EQ(text_of(box), r.caption);
            // 0xffff is the id a message box gives its text control.
            HWND text = GetDlgItem(box, 0xffff);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text_of(text), r.text);
            GetWindowRect(text, &t);
            EXPECT_TRUE(t.left >= b.left && t.right <= b.right && t.top >= b.top);
            // These bits of the type hold the icon; the rows with plain MB_YESNO or MB_OKCANCEL
            // have none. The room scales with the screen: 22 pixels at a width of 240, 44 at 480.
            if (r.type & 0xf0) {
                EXPECT_GE(t.left - b.left, 22 * handheld_screen.width / 240) << "room for the icon";
            }
            // Wrapped to the box's width: as many lines as that takes, unless the screen holds fewer.
            const int needed = draw_wrapped_text(nullptr, {0, 0, t.right - t.left, 0}, r.text, TEXT_LEFT, 0);
            // Text that is too long must have been shortened; all other text gets precisely the
            // height its wrapped lines need.
            if (r.cut) {
                EXPECT_LT(t.bottom - t.top, needed);
            } else {
                EXPECT_EQ(t.bottom - t.top, needed);
            }
            EXPECT_EQ((t.bottom - t.top) % text_height(), 0) << "whole lines";
            // Compares addresses, not letters, which works because the row holds the array itself.
            if (r.text == game_missing) {
                std::wstring bare(r.text);
                bare.pop_back();
                EXPECT_EQ(needed, draw_wrapped_text(nullptr, {0, 0, t.right - t.left, 0}, bare, TEXT_LEFT, 0))
                    << "a carriage return at the end adds no line";
            }
            EXPECT_EQ(window_at(0, 0), nullptr) << "the window behind takes no stylus while the box is up";
            for (const auto &[id, label] : r.buttons) {
                SCOPED_TRACE(narrow(label.c_str()));
                RECT k;
                ASSERT_TRUE(GetWindowRect(GetDlgItem(box, id), &k));
                // Looks up the window at the button's middle, as a tap would. This shows that the
                // button is really on top there, not merely that it exists.
                EXPECT_EQ(text_of(window_at((k.left + k.right) / 2, (k.top + k.bottom) / 2)), label);
                EXPECT_TRUE(k.top >= t.bottom && k.bottom <= b.bottom && k.left >= b.left && k.right <= b.right);
            }
            // Return ends the box once everything has been looked at; it is the default answer for
            // all the button sets used here.
            handheld_script("0 key 13\n");
        });
        EXPECT_TRUE(looked);
    }
}

TEST_F(HandheldMessageBoxes, AnswerReturnEscapeAndATapOnAButton) {
    struct Row {
        // Return picks the first button and Escape the refusing one: Cancel, or No for MB_YESNO.
        // With OK alone, Escape gives IDOK as well. The taps use the buttons' ids: 1 is OK, 2 is
        // Cancel, 7 is No.
        UINT type;
        const char *script;  // "tap" names a button by its id
        int answer;
    } rows[] = {
        {MB_OK, "0 key 13\n", IDOK},          {MB_OK, "0 key 27\n", IDOK},
        {MB_OK, "0 tap 1\n", IDOK},           {MB_OKCANCEL, "0 key 13\n", IDOK},
        {MB_OKCANCEL, "0 key 27\n", IDCANCEL}, {MB_OKCANCEL, "0 tap 2\n", IDCANCEL},
        {MB_OKCANCEL, "0 tap 1\n", IDOK},      {MB_YESNO, "0 key 13\n", IDYES},
        {MB_YESNO, "0 key 27\n", IDNO},        {MB_YESNO, "0 tap 7\n", IDNO},
        // Keys that are no answer leave the box up.
        {MB_OKCANCEL, "0 key 0x41\n0 key 0x26\n0 key 27\n", IDCANCEL},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.script);
        start("240x320");
        EXPECT_EQ(ask(overwritten, L"Confirmation", r.type, [&] { handheld_script(r.script); }), r.answer);
        // Input still queued behind the box would only arrive now, so the list is checked after
        // this.
        run_out();
        EXPECT_TRUE(behind_seen.empty());
    }
}

// Nothing made while a box is up reaches the window behind it, then or after the box;
// what is made after the box does.
TEST_F(HandheldMessageBoxes, InputMadeWhileABoxIsUpNeverReachesTheWindowBehind) {
    struct Row {
        const char *what;
        const char *before;  // delivered before the box: "lift" queues a stylus lift for the window behind
        const char *during;  // "OK" stands for the middle of the box's OK
        // Expected over the entire run, before, during and after the box. A stroke belongs to the
        // window it began on: one begun under the box never reaches the window behind, even if
        // lifted after the answer.
        std::vector<UINT> seen;
    } rows[] = {
        {"a tap on the window behind, then one after the box", "",
         "0 down 20 6\n0 up 20 6\n0 key 13\n0 down 40 10\n0 up 40 10\n", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"a stroke from OK lifted elsewhere; Return with the stylus down, lifted after the box", "",
         "0 down OK\n0 move 20 6\n0 up 20 6\n0 down 30 8\n0 keydown 13\n0 keyup 13\n0 move 31 8\n0 up 31 8\n", {}},
        {"a stroke begun before the box, lifted after it", "0 down 50 12\n",
         "0 keydown 13\n0 keyup 13\n0 move 51 12\n0 up 51 12\n", {WM_LBUTTONDOWN}},
        {"a lift queued for the window behind when the box came up", "lift", "0 key 27\n", {}},
    };
    for (const char *screen : {"240x320", "480x640"})
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(screen) + ": " + r.what);
            start(screen);
            // The lift is posted straight to the window, so it is already in the queue when the
            // box opens.
            if (std::string(r.before) == "lift") PostMessageW(behind, WM_LBUTTONUP, 0, 0);
            else handheld_script(r.before);
            MSG m;
            // Looks at each message without taking it and stops at a lift, which leaves that lift
            // pending for the box to deal with. Everything before it is delivered, so the third
            // row's stylus down is seen before the box.
            while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_LBUTTONUP) {
                PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
                DispatchMessageW(&m);
            }
            const int answer = ask(default_saved, L"Confirmation", MB_ICONINFORMATION, [&] {
                RECT ok;
                GetWindowRect(GetDlgItem(FindWindowW(nullptr, L"Confirmation"), IDOK), &ok);
                // A copy, because the first "OK" is replaced by the button's middle, known only
                // once the box is laid out. A button from 100 to 140 across and 200 to 220 down
                // turns "down OK" into "down 120 210".
                std::string during = r.during;
                if (size_t at = during.find("OK"); at != std::string::npos)
                    during.replace(at, 2, std::to_string((ok.left + ok.right) / 2) + " " +
                                              std::to_string((ok.top + ok.bottom) / 2));
                handheld_script(during.c_str());
            });
            EXPECT_EQ(answer, IDOK);
            // Delivers what the script made after the answer; the first row expects its second tap
            // to arrive here.
            run_out();
            EXPECT_EQ(behind_seen, r.seen);
        }
}

TEST_F(HandheldMessageBoxes, HeadlessABoxAnswersAtOnceAndTheScreenshotDueThenShowsIt) {
    const std::string path = "/tmp/msgbox-test-" + std::to_string(::getpid()) + ".png";
    // The window behind covers the top of the screen; below it lies what was drawn there before.
    std::fill_n(handheld_screen.pixels, handheld_screen.pitch * handheld_screen.height, uint16_t{0x1234});
    // Shrinks the window to the top 100 rows, so the marked pixels below stay visible beside it.
    MoveWindow(behind, 0, 0, 240, 100, TRUE);
    UpdateWindow(behind);
    // Queued before the box and due at once, so it is taken while the box is shown, although the
    // box does not wait.
    ASSERT_EQ(handheld_script(("0 screenshot " + path + "\n").c_str()), 1);
    EXPECT_EQ(MessageBoxW(behind, L"Configuration saved", L"Confirmation", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(window_state.box_caption, "Confirmation");
    // The box is gone from the screen once it has answered.
    UpdateWindow(behind);
    // Row 160 lies below the window behind, where the box stood: the old value is back. Row 90
    // belongs to the window and is black again.
    EXPECT_EQ(handheld_screen.pixels[160 * handheld_screen.pitch + 120], 0x1234);
    EXPECT_EQ(handheld_screen.pixels[90 * handheld_screen.pitch + 120], 0);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    ASSERT_GT(f.size(), 8u);
    std::vector<uint8_t> idat;
    auto be32 = [&](size_t at) { return uint32_t(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3]; };
    // Walks the PNG's chunks from behind the 8 byte signature. Each has a 4 byte big-endian
    // length, a 4 byte type, the data and a 4 byte checksum, hence 12 plus the length. The image
    // data may be split over several IDAT chunks, so they are joined before unpacking.
    for (size_t at = 8; at + 12 <= f.size(); at += 12 + be32(at))
        if (std::string(f.begin() + at + 4, f.begin() + at + 8) == "IDAT")
            idat.insert(idat.end(), f.begin() + at + 8, f.begin() + at + 8 + be32(at));
    // Each of the 320 rows has one filter byte and 240 pixels of 3 bytes: 320 x 721 = 230720
    // bytes.
    uLongf size = 320 * (1 + 240 * 3);
    std::vector<uint8_t> raw(size);
    ASSERT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
    // Skips the row's filter byte. The bytes are taken as they stand, which gives true colours
    // only for unfiltered rows.
    auto pixel = [&](int x, int y) { return &raw[y * (1 + 240 * 3) + 1 + x * 3]; };
    // White in the middle, a blue title bar above, the black window at the top.
    EXPECT_EQ(pixel(120, 160)[0], 255);
    int title_rows = 0;
    // Goes down the middle column of the upper half and adds 1 for each row that has much blue and
    // little red.
    for (int y = 0; y < 160; y++) title_rows += pixel(120, y)[2] > 128 && pixel(120, y)[0] < 64;
    EXPECT_GT(title_rows, 8);
    // The three channels joined by OR are 0 only if each of them is 0.
    EXPECT_EQ(pixel(120, 4)[0] | pixel(120, 4)[1] | pixel(120, 4)[2], 0);
}

}  // namespace
