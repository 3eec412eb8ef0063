// fuzz-libs: emu_framework handheld
// Arbitrary bytes as a zip archive: the reader must refuse or read them, never
// reading or writing past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "rom/unzip.h"

// The archive goes when the target ends.
static const char *archive_path() {
    static char path[64];
    if (!path[0]) {
        std::snprintf(path, sizeof path, "/tmp/fuzz_zip-%d.zip", static_cast<int>(getpid()));
        std::atexit([] { std::remove(path); });
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(archive_path(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char *name : {"a.rom", "352441c2"}) {
        void *buffer = nullptr;
        uint32_t length = 0;
        if (load_zipped_file(archive_path(), name, &buffer, &length) == 0) {
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < length; i++) sink = sink + static_cast<uint8_t *>(buffer)[i];
            std::free(buffer);
        }
    }
    // Why it was refused, each archive once, in texts that end inside their fields.
    if (zip_failure_count() > 1) std::abort();
    for (int i = 0; i < zip_failure_count(); i++) {
        const ZipFailure *failure = zip_failure(i);
        if (!std::memchr(failure->archive, 0, sizeof failure->archive) ||
            !std::memchr(failure->reason, 0, sizeof failure->reason))
            std::abort();
    }
    clear_zip_failures();
    close_zip_cache();  // each input is read afresh
    return 0;
}
