// The key table.
#include "plat_keys.h"

#include <cctype>

namespace {

// Translates keys between device codes, virtual-key numbers and names, with a constant table and
// no other state. PlatKeyToVk tries the typed character first, then the letter position, then the
// table. PlatKeyFromName goes from a name to a scancode and key code that PlatKeyToVk turns back
// into the number of the same key. Left and right modifiers share one number, so only the scancode
// tells them apart, which is what the last three functions test.
struct KeyRow {
    u8 Vk;
    i32 Scancode;
    const char* Name;
};

// Keys found by position. Digits are here too: a layout whose digit row types
// other characters (AZERTY) still gives the digit keys, as Windows layouts do.
const KeyRow kKeys[] = {
    {0x08, 42, "Backspace"},     {0x09, 43, "Tab"},          {0x0C, 156, "Clear"},
    {0x0D, 40, "Return"},        {0x0D, 88, "Keypad Enter"}, {0x10, 225, "Left Shift"},
    {0x10, 229, "Right Shift"},  {0x11, 224, "Left Ctrl"},   {0x11, 228, "Right Ctrl"},
    {0x12, 226, "Left Alt"},     {0x12, 230, "Right Alt"},   {0x13, 72, "Pause"},
    {0x14, 57, "CapsLock"},      {0x15, 136, "International 2"}, {0x15, 144, "Lang 1"},
    {0x19, 145, "Lang 2"},       {0x1B, 41, "Escape"},       {0x1C, 138, "International 4"},
    {0x1D, 139, "International 5"}, {0x20, 44, "Space"},     {0x21, 75, "PageUp"},
    {0x22, 78, "PageDown"},      {0x23, 77, "End"},          {0x24, 74, "Home"},
    {0x25, 80, "Left"},          {0x26, 82, "Up"},           {0x27, 79, "Right"},
    {0x28, 81, "Down"},          {0x29, 119, "Select"},      {0x2B, 116, "Execute"},
    {0x2C, 70, "PrintScreen"},   {0x2D, 73, "Insert"},       {0x2E, 76, "Delete"},
    {0x2F, 117, "Help"},         {0x30, 39, "0"},            {0x31, 30, "1"},
    {0x32, 31, "2"},             {0x33, 32, "3"},            {0x34, 33, "4"},
    {0x35, 34, "5"},             {0x36, 35, "6"},            {0x37, 36, "7"},
    {0x38, 37, "8"},             {0x39, 38, "9"},            {0x5B, 227, "Left GUI"},
    {0x5C, 231, "Right GUI"},    {0x5D, 101, "Application"}, {0x5D, 118, "Menu"},
    {0x5F, 282, "Sleep"},
    {0x60, 98, "Keypad 0"},      {0x61, 89, "Keypad 1"},     {0x62, 90, "Keypad 2"},
    {0x63, 91, "Keypad 3"},      {0x64, 92, "Keypad 4"},     {0x65, 93, "Keypad 5"},
    {0x66, 94, "Keypad 6"},      {0x67, 95, "Keypad 7"},     {0x68, 96, "Keypad 8"},
    {0x69, 97, "Keypad 9"},      {0x6A, 85, "Keypad *"},     {0x6B, 87, "Keypad +"},
    {0x6C, 133, "Keypad ,"},     {0x6D, 86, "Keypad -"},     {0x6E, 99, "Keypad ."},
    {0x6F, 84, "Keypad /"},      {0x70, 58, "F1"},           {0x71, 59, "F2"},
    {0x72, 60, "F3"},            {0x73, 61, "F4"},           {0x74, 62, "F5"},
    {0x75, 63, "F6"},            {0x76, 64, "F7"},           {0x77, 65, "F8"},
    {0x78, 66, "F9"},            {0x79, 67, "F10"},          {0x7A, 68, "F11"},
    {0x7B, 69, "F12"},           {0x7C, 104, "F13"},         {0x7D, 105, "F14"},
    {0x7E, 106, "F15"},          {0x7F, 107, "F16"},         {0x80, 108, "F17"},
    {0x81, 109, "F18"},          {0x82, 110, "F19"},         {0x83, 111, "F20"},
    {0x84, 112, "F21"},          {0x85, 113, "F22"},         {0x86, 114, "F23"},
    {0x87, 115, "F24"},          {0x90, 83, "Numlock"},      {0x91, 71, "ScrollLock"},
};

// The 26 letters are contiguous, so a letter's place in the alphabet is its scancode minus 4.
constexpr i32 kScancodeA = 4, kScancodeZ = 29; // letters A..Z by position
constexpr i32 kFirstNonAscii = 0x80;
constexpr i32 kScancodeMask = 1 << 30; // key codes of keys without a character

// Both texts must end together, so "F1" does not match "F10". The casts are needed because tolower
// takes no negative values, which bytes from 0x80 up would be in a signed char.
bool SameName(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

} // namespace

// The character wins over the position: on AZERTY the key at scancode 20 types 'a' and gives 'A',
// though that position is Q on a US keyboard.
u8 PlatKeyToVk(i32 scancode, i32 keycode)
{
    if (keycode >= 'a' && keycode <= 'z') return static_cast<u8>(keycode - 'a' + 'A');
    if (keycode >= 'A' && keycode <= 'Z') return static_cast<u8>(keycode);
    // SDL's keypad digits carry key codes without a character, so they miss this test and get
    // their own numbers, 0x60 to 0x69, from the table.
    if (keycode >= '0' && keycode <= '9') return static_cast<u8>(keycode);
    // A letter key that types a letter of another alphabet keeps its Latin
    // letter; one that types punctuation (a French M key's comma) has none.
    if (scancode >= kScancodeA && scancode <= kScancodeZ && keycode >= kFirstNonAscii && keycode < kScancodeMask)
        return static_cast<u8>('A' + (scancode - kScancodeA));
    // A digit key that types a symbol lands here: scancode 30 with the key code of '&' gives 0x31.
    // The table has no rows for scancodes 4 to 29, so a letter position that types punctuation
    // ends at 0.
    for (const KeyRow& k : kKeys)
        if (k.Scancode == scancode) return k.Vk;
    return 0;
}

// The outputs are written only on success, so a caller's values survive an unknown name.
bool PlatKeyFromName(std::string_view name, i32* scancode, i32* keycode)
{
    // Letters have no rows in the table, so they are worked out here: "C" and "c" both give
    // scancode 6 and key code 'c'.
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        *scancode = kScancodeA + (c - 'a');
        *keycode = c;
        return true;
    }
    // For digits the virtual-key number equals the character, so it serves as the key code. Other
    // keys get key code 0, which makes PlatKeyToVk go by the scancode.
    for (const KeyRow& k : kKeys) {
        if (!SameName(name, k.Name)) continue;
        *scancode = k.Scancode;
        *keycode = (k.Vk >= '0' && k.Vk <= '9') ? k.Vk : 0;
        return true;
    }
    return false;
}

// The right Alt (230) has the same virtual-key number in the table, so a test of that number alone
// would let it through.
bool PlatScancodeIsShortcutAlt(i32 scancode) { return scancode == 226; }
// Both sides count, as both rows give 0x11.
bool PlatScancodeIsCtrl(i32 scancode) { return scancode == 224 || scancode == 228; }
bool PlatScancodeIsShift(i32 scancode) { return scancode == 225 || scancode == 229; }
