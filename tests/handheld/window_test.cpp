// Windows, the message queue and the registry of windows shared between processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "handheld/clock.h"
#include "handheld/device.h"
#include "handheld/resource.h"
#include "handheld/window.h"

// Exercises the window layer through its Win32-style calls. Each test starts with the windows, the
// script and the shared `seen` list cleared and with a class "CLASS" registered, whose procedure
// appends what it receives to `seen`. Tests then make windows, bring messages in by posting, by
// script or by signal, and take them out with PeekMessageW or GetMessageW; a message taken out
// reaches the procedure through DispatchMessageW. What crosses processes or ends one runs in a
// forked child, which reports back through its exit status.
static std::vector<MSG> seen;
static LRESULT record_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    seen.push_back(m);
    // An unusual value that the queue test looks for as the result of DispatchMessageW. WM_CREATE
    // gets it too, and the window is still made.
    return 7;
}

class HandheldWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A namespace of this test only: parallel test programs make windows too.
        std::string ns = "window-test-" + std::to_string(::getpid());
        ::setenv("HANDHELD_WINDOWS", ns.c_str(), 1);
        // Windows, script and `seen` are global to the process, so what an earlier test left must
        // go before this one makes its first window.
        reset_windows();
        handheld_script_clear();
        seen.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = record_proc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = L"CLASS";
        // RegisterClassW returns 0 on failure; a fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override { reset_windows(); }
    // The class procedure gets WM_CREATE before this returns, so a test that counts messages
    // clears `seen` after making its windows.
    HWND make(const WCHAR *title) {
        return CreateWindowExW(0, L"CLASS", title, WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(HandheldWindows, FindsWindowsByClassAndTitle) {
    HWND a = make(L"one");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(seen.at(0).message, WM_CREATE);
    // Only the class differs from the window above: a name that was never registered gives no
    // window.
    EXPECT_EQ(CreateWindowExW(0, L"OTHER", L"one", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(FindWindowW(L"CLASS", L"one"), a);
    // A null title matches whatever the title is.
    EXPECT_EQ(FindWindowW(L"CLASS", nullptr), a);
    EXPECT_EQ(FindWindowW(L"CLASS", L"two"), nullptr);
    EXPECT_EQ(FindWindowW(L"OTHER", L"one"), nullptr);
    // The lowest bit of the handle is a flag that Windows CE programs add to the call, not part of
    // the handle: a | 1 must bring `a` itself to the front.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(a) | 1)));
    EXPECT_EQ(window_state.foreground, a);
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_EQ(FindWindowW(L"CLASS", L"one"), nullptr);
}

// Runs `child` in a forked process; its exit status.
template <class F>
static int in_child(F child) {
    pid_t pid = ::fork();
    // _exit leaves without running the exit handlers or flushing the stdio buffers that the child
    // copied from the test program.
    if (pid == 0) _exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HandheldWindows, AnotherProcessFindsTheWindowAndBringsItToTheFront) {
    HWND a = make(L"one");
    ASSERT_NE(a, nullptr);
    // The child forgets the parent's windows, as a separate program would not know them.
    int status = in_child([] {
        // This reset must leave the parent's entry in the shared registry alone, or the search
        // below would find nothing.
        reset_windows();
        HWND found = FindWindowW(L"CLASS", L"one");
        // The status tells the failures apart: 1 is a wrong search result, 2 a refused request for
        // the foreground.
        if (!found || FindWindowW(L"CLASS", L"two")) return 1;
        return SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)) ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    MSG m;
    // The peek is made for its side effect, so its result is not checked: a request from another
    // process is carried out when the owner of the window looks at its queue.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // takes the request
    EXPECT_EQ(window_state.foreground_requests, 1);
    EXPECT_EQ(window_state.foreground, a);

    // Once the window is gone, or in another namespace, nobody finds it.
    ::setenv("HANDHELD_WINDOWS", "elsewhere", 1);
    // The child inherits the environment, so it searches in the namespace set just before the
    // fork. Status 0 means not found.
    EXPECT_EQ(in_child([] { reset_windows(); return FindWindowW(L"CLASS", L"one") ? 1 : 0; }), 0);
    // The first namespace comes back before the last search, so that search fails because the
    // window is gone and not because of the name.
    std::string ns = "window-test-" + std::to_string(::getpid());
    ::setenv("HANDHELD_WINDOWS", ns.c_str(), 1);
    DestroyWindow(a);
    EXPECT_EQ(in_child([] { reset_windows(); return FindWindowW(L"CLASS", L"one") ? 1 : 0; }), 0);
}

TEST_F(HandheldWindows, QueueKeepsOrderAndFilters) {
    HWND a = make(L"one");
    HWND b = make(L"two");
    // Drops the two WM_CREATE records.
    seen.clear();
    PostMessageW(a, WM_USER, 1, 0);
    PostMessageW(b, WM_USER + 1, 2, 0);
    PostQuitMessage(3);
    MSG m;
    // The window filter passes over the older message for `a`, and PM_NOREMOVE leaves the one for
    // `b` in its place.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // The message range picks out the quit although both posted messages are still waiting. It
    // belongs to no window and carries the exit code in wParam.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(DispatchMessageW(&m), 7);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // The message for `b` was removed but not dispatched, so the procedure saw just the one for
    // `a`.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_USER);
    EXPECT_EQ(seen[0].wParam, 1u);
}

TEST_F(HandheldWindows, ScriptedEventsArriveWhenTheirTimeHasCome) {
    HWND a = make(L"one");
    // Each line is a time in ms, an event and its arguments. Key codes may be hexadecimal or
    // decimal: 0x26 and 38 are both VK_UP.
    ASSERT_EQ(handheld_script("# a stroke, then a key\n"
                              "0 down 10 20\n"
                              "0 move 40 21\n"
                              "0 up 40 21\n"
                              "50 keydown 0x26\n"
                              "60 keyup 38\n"),
              1);
    // lParam packs y above x: the point (10, 20) is 20 << 16 | 10 = 1310730. wParam holds
    // MK_LBUTTON while the stylus is down and 0 once it is up.
    struct Row {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    } first[] = {{WM_LBUTTONDOWN, MK_LBUTTON, 20 << 16 | 10},
                 {WM_MOUSEMOVE, MK_LBUTTON, 21 << 16 | 40},
                 {WM_LBUTTONUP, 0, 21 << 16 | 40}};
    MSG m;
    for (const Row &r : first) {
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.hwnd, a);
        EXPECT_EQ(m.message, r.message);
        EXPECT_EQ(m.wParam, r.wparam);
        EXPECT_EQ(m.lParam, r.lparam);
    }
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // the key is due later
    // The clock counts microseconds: 60000 is 60 ms, which makes both the key press at 50 and the
    // release at 60 due.
    handheld_clock_advance(60000);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_UP));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_UP));

    // A bad line adds nothing, not even the good lines before it, and says what is wrong.
    struct Bad {
        const char *script, *error;
    } bad[] = {
        {"x keydown 1", "line 1 \"x keydown 1\": does not start with a time in ms"},
        {"-1 up 1 1", "line 1 \"-1 up 1 1\": does not start with a time in ms"},
        {"5", "line 1 \"5\": has no event after its time"},
        {"0 keydown 1\n# note\n\n0 keydown", "line 4 \"0 keydown\": keydown needs a key code of 0 to 0xffff"},
        {"0 keyup 0x10000\r\n", "line 1 \"0 keyup 0x10000\": keyup needs a key code of 0 to 0xffff"},
        {"0 press 1", "line 1 \"0 press 1\": unknown event \"press\" "
                      "(known: keydown, keyup, down, move, up, screenshot, close, tap, select, tab, menu, key, pause)"},
        {"0 down 1", "line 1 \"0 down 1\": down needs x and y"},
        {"0 screenshot", "line 1 \"0 screenshot\": screenshot needs a file name"},
        {"0 keydown 1 2", "line 1 \"0 keydown 1 2\": has more than keydown takes: \"2\""},
        {"0 close now", "line 1 \"0 close now\": has more than close takes: \"now\""},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.script);
        std::string error;
        EXPECT_EQ(handheld_script(b.script, &error), 0);
        EXPECT_EQ(error, b.error);
    }
    // The fourth script begins with a valid key press that would be due by now; the empty queue
    // shows it was not kept.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

// On a 480 x 640 screen a program that does not declare itself high-resolution aware gets
// its stylus points at the scale of a 240 x 320 screen; one that declares it, the screen's.
TEST_F(HandheldWindows, StylusPointsFollowTheProgramsHighResolutionDeclaration) {
    // The screen size is taken from the environment when the device starts, so the device is
    // stopped first and started with the variable set.
    handheld_shutdown();
    ::setenv("HANDHELD_SCREEN", "480x640", 1);
    handheld_start();
    ::unsetenv("HANDHELD_SCREEN");
    HWND a = CreateWindowExW(0, L"CLASS", L"one", WS_VISIBLE, 40, 60, 440, 580, nullptr, nullptr, nullptr, nullptr);
    static const uint16_t aware = 1, not_aware = 0;
    // Static entries last as long as the process, so a registration may go on pointing to them.
    static const ResourceEntry declared_aware[] = {{L"CEUX", 0, &aware, L"HI_RES_AWARE"}};
    static const ResourceEntry declared_not[] = {{L"CEUX", 0, &not_aware, L"HI_RES_AWARE"}};
    // The window stands at (40, 60), so the tap is at (301 - 40, 401 - 60) = (261, 341) in it. An
    // undeclared program gets half of that, rounded down: (130, 170).
    struct Row {
        const char *declaration;
        const ResourceEntry *declare;  // registered before the tap (the latest counts)
        int x, y;                      // the window's point for a tap at (301, 401)
    } rows[] = {{"none", nullptr, 130, 170},
                {"aware", declared_aware, 261, 341},
                {"HI_RES_AWARE 0", declared_not, 130, 170}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.declaration);
        // Nothing here withdraws a declaration, so the row without one must come first.
        if (r.declare) register_resources(r.declare, 1);
        seen.clear();
        ASSERT_EQ(handheld_script("0 down 301 401\n0 up 301 401\n"), 1);
        MSG m;
        for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
            ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(m.hwnd, a);
            EXPECT_EQ(m.message, message);
            EXPECT_EQ(m.lParam, r.y << 16 | r.x);
        }
    }
    // Stops the large screen, so that later tests do not run on it.
    reset_windows();
    handheld_shutdown();
}

// Runs `child` in a forked process with stderr in `err`; its exit status, or 1000 + the
// signal that ended it.
template <class F>
static int in_child_status(F child, std::string *err = nullptr) {
    // The name is made before the fork, so it holds the parent's process id and both processes use
    // the same file.
    std::string log = "/tmp/window-test-" + std::to_string(::getpid()) + ".err";
    std::fflush(stdout);  // the child must not print it again
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(log.c_str(), "w", stderr);
        _exit(child());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (err) {
        std::ifstream in(log);
        *err = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::remove(log.c_str());
    // Adding 1000 keeps signals clear of exit statuses: SIGTERM, 15, gives 1015.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

TEST_F(HandheldWindows, CloseGoesToTheProgramsFirstWindowWhenItsTimeHasCome) {
    HWND first = make(L"one");
    HWND second = make(L"two");
    SetForegroundWindow(second);  // keys would go here; the shell's close does not
    // Script times are on the clock's scale but in ms. With the clock at 5700 microseconds the
    // close is set for 5 + 10 = 15 ms: not yet due, but due after the 10 ms advance below.
    const std::string at = std::to_string(handheld_clock_peek() / 1000 + 10);
    ASSERT_EQ(handheld_script((at + " close\n").c_str()), 1);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    handheld_clock_advance(10000);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, first);
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    // Before the program has a window, the close waits for one.
    reset_windows();
    // Time 0 is already due, so only the lack of a window can hold this close back.
    ASSERT_EQ(handheld_script("0 close\n"), 1);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // The class is registered again after the reset, because a window needs a registered class.
    WNDCLASSW wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = L"CLASS";
    RegisterClassW(&wc);
    HWND late = make(L"late");
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, late);
    EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(HandheldWindows, SigintAndSigtermAskToCloseAndASecondOneEndsTheProcess) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The second signal is meant to kill the process, so every round needs a child of its own.
        int status = in_child_status([signal] {
            handheld_catch_close_signals();
            HWND w = CreateWindowExW(0, L"CLASS", L"one", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            ::raise(signal);
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) || m.hwnd != w || m.message != WM_CLOSE) return 1;
            // One signal gives exactly one WM_CLOSE.
            if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return 2;
            ::raise(signal);  // the program did not end: a second signal does
            return 3;
        });
        // The child must die of the signal itself; leaving with an ordinary exit status would not
        // match.
        EXPECT_EQ(status, 1000 + signal);
    }
}

TEST_F(HandheldWindows, WaitingForAMessageThatCannotComeEndsTheProcess) {
    std::string err;
    int status = in_child_status(
        [this] {
            HWND w = make(L"one");
            // A wait skips ahead to the next scripted event instead of spinning.
            const std::string later = std::to_string(handheld_clock_peek() / 1000 + 60000);
            handheld_script(("0 keydown 38\n" + later + " keyup 38\n").c_str());
            MSG m;
            if (!GetMessageW(&m, nullptr, 0, 0) || m.message != WM_KEYDOWN) return 1;
            // This key is a minute ahead on the clock, so the wait has to move the clock forward
            // to return it.
            if (!GetMessageW(&m, nullptr, 0, 0) || m.message != WM_KEYUP || m.hwnd != w) return 2;
            PostMessageW(w, WM_USER, 0, 0);  // what is queued still comes
            if (!GetMessageW(&m, nullptr, 0, 0) || m.message != WM_USER) return 3;
            PostQuitMessage(0);
            // GetMessageW returns 0 for WM_QUIT but still fills in the message.
            if (GetMessageW(&m, nullptr, 0, 0) || m.message != WM_QUIT) return 4;
            // This call must not return; if it does, the child reports 5.
            GetMessageW(&m, nullptr, 0, 0);  // the script is spent and the queue empty
            return 5;
        },
        &err);
    EXPECT_EQ(status, HANDHELD_EXIT_NO_INPUT);
    // All of stderr is compared, so the child may write nothing else there.
    EXPECT_EQ(err, "no more input: the program waits for a person\n");
}

TEST_F(HandheldWindows, MessageBoxesAnswerHeadlessWithTheirFirstButton) {
    // With no answer set, the first button of the box's type is taken: OK for MB_OK, Yes for
    // MB_YESNO.
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, L"sure?", L"ask", MB_YESNO), IDYES);
    // An answer set here replaces the first button.
    window_state.box_answer = IDNO;
    EXPECT_EQ(MessageBoxW(nullptr, L"sure?", L"ask", MB_YESNO), IDNO);
    EXPECT_EQ(window_state.message_boxes, 3);
    // Holds the caption of the latest box, as narrow text.
    EXPECT_EQ(window_state.box_caption, "ask");
}
