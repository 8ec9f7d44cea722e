// Builds a system.dat image from text: one "FieldName = value" a line (the
// record's field names; GameFontTable[3].Height, NameColorTable.Names[0],
// MsgWndTable[0].TextW and SelWndTable[0].FrameFile for the tables), '#'
// starts a comment. Numbers are decimal or 0x hex,
// texts are UTF-8 (stored as CP932, quotes optional), colours are
// "red, green, blue". KeyCode is given plain and stored scrambled. Fields
// not named are zero.
#pragma once
#include <string>
#include <vector>

#include "base/config.h"

struct SysDatText {
    SysConfigRec Config;
    MsgWndRec MsgWnd[kStyleCount];
    SelWndRec SelWnd[kStyleCount];
};

// Parses the text into records (KeyCode still plain); false with a message.
bool ParseSysDatText(const std::string& text, SysDatText& out, std::string& error);
// The file image, with KeyCode scrambled.
void BuildSysDat(const SysDatText& in, std::vector<u8>& out);
// Text to file image in one step.
bool SysDatFromText(const std::string& text, std::vector<u8>& out, std::string& error);
// The developer key that passes the key test for a plain game key.
std::string DeveloperKeyFor(const char* keyCode);
