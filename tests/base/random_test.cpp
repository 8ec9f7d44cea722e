// The engine's random sequence: the classic C-library values, 0 kept as a
// seed of its own.
#include <gtest/gtest.h>

#include "base/random.h"

namespace {

TEST(Random, TheClassicSequence)
{
    struct Case {
        u32 Seed;
        std::vector<u32> Values;
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
        {0xFFFFFFFF, {35, 29739, 3374, 11141, 31308}},
    };
    for (const Case& c : cases) {
        SeedRandom(c.Seed);
        std::vector<u32> got;
        for (size_t i = 0; i < c.Values.size(); ++i) got.push_back(DrawRandom());
        EXPECT_EQ(got, c.Values) << "seed " << c.Seed;
    }
}

} // namespace
