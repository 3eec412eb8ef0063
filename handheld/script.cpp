// The headless script's events that name controls, done as a user would do them: a
// tap goes to the middle of the control and reaches whatever lies there.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "handheld/aygshell.h"
#include "handheld/backend.h"
#include "handheld/controls.h"
#include "handheld/paint.h"
#include "handheld/script.h"
#include "handheld/winmodel.h"

// Returns an empty text when the event was read, "unknown" for a word not in the table, and
// otherwise what is wrong with the numbers.
std::string parse_named_event(const std::string &command, std::istream &in, DeviceEvent *e) {
    struct Name {
        const char *word;
        DeviceEvent::Kind kind;
        int numbers;
    } names[] = {{"tap", DeviceEvent::TAP, 1},     {"select", DeviceEvent::SELECT, 2},
                 {"tab", DeviceEvent::TAB, 2},     {"menu", DeviceEvent::MENU, 1},
                 {"key", DeviceEvent::KEY, 1},     {"pause", DeviceEvent::PAUSE, 1}};
    for (const Name &n : names) {
        if (command != n.word) continue;
        e->kind = n.kind;
        long values[2] = {};
        for (int i = 0; i < n.numbers; i++) {
            std::string word;
            char *end = nullptr;
            // Base 0 takes decimal as well as hexadecimal, so "0x10" reads as 16. When no word is
            // left, end stays null; when a word such as "12x" has a tail, end points at it. Both
            // are refused below, as are values outside 0 to 0xffffff.
            values[i] = (in >> word) ? std::strtol(word.c_str(), &end, 0) : -1;
            if (!end || *end || values[i] < 0 || values[i] > 0xffffff)
                return command + (n.numbers == 1 ? " needs a number" : " needs two numbers");
        }
        // A pause keeps its length in x, the others their id or key in key. "select 1001 2"
        // becomes key 1001 and x 2.
        if (n.kind == DeviceEvent::PAUSE) e->x = static_cast<int>(values[0]);
        else e->key = static_cast<int>(values[0]);
        if (n.numbers > 1) e->x = static_cast<int>(values[1]);
        return "";
    }
    return "unknown";
}

// Both halves are delivered before the program handles either, so a window that is hit finds the
// down and the up together in its queue.
void tap_at(int x, int y) {
    stylus_event(DeviceEvent::STYLUS_DOWN, x, y);
    stylus_event(DeviceEvent::STYLUS_UP, x, y);
}

[[noreturn]] static void cannot(const DeviceEvent &e, const std::string &why) {
    std::fprintf(stderr, "handheld: script line %d: %s\n", e.line, why.c_str());
    std::exit(HANDHELD_EXIT_SETTINGS);
}

// The control with this id in the topmost window that takes input.
static HWND control(const DeviceEvent &e) {
    paint_screen();  // what the user sees is what is there
    std::vector<HWND> tops = stacked_children(nullptr);
    // Searched from the top down, and the first usable window decides: a control that exists only
    // in a window behind it ends the program, since a user could not reach it either. The
    // menu_worker windows are passed over.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (!usable(*it) || (*it)->class_name == L"menu_worker") continue;
        HWND found = find_shown_control(*it, e.key);
        if (!found) cannot(e, "no control " + std::to_string(e.key) + " in the window on top");
        return found;
    }
    cannot(e, "no window takes input");
}

void run_script_event(const DeviceEvent &e) {
    switch (e.kind) {
    case DeviceEvent::TAP: {
        HWND c = control(e);
        // Clipped to the screen first, so the tap hits the middle of the part on it: a control
        // from x = 200 to 280 on a screen 240 wide is tapped at 220.
        RECT r = intersect(screen_rect(c), {0, 0, handheld_screen.width, handheld_screen.height});
        tap_at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        break;
    }
    case DeviceEvent::SELECT:
        if (!choose_list_row(control(e), e.x))
            cannot(e, "control " + std::to_string(e.key) + " has no row " + std::to_string(e.x));
        break;
    case DeviceEvent::TAB:
        if (!choose_tab(control(e), e.x))
            cannot(e, "control " + std::to_string(e.key) + " has no tab " + std::to_string(e.x));
        break;
    case DeviceEvent::MENU: {
        paint_screen();
        // A grey command is only reported and the script goes on, whereas a command that is not
        // found ends the program.
        bool refused = false;
        if (!choose_menu_command(e.key, &refused))
            cannot(e, "no menu bar in reach has the command " + std::to_string(e.key));
        if (refused) std::fprintf(stderr, "handheld: menu command %d is grey\n", e.key);
        break;
    }
    case DeviceEvent::KEY:
        key_event(true, e.key);
        key_event(false, e.key);
        break;
    case DeviceEvent::PAUSE: serve_other_processes(static_cast<uint64_t>(e.x)); break;
    default: break;
    }
}
