// The launcher's own settings file ("guiconfig.cfg" in "config").
#include <cstdio>
#include <cwchar>
#include <string>

#include "settings/settings_files.h"

namespace {

// Loads and saves the launcher's own switches in one fixed file, guiconfig.cfg. Loading walks a
// table that ties each section and key to a member and its default; saving writes the same keys
// out by hand, so both lists must be kept in step.
struct LauncherSetting {
    const char *section;
    const char *key;
    int32_t LauncherSettings::*field;
    int fallback;
};

// There is no range column, since loading allows just 0 and 1 for each entry.
constexpr LauncherSetting launcher_settings[] = {
    {"Program", "FirstTime", &LauncherSettings::first_time, 1},
    {"GameList", "ShowOnlyAvailable", &LauncherSettings::show_only_available, 1},
    {"GameList", "ShowImperfects", &LauncherSettings::show_imperfects, 1},
    {"GameList", "ShowNeoGeo", &LauncherSettings::show_neo_geo, 1},
    {"GameList", "ShowOriginals", &LauncherSettings::show_originals, 1},
    {"GameList", "ShowClones", &LauncherSettings::show_clones, 1},
    {"ScreenShot", "Deform", &LauncherSettings::deform, 0},
    {"ScreenShot", "Start", &LauncherSettings::start, 1},
};

}  // namespace

void load_launcher_settings(const WCHAR *folder, LauncherSettings *out) {
    if (!out) return;
    // A folder too long for the path buffers names no file: all defaults.
    std::string path;
    // The path stays empty when the folder is null or too long, and that emptiness is the sign for
    // no file.
    if (fits(folder, MAX_PROGRAM_PATH)) path = narrow(folder) + "config\\guiconfig.cfg";
    const char *file = path.empty() ? nullptr : path.c_str();
    // Anything but 0 or 1 falls back to the default: Deform=2 gives 0, Start=2 gives 1.
    for (const LauncherSetting &s : launcher_settings) out->*s.field = ini_get_int(file, s.section, s.key, s.fallback, 0, 1);
}

int save_launcher_settings(const WCHAR *folder, const LauncherSettings *in) {
    WCHAR config[SETTINGS_PATH_CHARS];
    // Makes the config folder if needed and leaves its path in config for the file name below.
    if (!in || !ensure_config_dir(folder, config)) return 0;
    WCHAR path[SETTINGS_PATH_CHARS];
    if (std::swprintf(path, SETTINGS_PATH_CHARS, L"%ls\\guiconfig.cfg", config) < 0) return 0;
    // The print results go unchecked here because write_settings_file tests the stream's error
    // state after the lambda returns.
    return write_settings_file(path, [in](FILE *f) {
        std::fprintf(f, "[Program]\n");
        std::fprintf(f, "FirstTime=%d\n", in->first_time);
        std::fprintf(f, "[GameList]\n");
        std::fprintf(f, "ShowOnlyAvailable=%d\n", in->show_only_available);
        std::fprintf(f, "ShowImperfects=%d\n", in->show_imperfects);
        std::fprintf(f, "ShowNeoGeo=%d\n", in->show_neo_geo);
        std::fprintf(f, "ShowOriginals=%d\n", in->show_originals);
        std::fprintf(f, "ShowClones=%d\n", in->show_clones);
        std::fprintf(f, "[ScreenShot]\n");
        std::fprintf(f, "Deform=%d\n", in->deform);
        std::fprintf(f, "Start=%d\n", in->start);
    });
}
