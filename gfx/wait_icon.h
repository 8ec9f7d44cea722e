// The click-wait icon and the voice-repeat button: two engine-owned layers
// shown while the message window waits. Their settings are written by the
// message commands and read by the player's hide key, without a lock.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

extern std::atomic<u16> ClickObjLayer;  // layer of the click-wait icon
extern std::atomic<u8> ClickObjMode;    // 0 no icon, 1 at a fixed place, else after the text
extern std::atomic<i32> ClickObjX, ClickObjY;
extern std::atomic<u8> ClickObjShown;   // the icon is shown
extern std::atomic<i32> KoeRepeatObj;   // layer of the voice-repeat button, -1 none
extern std::atomic<i32> KoeRepeatBtn;   // its button record, -1 none
extern std::atomic<u8> KoeRepeatShown;  // the voice-repeat layer is shown
