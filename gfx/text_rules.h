// The character classes of the Japanese line-start rules, for one CP932
// character (the first one or two bytes of a string).
#pragma once
#include "../platform/plat_types.h"

// A text that begins with one gets a hanging indent of its width.
bool IsOpeningBracket(const char* ch);
// Weight of a character that may not start a line: 2 double-byte, 1
// single-byte, 0 any other character.
u8 LineStartWeight(const char* ch);
// May hang even at the end of a longer run of such characters.
bool IsClosingBracket(const char* ch);
// Always hangs (＞ and ≫).
bool IsAlwaysHanging(const char* ch);
