// fuzz-libs: emu_framework handheld
// Arbitrary bytes as a zip archive: the reader must refuse or read them, never
// reading or writing past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rom/unzip.h"

static std::string archive_path() {
    static const std::string path = "/tmp/fuzz_zip-" + std::to_string(getpid()) + ".zip";
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(archive_path().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char *name : {"a.rom", "352441c2"}) {
        void *buffer = nullptr;
        uint32_t length = 0;
        if (load_zipped_file(archive_path().c_str(), name, &buffer, &length) == 0) {
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < length; i++) sink = sink + static_cast<uint8_t *>(buffer)[i];
            std::free(buffer);
        }
    }
    close_zip_cache();  // each input is read afresh
    return 0;
}
