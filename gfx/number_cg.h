// Number pictures: an integer built from a strip of digit glyphs (score and
// counter displays).
#pragma once
#include "cg_buffer.h"

// Strip kinds: 10 glyphs (0-9), 11 (and a minus), 12 (and a plus); any other
// kind takes the whole strip as one glyph.
constexpr u8 kNumStripDigits = 0, kNumStripMinus = 1, kNumStripSigns = 2;

// Makes dest (digits places, one more for the sign unless kind 0) from the
// strip. False, with dest untouched, when the magnitude needs more than
// digits places or the picture would be too wide.
bool DrawNumberCg(CgBuffer* dest, const CgBuffer* strip, u8 kind, u8 leadingZeros, u8 digits, i32 value);
