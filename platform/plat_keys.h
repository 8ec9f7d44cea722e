// The one key table: device keys to the virtual-key numbers below 146 that
// scripts and key roles use. Letters and digits go by the layout's character
// (the key code), every other key by its position (the scancode, numbered as
// USB usages, as SDL numbers them); a letter or digit key whose layout types
// another character (a digit row of symbols, a non-Latin alphabet) goes by
// its position too. Names are SDL's key names, for the autoplay file.
#pragma once
#include <string_view>

#include "plat_types.h"

constexpr u32 kVirtualKeyCount = 146;

// Virtual-key numbers the platform itself needs.
constexpr u8 VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04;
constexpr u8 VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12;
constexpr u8 VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_HOME = 0x24, VK_UP = 0x26, VK_DOWN = 0x28;
constexpr u8 VK_F4 = 0x73, VK_F10 = 0x79;

// 0 when the key has no virtual-key number below 146.
u8 PlatKeyToVk(i32 scancode, i32 keycode);

// Finds a key by its SDL name (without regard to case); false when unknown.
bool PlatKeyFromName(std::string_view name, i32* scancode, i32* keycode);

// Scancodes of the modifier keys (for the Alt, Ctrl and Shift rules). Only
// the left Alt makes the window's shortcuts: the right one is AltGr on the
// layouts that have it, and what is struck with it is typed.
bool PlatScancodeIsShortcutAlt(i32 scancode);
bool PlatScancodeIsCtrl(i32 scancode);
bool PlatScancodeIsShift(i32 scancode);
