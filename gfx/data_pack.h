// Data packs and data paths. A data folder's files may be members of packs:
// files in the game folder named after the folder, with any text after it,
// ending in ".dat" (bg.dat, bg2.dat, bg_add.dat for the folder "bg"). Packs
// are taken in name order (ASCII case folded) and the last one that holds a
// member wins; member names compare exactly.
#pragma once
#include <string>
#include <vector>

#include "../platform/plat_types.h"

constexpr size_t kPackEntrySize = 268;

struct PackMember {
    std::string PackPath; // the pack's full path, or its bare file name
    u32 Offset = 0;       // of the member's data from the start of the pack file
    u32 Size = 0;
    char Name[kNameField] = {};
};

// The game folder (the start-up's ExeFolder) that the packs and the loose
// data files resolve in: passed in by start-up before the first lookup.
void SetDataGameFolder(const std::string& folder);

// Folder names are CP932 game names relative to the game folder.
bool PackExists(const char* folder);
// name is "folder\file"; false when no pack of the folder holds file.
bool FindPackMember(const char* name, std::string& outPath, u32* outOffset, u32* outSize, bool fullPath);
// Every member whose name after its first '.' equals extension, over all packs
// of the folder; a name met again in a later pack replaces the earlier entry.
bool ListPackMembers(const char* folder, std::vector<PackMember>& out, const char* extension, bool fullPath);
// The relative form (sound files): a pack's bare name when found, otherwise
// the game name folder\file (file alone for an empty folder without packs).
void ResolveDataPath(bool packFlag, const char* folder, const char* file, std::string& outPath, u32* outOffset,
                     u32* outSize);
// The absolute form (pictures, masks, animation files): the pack's full path
// when found, otherwise the loose file resolved inside the game folder (the
// unresolved full name when it does not exist), through the index of the
// data folders when it has been built.
void ResolveDataPathInBase(bool packFlag, const char* folder, const char* file, std::string& outPath,
                           u32* outOffset, u32* outSize);

// The packs of a folder in the order they are searched (full paths).
std::vector<std::string> PackFilesOf(const char* folder);
// Parses a pack index. An entry whose data would lie outside the file (or
// whose offset wraps) is kept but marked: a lookup that meets it first finds
// nothing in that pack.
struct PackIndexEntry {
    std::string Name; // at most 260 bytes, up to its NUL
    u32 Offset;       // absolute, in the pack file
    u32 Size;
    bool InBounds;
};
bool ReadPackIndex(const std::string& packPath, std::vector<PackIndexEntry>& out);
bool ParsePackIndex(const u8* head, size_t headSize, u64 fileSize, std::vector<PackIndexEntry>& out);

// Indexes the game folder and the data folders named in the configuration,
// once at start-up, for the loose-file lookups of ResolveDataPathInBase.
void BuildDataFolderIndex();
void FreeDataFolderIndex();
