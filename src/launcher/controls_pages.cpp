// The Controls page, its device buttons and on-screen buttons pages, and key capture.
#include "launcher/controls_pages.h"

const WCHAR *const key_function_names[CODED_KEY_FUNCTIONS + 1] = {
    L"Up",           L"Down",          L"Left",          L"Right",     L"Fire A",     L"Fire B",
    L"Fire C",       L"Fire D",        L"Fire E",        L"Coin",      L"Start",      L"Quit",
    L"ZOLT Menu",    L"ZOLT Enter",    L"Show FPS",      L"Add frameskip", L"Sub frameskip", L"Auto skip",
    L"Pause",        L"Reset game",    L"Show Gfx",      L"Toggle cheat",  L"Tilt",      L"On screen",
    L"Service",      L"Screenshot",    nullptr,
};

int key_function_of_code(int code) {
    for (int i = 0; i < CODED_KEY_FUNCTIONS; i++)
        if (key_function_codes[i] == code) return i;
    return -1;
}
