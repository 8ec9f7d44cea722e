// The engine-wide choice state the script core touches: a choice waiting
// for the player, and the rows on screen that a dropped call stack hides.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct ScriptContext;

constexpr u16 kOpSEL = 0x0E02;

// A choice row is selected while a choice waits (read by the button hover thread).
extern std::atomic<u8> SelWaiting;

// Hides the four layers of every choice row on screen and waits until the
// paint pass has taken the frame (ReleaseCallStack of the main process).
void HideChoiceLayers(ScriptContext& context);
