// The SDL back end: the screen in a window, the host keyboard as the device's keys, the
// mouse as the stylus.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "handheld/backend.h"
#include "handheld/gx.h"
#include "handheld/window.h"

static SDL_Window *window;
static SDL_Renderer *renderer;
static SDL_Texture *texture;
static bool stylus_down;

// The video drivers that show a window on the display the environment names. Left to
// itself SDL falls back to one that shows nothing (offscreen) when that display does not
// answer, and the program would wait for a person who cannot see it.
static std::string drivers_for_named_display() {
    std::string drivers;
    for (const auto &[variable, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char *v = std::getenv(variable);
        if (!(v && *v)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    return drivers;
}

static bool sdl_open(int width, int height, std::string *why) {
    // Signals end the process as they would without SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A driver the user asked SDL for stands.
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers_for_named_display().c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    int zoom = width <= 320 ? 2 : 1;
    window = SDL_CreateWindow("handheld", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * zoom,
                              height * zoom, SDL_WINDOW_RESIZABLE);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer) {
        SDL_RenderSetLogicalSize(renderer, width, height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (!texture) {
        *why = SDL_GetError();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

static void sdl_close() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

static void sdl_present(const HandheldScreen &s) {
    SDL_UpdateTexture(texture, nullptr, s.pixels, s.pitch * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// The device key a host key stands for; 0 for none.
static int device_key(SDL_Keycode k) {
    switch (k) {
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN: return DEVICE_KEY_START;
    case SDLK_a: return DEVICE_KEY_A;
    case SDLK_b: return DEVICE_KEY_B;
    case SDLK_c: return DEVICE_KEY_C;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    default: break;
    }
    if (k >= SDLK_d && k <= SDLK_z) return 'D' + (k - SDLK_d);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    return 0;
}

static bool sdl_next_event(DeviceEvent *event) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        *event = DeviceEvent{};
        switch (e.type) {
        case SDL_QUIT:
            event->kind = DeviceEvent::CLOSE;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) break;
            event->key = device_key(e.key.keysym.sym);
            if (!event->key) break;
            event->kind = e.type == SDL_KEYDOWN ? DeviceEvent::KEY_DOWN : DeviceEvent::KEY_UP;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            stylus_down = e.type == SDL_MOUSEBUTTONDOWN;
            event->kind = stylus_down ? DeviceEvent::STYLUS_DOWN : DeviceEvent::STYLUS_UP;
            event->x = e.button.x;
            event->y = e.button.y;
            return true;
        case SDL_MOUSEMOTION:
            if (!stylus_down) break;  // a touch screen knows no hovering
            event->kind = DeviceEvent::STYLUS_MOVE;
            event->x = e.motion.x;
            event->y = e.motion.y;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) sdl_present(handheld_screen);
            break;
        default:
            break;
        }
    }
    return false;
}

// Returns after the timeout too, so that a close signal is seen.
static bool sdl_wait_event(int ms) {
    SDL_WaitEventTimeout(nullptr, ms);
    return true;
}

static void sdl_raise() {
    if (window) SDL_RaiseWindow(window);
}

const Backend sdl_backend = {"sdl", sdl_open, sdl_close, sdl_next_event, sdl_wait_event, sdl_present, sdl_raise};
