// Region memory under the sanitizers: a byte before or after any region faults at once,
// whatever its size; the normal build gives plain pages and is not checked here.
#include <gtest/gtest.h>

#include "rom/romload.h"

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED 1
#endif
#endif

namespace {

#ifdef SANITIZED
uint8_t read_at(uint8_t *region, long offset) { return *static_cast<volatile uint8_t *>(region + offset); }
void write_at(uint8_t *region, long offset) { *static_cast<volatile uint8_t *>(region + offset) = 0x5a; }
#endif

TEST(RegionEdgesDeathTest, AByteBeyondEitherEdgeFaults) {
#ifndef SANITIZED
    GTEST_SKIP() << "only the sanitizer build guards the edges";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (long size : {0x40000L, 0x12345L, 3L}) {
        SCOPED_TRACE(size);
        uint8_t *region = allocate_region_pages(static_cast<size_t>(size));
        ASSERT_NE(region, nullptr);
        write_at(region, 0);
        write_at(region, size - 1);
        EXPECT_EQ(read_at(region, 0) + read_at(region, size - 1), 0xb4);
        EXPECT_DEATH(read_at(region, size), "");
        EXPECT_DEATH(read_at(region, -1), "");
        EXPECT_DEATH(write_at(region, size), "");
        EXPECT_DEATH(write_at(region, -1), "");
        release_region_pages(region, static_cast<size_t>(size));
    }
#endif
}

}  // namespace
