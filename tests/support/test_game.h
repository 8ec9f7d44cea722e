// Test fixtures: temporary folders and game folders made by the tools.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/plat_types.h"
#include "script_asm.h"

// A fresh temporary folder, removed with its contents when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path;
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

void WriteTextFile(const std::string& path, const std::string& text);
void WriteBytesFile(const std::string& path, const std::vector<u8>& bytes);
std::string ReadTextFile(const std::string& path);
// The loudest sample of the last tailMs of a sound capture (16-bit stereo
// WAV); kWholeCapture: of all of it.
constexpr u32 kWholeCapture = 0;
i32 CapturePeak(const std::string& wavPath, u32 tailMs = 200);
// The lines of a save-state file ("Name=value") by name.
std::map<std::string, std::string> StateLines(const std::string& text);

// Writes <folder>/system.dat from its text form (the tools' format); fails
// the test on a bad text.
void WriteSystemDat(const std::string& folder, const std::string& text);

// The text of a small valid game: a 64x48 screen and the title given; its
// game-end handler is the label "end" of script 0.
std::string MinimalSysDatText(const std::string& title);

// Writes <game>/Vanu_Debug/Vanu_Debug.ini from UTF-8 text (stored as
// CP932, lines ended by CR LF).
void WriteDeveloperFile(const std::string& gameFolder, const std::string& text);
// The [Debug] section's first line for the minimal game: its developer key.
std::string MinimalDeveloperKeyLine();

// The key the minimal game's scripts carry.
ScriptKey MinimalScriptKey();
// Assembles a script of the text form (with its .seen line) into the game
// folder; fails the test on a bad text.
void WriteScript(const std::string& folder, const std::string& text, ScriptAsmResult* result = nullptr);
// A small game that runs: the minimal system.dat and a main script that
// idles until a close request ends the game.
void WriteMinimalGame(const std::string& folder, const std::string& title);
extern const char* const kIdleScriptText;

// The system.dat lines of a 320 x 240 game with a message window across the
// bottom (y 160..240, dark blue, its text at (16, 176) 288 x 56, the name
// above it), 40 layers of which 10..39 are the window's, the choice rows at
// 10..21 of that range, font 0 of 16 pixels and white text; title and
// variable stores left to the caller.
std::string WindowGameLines();

