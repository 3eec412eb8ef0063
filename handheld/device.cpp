#include "handheld/device.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "handheld/backend.h"
#include "handheld/framebuffer.h"

HandheldScreen handheld_screen;

static const Backend *backend;

// The screen size asked for by HANDHELD_SCREEN, else 240 x 320.
static void screen_size(int *width, int *height) {
    *width = 240;
    *height = 320;
    const char *s = std::getenv("HANDHELD_SCREEN");
    int w = 0, h = 0;
    if (s && std::sscanf(s, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 4096 && h <= 4096) {
        *width = w;
        *height = h;
    }
}

static bool env_set(const char *name) {
    const char *v = std::getenv(name);
    return v && *v;
}

static void load_script_file();

void handheld_start() {
    if (backend) return;
    int w, h;
    screen_size(&w, &h);
    handheld_screen.width = w;
    handheld_screen.height = h;
    handheld_screen.pitch = w;
    handheld_screen.pixels = handheld_map_screen(w, h);
    handheld_screen.changed = 1;
    const char *headless = std::getenv("HANDHELD_HEADLESS");
    bool want_window = !(headless && std::strcmp(headless, "0") != 0 && *headless) &&
                       (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"));
    backend = &headless_backend;
    if (want_window && sdl_backend.open(w, h)) backend = &sdl_backend;
    else headless_backend.open(w, h);
    if (backend == &headless_backend) load_script_file();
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

// The LCD controller set to half resolution reads a picture of half the width and height
// from the start of the frame buffer (rows half a pitch apart) and shows each pixel 2 x 2.
static bool panel_at_half_resolution() { return handheld_lcd_register(0x0c0) == 0x07400000u; }

void handheld_present() {
    handheld_start();
    if (panel_at_half_resolution() && handheld_screen.pixels) {
        static std::vector<uint16_t> shown;
        const HandheldScreen &s = handheld_screen;
        shown.assign(static_cast<size_t>(s.pitch) * s.height, 0);
        const int half_pitch = s.pitch / 2;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++) shown[y * s.pitch + x] = s.pixels[(y / 2) * half_pitch + x / 2];
        HandheldScreen view = s;
        view.pixels = shown.data();
        backend->present(view);
    } else {
        backend->present(handheld_screen);
    }
    handheld_screen.changed = 0;
}

void handheld_raise() {
    handheld_start();
    backend->raise();
}

int handheld_message_box(const char *text, const char *caption, UINT type) {
    handheld_start();
    return backend->message_box(text, caption, type);
}

bool handheld_next_event(DeviceEvent *event) {
    handheld_start();
    if (handheld_screen.changed || handheld_screen.live) handheld_present();
    return backend->next_event(event);
}

// ---- the clock

static uint64_t virtual_us;
static uint64_t virtual_step = 1000;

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

struct ScriptEvent {
    uint64_t at_us;
    DeviceEvent event;
};
static std::deque<ScriptEvent> script;

static bool parse_line(const std::string &line, ScriptEvent *out) {
    std::istringstream in(line);
    double ms;
    std::string command;
    if (!(in >> ms >> command) || ms < 0) return false;
    out->at_us = static_cast<uint64_t>(ms * 1000);
    DeviceEvent &e = out->event;
    e = DeviceEvent{};
    struct Name {
        const char *word;
        DeviceEvent::Kind kind;
    } names[] = {{"keydown", DeviceEvent::KEY_DOWN}, {"keyup", DeviceEvent::KEY_UP},
                 {"down", DeviceEvent::STYLUS_DOWN}, {"move", DeviceEvent::STYLUS_MOVE},
                 {"up", DeviceEvent::STYLUS_UP},     {"screenshot", DeviceEvent::SCREENSHOT}};
    const Name *name = nullptr;
    for (const Name &n : names)
        if (command == n.word) name = &n;
    if (!name) return false;
    e.kind = name->kind;
    switch (e.kind) {
    case DeviceEvent::KEY_DOWN:
    case DeviceEvent::KEY_UP: {
        std::string key;
        if (!(in >> key)) return false;
        char *end;
        long v = std::strtol(key.c_str(), &end, 0);
        if (*end || v < 0 || v > 0xffff) return false;
        e.key = static_cast<int>(v);
        break;
    }
    case DeviceEvent::SCREENSHOT:
        if (!(in >> e.path)) return false;
        break;
    default:
        if (!(in >> e.x >> e.y)) return false;
        break;
    }
    std::string rest;
    return !(in >> rest);
}

int handheld_script(const char *text) {
    std::istringstream in(text ? text : "");
    std::deque<ScriptEvent> parsed;
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        ScriptEvent e;
        if (!parse_line(line, &e)) return 0;
        parsed.push_back(e);
    }
    // Keep the events in time order; events of the same time stay in the order written.
    for (ScriptEvent &e : parsed) {
        auto it = script.end();
        while (it != script.begin() && std::prev(it)->at_us > e.at_us) --it;
        script.insert(it, e);
    }
    return 1;
}

void handheld_script_clear() { script.clear(); }

static void load_script_file() {
    const char *path = std::getenv("HANDHELD_SCRIPT");
    if (!path || !*path) return;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || !handheld_script(text.str().c_str()))
        std::fprintf(stderr, "handheld: cannot use the script %s\n", path);
}

// The headless back end: events come from the script, the screen is kept in memory.
static bool headless_open(int, int) { return true; }
static void headless_close() { script.clear(); }

static bool headless_next_event(DeviceEvent *event) {
    while (!script.empty() && script.front().at_us <= virtual_us) {
        DeviceEvent e = script.front().event;
        script.pop_front();
        if (e.kind == DeviceEvent::SCREENSHOT) {
            if (!handheld_save_png(e.path.c_str()))
                std::fprintf(stderr, "handheld: cannot write %s\n", e.path.c_str());
            continue;
        }
        *event = e;
        return true;
    }
    return false;
}

static void headless_present(const HandheldScreen &) {}

static int headless_message_box(const char *text, const char *caption, UINT) {
    std::string shown = text;
    for (char &c : shown)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "[%s] %s\n", caption, shown.c_str());
    return 0;  // the caller takes the first button
}

static void headless_raise() {}

const Backend headless_backend = {"headless",        headless_open,    headless_close, headless_next_event,
                                  headless_present, headless_message_box, headless_raise};
