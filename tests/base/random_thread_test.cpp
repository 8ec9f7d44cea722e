// Draws from several threads at once share one sequence: together they take
// its steps one each, none twice and none lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/random.h"

namespace {

TEST(RandomThreads, DrawsFromManyThreadsTakeEachStepOnce)
{
    constexpr u32 kThreads = 4, kDraws = 20000;
    SeedRandom(12345);
    std::vector<u32> expected;
    for (u32 i = 0; i < kThreads * kDraws + 1; ++i) expected.push_back(DrawRandom());

    SeedRandom(12345);
    std::vector<std::vector<u32>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (u32 t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (u32 i = 0; i < kDraws; ++i) drawn[t].push_back(DrawRandom());
        });
    for (std::thread& t : threads) t.join();

    std::vector<u32> all;
    for (const std::vector<u32>& d : drawn) all.insert(all.end(), d.begin(), d.end());
    // The next draw is the one after every step the threads took.
    EXPECT_EQ(DrawRandom(), expected.back());
    expected.pop_back();
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

} // namespace
