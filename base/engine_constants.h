// Constants and rulings that hold for the whole engine, in one place. The
// key-code transforms, the script text key and the debug sentinel are
// file-format constants shared with the tools.
#pragma once
#include <cstring>

#include "../platform/plat_types.h"

// The game's key code in system.dat is stored scrambled: with n the bytes
// before the first 0 and m = strlen(GameIdText), byte i is XORed with
// 0x80 | ((0x3B + 13 i + 7 n + m) & 0x7F). Keys are printable ASCII, so stored
// bytes have the high bit set and are never 0; the same XOR scrambles and
// unscrambles.
constexpr u32 kSysKeyBase = 0x3B, kSysKeyStep = 13, kSysKeyLenFactor = 7;

inline void ScrambleSysKeyCode(char* field, size_t fieldSize, size_t idLen)
{
    size_t n = strnlen(field, fieldSize);
    for (size_t i = 0; i < n; ++i)
        field[i] = static_cast<char>(static_cast<u8>(field[i]) ^
                                     (0x80 | ((kSysKeyBase + kSysKeyStep * i + kSysKeyLenFactor * n + idLen) & 0x7F)));
}

// Script text literals are XORed with this key.
constexpr u8 kScriptTextKey = 0xA7;

// A script's key-code field: with S the script's size and m as above, byte i
// is XORed with 0x80 | (((S >> (8 (i mod 4))) + 29 i + m) & 0x7F).
constexpr u32 kScriptKeyStep = 29;

inline void ScrambleScriptKeyCode(char* field, size_t keyLen, u32 scriptSize, size_t idLen)
{
    for (size_t i = 0; i < keyLen; ++i)
        field[i] = static_cast<char>(
            static_cast<u8>(field[i]) ^ (0x80 | (((scriptSize >> (8 * (i % 4))) + kScriptKeyStep * i + idLen) & 0x7F)));
}

// The developer key: for a game key of n printable bytes, byte i of the
// developer key is 0x21 + ((key[i] - 0x21 + 7 i + n) mod 94).
constexpr u32 kDebugKeyStep = 7;

inline char DebugKeyByte(u8 keyByte, size_t i, size_t n)
{
    i64 v = static_cast<i64>(keyByte) - 0x21 + static_cast<i64>(kDebugKeyStep * i + n);
    v %= 94;
    if (v < 0) v += 94;
    return static_cast<char>(0x21 + v);
}

// Debug mode is on wherever the two gate words are equal.
constexpr u32 kDebugSentinel = 0x554E4156;

// Shut-down: the quit wait polls ThreadCount every millisecond, shows the
// waiting title after 100 polls and gives up after 500; then every thread is
// joined within a further bound, after which the stuck ones are named and the
// process ends without running global destructors.
constexpr u32 kQuitPollLimit = 500;
constexpr u32 kQuitTitlePoll = 100;
constexpr u32 kQuitJoinBoundMs = 5000;

// The most one table sized from system.dat may take. A larger size counts as
// one that cannot be allocated (memory is promised lazily on Linux, so a huge
// allocation would only fail later, when it is touched).
constexpr size_t kMaxTableBytes = size_t(256) << 20;

// An autoplay run without --timeout ends with status 3 after this long.
constexpr u32 kAutoplayDefaultTimeoutS = 600;

// Exit statuses of the program.
constexpr int kExitNormal = 0;
constexpr int kExitScriptFatal = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTimeout = 3;

// The largest picture the engine allocates (rows and mask); a larger one
// fails to load like a broken file. A 1280x720 picture takes under 4 MiB.
constexpr u64 kMaxPictureBytes = u64(256) << 20;

// Font heights and widths (in pixels) beyond this magnitude come only from
// broken data; they are brought back to it, and such a glyph still fills a
// screen.
constexpr i32 kMaxFontPixels = 1000;

// Window styles: the window as created (fixed size), the windowed styles of
// the two presenters (sizable; with a maximise box when accelerated), and the
// full-screen style (frameless).
constexpr u32 kCreateWindowStyle = 0x02CA0000;
constexpr u32 kWindowStyleGdi = 0x02CE0000;
constexpr u32 kWindowStyleD3d = 0x02CF0000;
constexpr u32 kFullScreenStyle = 0x82080000;

// A deferred repaint comes this long after drawing was suspended.
constexpr u32 kRepaintDelayMs = 300;
// A sizing request this soon after a move end re-fitted the window only
// fits the width to the height.
constexpr u32 kSizingLockMs = 100;
// The window watcher's pass, and its wait before re-fitting after a display
// change.
constexpr u32 kWatchPassMs = 10;
constexpr u32 kDisplayChangeWaitMs = 500;
// The menu-bar hover thread's pass.
constexpr u32 kHoverPassMs = 10;
// A held keyboard click key clicks again after this long (times the game
// speed level + 1), then on every pass.
constexpr u32 kKeyRepeatDelayMs = 800;
// The input thread's pass, how long it keeps making passes after the last
// input before it waits, and its bound on a wait.
constexpr u32 kInputPassMs = 1;
constexpr u32 kInputLingerMs = 1000;
constexpr u32 kInputIdleBoundMs = 500;
// The mouse-speed window (MouseSpeedTimer's step) and the cursor trail.
constexpr u32 kMouseSpeedWindowMs = 500;
constexpr u32 kMouseTrailLength = 100;
