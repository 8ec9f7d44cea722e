// The wait icon's and the voice-repeat button's settings.
#include "wait_icon.h"

std::atomic<u16> ClickObjLayer{0};
std::atomic<u8> ClickObjMode{0};
std::atomic<i32> ClickObjX{0}, ClickObjY{0};
std::atomic<u8> ClickObjShown{0};
std::atomic<i32> KoeRepeatObj{-1};
std::atomic<i32> KoeRepeatBtn{-1};
std::atomic<u8> KoeRepeatShown{0};
