// Typed file access under the program folder: each kind of file has its places,
// tried in a fixed order; ROM images are read whole, from the set's folder or its
// zip archive, with their CRC-32.
#include "platform/fileio.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "handheld/files.h"
#include "platform/entry.h"
#include "rom/unzip.h"

// Turns a game name, a file name and a kind into one handle that reads the same way whether the
// data is a stream or a memory image. game_file_open allocates a zeroed handle and open_kind tries
// the kind's places until one of the open helpers fills it in. The source field then decides how
// the read functions fetch bytes and what game_file_close releases. Paths start from
// program_directory, so find_program_folder must have run before a file is opened.
static constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        // Eight steps give the CRC effect of one byte; a step that shifts out a 1 also applies the
        // polynomial. For n = 128, seven shifts leave 1 and the eighth yields 0xedb88320.
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}();

uint32_t crc32_block(uint32_t crc, const void *data, uint32_t length) {
    if (!data) return 0;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // This undoes the inversion made on return, so the CRC of one block can be passed in with the
    // next and the result equals that of both blocks joined. With length 0, crc comes back
    // unchanged.
    uint32_t c = crc ^ 0xffffffffu;
    for (; length >= 8; length -= 8)
        for (int i = 0; i < 8; i++) c = crc_table[(c ^ *p++) & 0xff] ^ (c >> 8);
    for (; length; length--) c = crc_table[(c ^ *p++) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

int load_file_whole(const char *path, void **image, uint32_t *size, uint32_t *crc) {
    FILE *f = handheld_fopen(path, "rb");
    if (!f) return -1;
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    // The size must fit the 32-bit fields of GameFile; a failed seek or tell arrives here as -1.
    if (length < 0 || static_cast<unsigned long>(length) > 0xffffffffu) {
        std::fclose(f);
        return -1;
    }
    uint32_t n = static_cast<uint32_t>(length);
    // malloc(0) may return null, which would look like a failure; asking for one byte lets an
    // empty file load with size 0.
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(n ? n : 1));
    if (!buffer) {
        std::fclose(f);
        return -1;
    }
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(buffer, 1, n, f) != n) {
        std::free(buffer);
        std::fclose(f);
        return -1;
    }
    *size = n;
    *crc = crc32_block(0, buffer, n);
    // The outputs are written only after a complete read, so a failed call leaves them as they
    // were. The caller must free the image; without an image pointer the file is still read for
    // its CRC.
    if (image)
        *image = buffer;
    else
        std::free(buffer);
    std::fclose(f);
    return 0;
}

static bool found(const std::string &path, bool must_be_folder) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(widen(path.c_str()).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return !must_be_folder || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

static bool open_stream(GameFile *f, const std::string &path, int write) {
    f->file = handheld_fopen(path.c_str(), write ? "wb" : "rb");
    // Together with a null file after a failure, this leaves the handle ready for the next place
    // to be tried.
    f->source = 0;
    return f->file != nullptr;
}

// A save that could not be opened where the program folder has no folder for it yet makes
// that folder; one that still cannot be written says so in the log, as nothing else would.
static bool make_folder_and_create(GameFile *f, const std::string &path) {
    const size_t cut = path.rfind('\\');
    // CreateDirectoryW makes just the last folder of the path. Its result is not needed, because
    // the second open decides whether the save works.
    if (cut != std::string::npos) CreateDirectoryW(widen(path.substr(0, cut).c_str()).c_str(), nullptr);
    if (open_stream(f, path, 1)) return true;
    if (log_file) {
        std::fprintf(log_file, "Cannot write %s\n", path.c_str());
        std::fflush(log_file);
    }
    return false;
}

static bool open_member(GameFile *f, const std::string &archive, const char *member, bool with_crc) {
    if (!found(archive, false)) return false;
    void *image = nullptr;
    uint32_t size = 0;
    if (load_zipped_file(archive.c_str(), member, &image, &size) != 0) return false;
    // The handle takes over the image and frees it on close. Without with_crc, crc keeps the zero
    // from calloc.
    f->image = static_cast<uint8_t *>(image);
    f->size = size;
    f->position = 0;
    f->source = 2;
    if (with_crc) f->crc = crc32_block(0, image, size);
    return true;
}

// The ROM set's folder, else its archive; kind 2 reads from the folder as a stream.
static bool open_rom(GameFile *f, const char *game, const char *file, bool whole) {
    std::string roms = std::string(program_directory) + "roms\\";
    std::string folder = roms + game;
    // An existing folder does not rule out the archive: when the file cannot be opened there, the
    // search goes on to the zip. For game "abc" and file "x.bin" that means roms\abc\x.bin, then
    // x.bin inside roms\abc.zip.
    if (found(folder, true)) {
        std::string path = folder + "\\" + file;
        if (!whole) {
            if (open_stream(f, path, 0)) return true;
        } else {
            void *image = nullptr;
            if (load_file_whole(path.c_str(), &image, &f->size, &f->crc) == 0) {
                f->image = static_cast<uint8_t *>(image);
                f->source = 1;
                return true;
            }
        }
    }
    return open_member(f, folder + ".zip", file, true);
}

// Kinds with a folder and an extension: the folder, then the folder named like a zip.
static bool open_in_folder(GameFile *f, const char *folder, const char *second, const char *name,
                           const char *extension, int write) {
    std::string base = program_directory;
    std::string file = std::string(name) + extension;
    // For high scores of game "abc" the places are hi\abc.hi and then hi.zip\abc.hi, where hi.zip
    // is an ordinary folder. A read that finds neither fails without making a folder.
    const std::string first = base + folder + "\\" + file;
    // A save goes to the first place that takes it, else the first place's folder is made.
    return open_stream(f, first, write) || open_stream(f, base + second + "\\" + file, write) ||
           (write && make_folder_and_create(f, first));
}

static bool open_artwork(GameFile *f, const char *game, const char *file) {
    std::string folder = std::string(program_directory) + "artwork";
    if (open_stream(f, folder + "\\" + file, 0)) return true;
    if (open_stream(f, folder + ".zip\\" + file + ".png", 0)) return true;
    // "panel.png" is looked up inside artwork\panel.zip, then inside the archive named after the
    // game, if a game was given.
    std::string stem = file;
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    std::string named = folder + "\\" + stem;
    if (open_member(f, named + ".zip", file, false)) return true;
    return game && open_member(f, folder + "\\" + game + ".zip", file, false);
}

// Names a kind depends on are checked before a path is built, as a std::string must not be made
// from null. The ROM kinds ignore write, artwork is refused for writing and snapshots are refused
// for reading.
static bool open_kind(GameFile *f, const char *game, const char *file, int kind, int write) {
    switch (kind) {
    case FILE_ROM:
    case FILE_ROMSET_OTHER:
        return game && file && open_rom(f, game, file, kind == FILE_ROM);
    case FILE_NVRAM:
        return game && open_in_folder(f, "nvram", "nvram.zif", game, ".nv", write);
    case FILE_HIGH_SCORES:
        return game && open_in_folder(f, "hi", "hi.zip", game, ".hi", write);
    case FILE_INPUT_SETTINGS:
        return game && open_in_folder(f, "config", "config.zip", game, ".cfg", write);
    case FILE_INPUT_RECORDING:
        if (!game) return false;
        // Reading prefers the zipped recording over a loose one. Writing skips this step, since a
        // member is only an image in memory.
        if (!write && open_member(f, std::string(program_directory) + "inp\\" + game + ".zip",
                                  (std::string(game) + ".inp").c_str(), false))
            return true;
        return open_in_folder(f, "inp", "inp.zip", game, ".inp", write);
    case FILE_STATE:
        return game && open_in_folder(f, "stat", "stat.zip", game, ".sta", write);
    case FILE_ARTWORK:
        return !write && file && open_artwork(f, game, file);
    case FILE_MEMORY_CARD: {
        if (!file) return false;
        const std::string path = std::string(program_directory) + "memcard\\" + file;
        return open_stream(f, path, write) || (write && make_folder_and_create(f, path));
    }
    case FILE_SNAPSHOT: {
        if (!write || !file) return false;
        const std::string path = std::string(program_directory) + "screenshots\\" + file + ".png";
        return open_stream(f, path, 1) || make_folder_and_create(f, path);
    }
    default:
        return false;
    }
}

GameFile *game_file_open(const char *game, const char *file, int kind, int write) {
    // Zeroing matters: open_rom and open_stream leave some fields unset and rely on position
    // starting at 0.
    GameFile *f = static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
    if (!f) return nullptr;
    // A failed open_kind holds no stream or image, so freeing the handle is enough.
    if (!open_kind(f, game, file, kind, write)) {
        std::free(f);
        return nullptr;
    }
    return f;
}

// The count an image can still deliver.
static uint32_t image_count(const GameFile *f, uint32_t n) {
    // Without this test the unsigned subtraction below would wrap. With size 100, position 90 and
    // n = 20, the result is 10.
    if (f->position > f->size) return 0;
    return n > f->size - f->position ? f->size - f->position : n;
}

uint32_t game_file_read(GameFile *f, void *destination, uint32_t n) {
    if (!f) return 0;
    if (f->source == 0 && f->file) return static_cast<uint32_t>(std::fread(destination, 1, n, f->file));
    if ((f->source == 1 || f->source == 2) && f->image) {
        uint32_t k = image_count(f, n);
        std::memcpy(destination, f->image + f->position, k);
        f->position += k;
        return k;
    }
    return 0;
}

uint32_t game_file_read_swapped(GameFile *f, uint8_t *destination) {
    constexpr uint32_t SIZE = 8192;
    uint32_t n = game_file_read(f, destination, SIZE);
    // After an odd count the last byte read moves up one place: of 5 bytes, the one at index 4
    // ends at index 5.
    for (uint32_t i = 0; i < SIZE; i += 2) std::swap(destination[i], destination[i + 1]);
    return n;
}

uint32_t game_file_read_strided(GameFile *f, void *destination, uint32_t n, uint32_t stride) {
    if (!f) return 0;
    uint8_t *d = static_cast<uint8_t *>(destination);
    // A stride of 0 would put every byte at d[0].
    if (stride == 0) stride = 1;
    if ((f->source == 1 || f->source == 2) && f->image) {
        uint32_t k = image_count(f, n);
        const uint8_t *s = f->image + f->position;
        // The destination must reach (k - 1) * stride: three bytes with stride 2 land at 0, 2 and
        // 4. Passing the address one higher for a second file fills the places between.
        for (uint32_t i = 0; i < k; i++) d[size_t(i) * stride] = s[i];
        f->position += k;
        return k;
    }
    if (f->source != 0 || !f->file || n == 0) return 0;
    uint8_t chunk[4096];
    uint32_t total = 0;
    while (n > 0) {
        uint32_t ask = n <= sizeof chunk ? n : sizeof chunk;
        uint32_t got = static_cast<uint32_t>(std::fread(chunk, 1, ask, f->file));
        for (uint32_t i = 0; i < got; i++) d[size_t(total + i) * stride] = chunk[i];
        total += got;
        // n is what remains and total the index to continue at. For 5000 bytes the first pass
        // reads 4096 and leaves 904, and the second ends the loop. A short read asks again; only a
        // read of 0 ends it early.
        if (got == 0 || got == n) break;
        n -= got;
    }
    return total;
}

void game_file_close(GameFile *f) {
    if (!f) return;
    if (f->source == 0 && f->file) std::fclose(f->file);
    if ((f->source == 1 || f->source == 2) && f->image) std::free(f->image);
    std::free(f);
}
