// Snapshots: the visible picture saved as a PNG under a name no earlier snapshot has.
#include <cstdio>

#include "machine/driver.h"
#include "handheld/files.h"
#include "machine/osdepend.h"
#include "video/png.h"
#include "video/snapshot.h"
#include "video/tiles.h"

int snapshot_name_counter;

static void snapshot_path(const char *name, char *path, size_t size) {
    std::snprintf(path, size, "%sscreenshots\\%s.png", program_directory, name);
}

static bool snapshot_exists(const char *name) {
    char path[MAX_PROGRAM_PATH + 32];
    snapshot_path(name, path, sizeof path);
    FILE *f = handheld_fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The picture to save written into the open file; false when it could not be written whole.
static bool write_picture(GameFile *file) {
    ScreenBitmap *screen = machine_state.screen;
    if (!screen) return false;
    bool written = false;
    if (machine_state.setup->video_flags & VIDEO_VECTOR) {
        written = write_png(file, screen) != 0;
    } else {
        const ClipRect &v = machine_state.setup->visible_rect;
        ScreenBitmap *area = make_padded_bitmap(v.max_x - v.min_x + 1, v.max_y - v.min_y + 1, screen->depth);
        if (!area) return false;
        copy_bitmap(area, screen, -v.min_x, -v.min_y);
        written = write_png(file, area) != 0;
        release_bitmap(area);
    }
    return written && (!file->file || (std::fflush(file->file) == 0 && !std::ferror(file->file)));
}

void save_snapshot() {
    const char *short_name = machine_state.game->short_name;
    char name[16];  // at most 8 characters are ever used
    std::snprintf(name, sizeof name, "%.8s", short_name);
    while (snapshot_exists(name)) {
        // Four digits fit the 8 characters; once they are all taken nothing is saved.
        if (snapshot_name_counter > 9999) return;
        std::snprintf(name, sizeof name, "%.4s%04d", short_name, snapshot_name_counter);
        snapshot_name_counter++;
    }
    GameFile *file = game_file_open(short_name, name, FILE_SNAPSHOT, 1);
    if (!file) return;
    const bool written = write_picture(file);
    game_file_close(file);
    // The launcher shows this folder: a picture that could not be written whole goes again.
    if (!written) {
        char path[MAX_PROGRAM_PATH + 32];
        snapshot_path(name, path, sizeof path);
        handheld_remove(path);
    }
}
