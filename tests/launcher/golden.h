// Pictures compared pixel for pixel with golden PNGs in tests/fixtures/launcher: a
// picture that differs is written beside its golden one as "<name>.got.png" to be
// looked at. UPDATE_GOLDEN=1 writes the goldens instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/png_reader.h"

inline bool read_png(const std::string &path, PngImage *image) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = png_read_file(f, image) == 1;
    std::fclose(f);
    return ok;
}

inline void copy_file(const std::string &from, const std::string &to) {
    FILE *in = std::fopen(from.c_str(), "rb"), *out = std::fopen(to.c_str(), "wb");
    char buffer[65536];
    size_t n;
    while (in && out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    if (in) std::fclose(in);
    if (out) std::fclose(out);
}

// Compares the PNG at `got` with the golden `name`.png.
inline void expect_golden(const std::string &got, const std::string &name) {
    std::string golden = std::string(LAUNCHER_FIXTURES) + "/" + name + ".png";
    std::string beside = std::string(LAUNCHER_FIXTURES) + "/" + name + ".got.png";
    if (const char *update = std::getenv("UPDATE_GOLDEN"); update && *update == '1') {
        copy_file(got, golden);
        return;
    }
    PngImage want{}, have{};
    ASSERT_TRUE(read_png(got, &have)) << got;
    bool same = read_png(golden, &want) && want.width == have.width && want.height == have.height &&
                want.pixels == have.pixels;
    if (!same) copy_file(got, beside);
    else std::remove(beside.c_str());
    EXPECT_TRUE(same) << name << ": the picture differs from " << golden << "; it is in " << beside;
}
