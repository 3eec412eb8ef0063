#include "handheld/device.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <vector>

#include "handheld/backend.h"
#include "handheld/clock.h"
#include "handheld/framebuffer.h"
#include "handheld/winmodel.h"

HandheldScreen handheld_screen;

static const Backend *backend;

// The headless script, in time order.
struct ScriptEvent {
    uint64_t at_us;
    DeviceEvent event;
};
static std::deque<ScriptEvent> script;

static const char *env(const char *name) {
    const char *v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The screen size HANDHELD_SCREEN asks for; false when it is not one.
static bool parse_screen_size(const char *text, int *width, int *height) {
    int w = 0, h = 0;
    char extra;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 4096 || h > 4096)
        return false;
    *width = w;
    *height = h;
    return true;
}

static void screen_size(int *width, int *height) {
    *width = 240;
    *height = 320;
    if (const char *s = env("HANDHELD_SCREEN")) parse_screen_size(s, width, height);
}

static std::string read_whole_file(const char *path, std::string *text) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return std::strerror(errno);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
    std::string error = std::ferror(f) ? std::strerror(errno) : "";
    std::fclose(f);
    return error;
}

// Whether the file can be written, leaving it as it was: an error text, else empty.
static std::string writable(const char *path) {
    struct stat st;
    const bool existed = ::stat(path, &st) == 0;
    FILE *f = std::fopen(path, "ab");
    if (!f) return std::strerror(errno);
    std::fclose(f);
    if (!existed) std::remove(path);
    return "";
}

static int parse_script(const char *text, std::deque<ScriptEvent> *parsed, std::string *error);

// A process number as HANDHELD_PARENT gives it; 0 when the text is not one.
static pid_t parse_process(const char *text) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v <= 0 || v != static_cast<pid_t>(v)) return 0;
    return static_cast<pid_t>(v);
}

std::string handheld_settings_error() {
    std::string error;
    auto wrong = [&](const char *name, const char *value, const std::string &why) {
        error = std::string(name) + "=" + value + ": " + why;
    };
    int w, h;
    if (const char *s = env("HANDHELD_SCREEN"); s && !parse_screen_size(s, &w, &h))
        wrong("HANDHELD_SCREEN", s, "not a screen size <width>x<height> of 16 to 4096 pixels each");
    else if (const char *v = env("HANDHELD_HEADLESS"); v && std::strcmp(v, "0") && std::strcmp(v, "1"))
        wrong("HANDHELD_HEADLESS", v, "not 0 or 1");
    else if (const char *v = env("HANDHELD_RAWFB"); v && std::strcmp(v, "0") && std::strcmp(v, "1"))
        wrong("HANDHELD_RAWFB", v, "not 0 or 1");
    else if (const char *v = env("HANDHELD_CLOCK"); v && !handheld_parse_clock(v, nullptr))
        wrong("HANDHELD_CLOCK", v, "not a date and time \"YYYY-MM-DD HH:MM:SS\" that exists");
    else if (const char *v = env("HANDHELD_PARENT"); v && !parse_process(v))
        wrong("HANDHELD_PARENT", v, "not a process number");
    else if (const char *path = env("HANDHELD_WAV"); path && !(error = writable(path)).empty())
        wrong("HANDHELD_WAV", path, "cannot be written (" + error + ")");
    else if (const char *path = env("HANDHELD_SCRIPT")) {
        std::string text, why;
        std::deque<ScriptEvent> parsed;
        if (!(why = read_whole_file(path, &text)).empty()) wrong("HANDHELD_SCRIPT", path, "cannot be read (" + why + ")");
        else if (!parse_script(text.c_str(), &parsed, &why)) wrong("HANDHELD_SCRIPT", path, why);
    }
    return error;
}

static void load_script_file();

// Headless, the program that started this one; 0 when none, or once its end has closed this one.
static pid_t parent;

// The display the environment names, as "DISPLAY=:0".
static std::string named_display() {
    std::string named;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *v = env(name)) named += (named.empty() ? "" : ", ") + std::string(name) + "=" + v;
    return named;
}

void handheld_start() {
    if (backend) return;
    if (std::string error = handheld_settings_error(); !error.empty()) {
        std::fprintf(stderr, "handheld: %s\n", error.c_str());
        std::exit(HANDHELD_EXIT_SETTINGS);
    }
    int w, h;
    screen_size(&w, &h);
    handheld_screen.width = w;
    handheld_screen.height = h;
    handheld_screen.pitch = w;
    handheld_screen.pixels = handheld_map_screen(w, h);
    handheld_screen.changed = 1;
    const char *headless = env("HANDHELD_HEADLESS");
    bool want_window = !(headless && std::strcmp(headless, "1") == 0) &&
                       (env("DISPLAY") || env("WAYLAND_DISPLAY"));
    backend = &headless_backend;
    std::string why;
    if (want_window) {
        // A display nobody can see is no place to wait for a person: say so, as for a wrong setting.
        if (!sdl_backend.open(w, h, &why)) {
            std::fprintf(stderr, "handheld: %s: no window can be opened there (%s)\n", named_display().c_str(),
                         why.c_str());
            std::exit(HANDHELD_EXIT_SETTINGS);
        }
        backend = &sdl_backend;
    } else {
        headless_backend.open(w, h, &why);
        load_script_file();
        if (const char *p = env("HANDHELD_PARENT")) parent = parse_process(p);
    }
    static bool registered = false;
    if (!registered) std::atexit(handheld_shutdown);
    registered = true;
}

void handheld_shutdown() {
    if (!backend) return;
    backend->close();
    backend = nullptr;
    handheld_unmap_screen();
    handheld_screen = HandheldScreen{};
}

bool handheld_headless() {
    handheld_start();
    return backend == &headless_backend;
}

void handheld_present() {
    handheld_start();
    backend->present(handheld_panel_view());
    handheld_screen.changed = 0;
}

void handheld_raise() {
    handheld_start();
    backend->raise();
}

static volatile sig_atomic_t close_signal;

static void on_close_signal(int) { close_signal = 1; }

void handheld_catch_close_signals() {
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    action.sa_flags = SA_RESETHAND;  // a second signal ends the process as it would without us
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Once the program that started this one has ended, this one is orphaned: its parent is another.
static bool parent_ended() {
    if (!parent || ::getppid() == parent) return false;
    parent = 0;
    return true;
}

bool handheld_next_event(DeviceEvent *event) {
    handheld_start();
    if (close_signal || parent_ended()) {
        close_signal = 0;
        *event = DeviceEvent{};
        event->kind = DeviceEvent::CLOSE;
        return true;
    }
    if (handheld_screen.changed || handheld_screen.live) handheld_present();
    return backend->next_event(event);
}

bool handheld_wait_for_event() {
    handheld_start();
    return close_signal || backend->wait_event(20);
}

bool handheld_input_may_come() {
    handheld_start();
    return backend != &headless_backend || close_signal || !script.empty() || parent;
}

// ---- the clock

// Headless, time moves only as the program reads it: each reading is a few microseconds
// later, so a busy wait ends at once and a frame lasts its period, not its period plus
// the readings made in it (the frame rate the program measures stays that of the game).
static uint64_t virtual_us;
static uint64_t virtual_step = 10;

static uint64_t host_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    static const uint64_t start = static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000 - start;
}

uint64_t handheld_clock_peek() { return handheld_headless() ? virtual_us : host_us(); }

uint64_t handheld_clock_read() {
    if (!handheld_headless()) return host_us();
    uint64_t now = virtual_us;
    virtual_us += virtual_step;
    return now;
}

void handheld_clock_advance(uint64_t us) { virtual_us += us; }
void handheld_clock_set_step(uint64_t us) { virtual_step = us; }

// ---- the headless script

// Reads one event; the reason when the line is not one.
static std::string parse_line(const std::string &line, ScriptEvent *out) {
    std::istringstream in(line);
    double ms;
    std::string command;
    if (!(in >> ms) || !(ms >= 0 && ms <= 1e12)) return "does not start with a time in ms";
    if (!(in >> command)) return "has no event after its time";
    out->at_us = static_cast<uint64_t>(ms * 1000);
    DeviceEvent &e = out->event;
    e = DeviceEvent{};
    struct Name {
        const char *word;
        DeviceEvent::Kind kind;
    } names[] = {{"keydown", DeviceEvent::KEY_DOWN}, {"keyup", DeviceEvent::KEY_UP},
                 {"down", DeviceEvent::STYLUS_DOWN}, {"move", DeviceEvent::STYLUS_MOVE},
                 {"up", DeviceEvent::STYLUS_UP},     {"screenshot", DeviceEvent::SCREENSHOT},
                 {"close", DeviceEvent::CLOSE}};
    const Name *name = nullptr;
    for (const Name &n : names)
        if (command == n.word) name = &n;
    if (!name) {
        std::string why = parse_named_event(command, in, &e);
        if (why == "unknown") {
            std::string known;
            for (const Name &n : names) known += std::string(known.empty() ? "" : ", ") + n.word;
            return "unknown event \"" + command + "\" (known: " + known + ", tap, select, tab, menu, key, pause)";
        }
        if (!why.empty()) return why;
        std::string rest;
        if (in >> rest) return "has more than " + command + " takes: \"" + rest + "\"";
        return "";
    }
    e.kind = name->kind;
    switch (e.kind) {
    case DeviceEvent::KEY_DOWN:
    case DeviceEvent::KEY_UP: {
        std::string key;
        char *end = nullptr;
        long v = (in >> key) ? std::strtol(key.c_str(), &end, 0) : -1;
        if (!end || *end || v < 0 || v > 0xffff) return command + " needs a key code of 0 to 0xffff";
        e.key = static_cast<int>(v);
        break;
    }
    case DeviceEvent::SCREENSHOT:
        if (!(in >> e.path)) return "screenshot needs a file name";
        break;
    case DeviceEvent::CLOSE:
        break;
    default:
        if (!(in >> e.x >> e.y)) return command + " needs x and y";
        break;
    }
    std::string rest;
    if (in >> rest) return "has more than " + command + " takes: \"" + rest + "\"";
    return "";
}

static int parse_script(const char *text, std::deque<ScriptEvent> *parsed, std::string *error) {
    std::istringstream in(text ? text : "");
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        std::string event = line;
        size_t hash = event.find('#');
        if (hash != std::string::npos) event.erase(hash);
        if (event.find_first_not_of(" \t\r") == std::string::npos) continue;
        ScriptEvent e;
        std::string why = parse_line(event, &e);
        if (!why.empty()) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (error) *error = "line " + std::to_string(number) + " \"" + line + "\": " + why;
            return 0;
        }
        e.event.line = number;
        parsed->push_back(e);
    }
    return 1;
}

int handheld_script(const char *text, std::string *error) {
    std::deque<ScriptEvent> parsed;
    if (!parse_script(text, &parsed, error)) return 0;
    // Keep the events in time order; events of the same time stay in the order written.
    for (ScriptEvent &e : parsed) {
        auto it = script.end();
        while (it != script.begin() && std::prev(it)->at_us > e.at_us) --it;
        script.insert(it, e);
    }
    return 1;
}

void handheld_script_clear() { script.clear(); }

// The settings check has read the file already: it cannot fail here unless it changed.
static void load_script_file() {
    const char *path = env("HANDHELD_SCRIPT");
    if (!path) return;
    std::string text, error;
    if (!read_whole_file(path, &text).empty() || !handheld_script(text.c_str(), &error)) {
        std::fprintf(stderr, "handheld: HANDHELD_SCRIPT=%s: %s\n", path, error.empty() ? "cannot be read" : error.c_str());
        std::exit(HANDHELD_EXIT_SETTINGS);
    }
}

// The headless back end: events come from the script, the screen is kept in memory.
static bool headless_open(int, int, std::string *) { return true; }
static void headless_close() { script.clear(); }

static void take_screenshot(const DeviceEvent &e) {
    paint_screen();  // what is due to be painted is on the picture
    if (!handheld_save_png(e.path.c_str())) std::fprintf(stderr, "handheld: cannot write %s\n", e.path.c_str());
}

static bool headless_next_event(DeviceEvent *event) {
    while (!script.empty() && script.front().at_us <= virtual_us) {
        DeviceEvent e = script.front().event;
        script.pop_front();
        if (e.kind == DeviceEvent::SCREENSHOT) {
            take_screenshot(e);
            continue;
        }
        *event = e;
        return true;
    }
    return false;
}

void handheld_take_due_screenshots() {
    if (!handheld_headless()) return;
    while (!script.empty() && script.front().at_us <= virtual_us && script.front().event.kind == DeviceEvent::SCREENSHOT) {
        DeviceEvent e = script.front().event;
        script.pop_front();
        take_screenshot(e);
    }
}

// Nothing waits on a virtual clock: it jumps to the next scripted event. Only the end of
// the program that started this one can still come: that is waited for in real time.
static bool headless_wait_event(int ms) {
    if (script.empty() && parent) ::usleep(static_cast<useconds_t>(ms) * 1000);
    if (script.empty()) return parent != 0;
    if (script.front().at_us > virtual_us) virtual_us = script.front().at_us;
    return true;
}

static void headless_present(const HandheldScreen &) {}

static void headless_raise() {}

const Backend headless_backend = {"headless",          headless_open,    headless_close, headless_next_event,
                                  headless_wait_event, headless_present, headless_raise};
