// Profile (ini) files read and written as the Windows profile functions do:
// section and key names compare without regard to ASCII case, values are
// trimmed and lose one pair of surrounding quotes, a missing key gives the
// default. The bytes are kept as they are (Shift-JIS in the games' files).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plat_types.h"

struct IniDoc {
    std::vector<std::string> Lines; // without their line breaks
};

// False when the file cannot be read; the document is then empty.
bool IniLoad(const std::string& path, IniDoc& doc);
// The document of a file's bytes.
void IniParse(std::string_view bytes, IniDoc& doc);
bool IniSave(const std::string& path, const IniDoc& doc);

// The value of a key, false when the key is missing.
bool IniFind(const IniDoc& doc, std::string_view section, std::string_view key, std::string& value);
// The value cut at maxLen bytes (never inside a double-byte character), or def.
std::string IniString(const IniDoc& doc, std::string_view section, std::string_view key, std::string_view def,
                      size_t maxLen = kNameField - 1);
// Optional blanks, an optional sign, then decimal digits up to the first other
// character; no digits give 0. A missing or empty value gives def.
i32 IniInt(const IniDoc& doc, std::string_view section, std::string_view key, i32 def);
// Integer rule of IniInt applied to a text.
i32 IniParseInt(std::string_view text);
// The keys of a section (of every section of that name) in file order, with
// their values.
std::vector<std::pair<std::string, std::string>> IniKeys(const IniDoc& doc, std::string_view section);
// Sets a key: replaces its first occurrence, or adds it at the end of its
// section, or adds the section at the end of the file.
void IniSet(IniDoc& doc, std::string_view section, std::string_view key, std::string_view value);
// Removes every section of that name with its keys.
void IniDeleteSection(IniDoc& doc, std::string_view section);
