// The engine's one random generator: the classic 15-bit C-library sequence
// (state := state * 214013 + 2531011, value := bits 16..30 of the state).
// The script's RAND and the animation player draw from the same state, from
// their own threads; each draw advances it atomically, so no two draws see
// the same step.
#pragma once
#include "../platform/plat_types.h"

constexpr u32 kRandomMax = 0x7FFF;

// Starts the sequence again from seed (0 is a seed like any other). Before
// the first seeding the sequence starts from 1.
void SeedRandom(u32 seed);
// The next value, 0..kRandomMax.
u32 DrawRandom();
