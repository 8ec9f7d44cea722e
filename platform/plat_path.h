// Names from game data and saves: CP932 bytes with '\' (or '/') separators,
// compared as Windows compares them (ASCII letters only, without regard to
// case). They are resolved inside a base folder and never leave it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plat_types.h"

// Splits a game name into its components. False for a name that would leave
// its base folder: an absolute name, a drive, a ".." component. Empty
// components and "." are dropped. A 0x5C or 0x2F that is the second byte of a
// double-byte character is not a separator.
bool SplitGameName(std::string_view nameCp932, std::vector<std::string>& parts);

// Whether a directory entry (its name as stored on disk) matches one component
// of a game name: equal after ASCII folding either as the component's UTF-8
// form or as its raw bytes.
bool GameNameMatches(std::string_view entry, std::string_view partCp932, std::string_view partUtf8);

// A snapshot of the entries of read-only folders, taken once, so that names
// in them resolve without searching the disk. Folders it does not hold are
// searched on disk as usual.
struct GameFolderIndex;
// Adds folder (a native path) and, when recursive, the folders below it, to
// at most maxEntries entries in all.
void IndexGameFolder(GameFolderIndex& index, const std::string& folder, bool recursive, size_t maxEntries = 1u << 20);
GameFolderIndex* NewGameFolderIndex();
void FreeGameFolderIndex(GameFolderIndex* index);

// Resolves a game name inside base. With mustExist every component must be
// found; otherwise components that are not found take their UTF-8 form, so the
// result can be created. A name of kNameField bytes or more, or one that would
// leave base, is a missing file.
bool ResolveGamePath(const std::string& base, std::string_view nameCp932, std::string& out, bool mustExist = true,
                     const GameFolderIndex* index = nullptr);

// Joins native (UTF-8) path pieces with '/'.
std::string JoinPath(const std::string& a, const std::string& b);

// The user's data folder ($XDG_DATA_HOME or ~/.local/share) and the folder for
// lock files ($XDG_RUNTIME_DIR, or /tmp when it is unset).
std::string PlatDataHome();
std::string PlatRuntimeDir();
