// fuzz-libs: handheld
// Arbitrary text as the headless back end's script: it is read or refused with a
// reason naming its line, never reading or writing past a buffer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "handheld/device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);  // ends at its first zero byte
    std::string error;
    int read = handheld_script(text.c_str(), &error);
    if (read ? !error.empty() : error.compare(0, 5, "line ") != 0) std::abort();
    handheld_script_clear();
    return 0;
}
