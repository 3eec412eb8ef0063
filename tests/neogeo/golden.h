// Golden pictures: PNG files under tests/fixtures/neogeo/golden that a person can
// open, compared pixel for pixel. A picture that differs, or has no golden file
// yet, is written beside it as <name>.got.png.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
    const uint8_t *at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// 8-bit RGB or RGBA, not interlaced; false for anything else.
bool read_png_file(const std::string &path, Picture *picture);
bool write_png_file(const std::string &path, const Picture &picture);
std::string golden_path(const std::string &name);
::testing::AssertionResult matches_golden(const Picture &got, const std::string &name);
