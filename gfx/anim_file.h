// Animation files: a frame table and the frames' pictures, at any offset of
// a file (usually a pack member).
#pragma once
#include <string>
#include <vector>

#include "cg_buffer.h"

constexpr size_t kAnimHeadSize = 12;
constexpr size_t kAnimEntrySize = 12;

struct AnimFrameEntry {
    u32 Offset = 0; // from the data base
    u32 Size = 0;
    u32 Delay = 0;  // ms
};

struct AnimIndex {
    u32 TableBytes = 0; // T as stored
    u32 Count = 0;
    u32 LoopStart = 0;
    u64 DataBase = 0;   // offset + 12 + T
    std::vector<AnimFrameEntry> Table; // Count entries
};

// Reads the head and the frame table. An unopenable file, or a count the
// file cannot hold, writes nothing (callers start from an empty index, which
// reads as an animation without frames). A table length short of 12 entries'
// worth leaves the missing entries 0.
bool AnimFileReadIndex(const std::string& path, u64 offset, AnimIndex& out);
// Parses an index from the bytes at the animation's start (the head and as
// much of the table as is read); available is how much the file holds from
// there.
bool ParseAnimIndex(const u8* data, size_t size, u64 available, u64 offset, AnimIndex& out);
// How many bytes from the animation's start ParseAnimIndex reads, from the
// head; 0 for a count the file cannot hold.
size_t AnimIndexBytes(const u8* head, u64 available);
bool AnimFileLoadFrame(CgBuffer* cg, const std::string& path, u64 offset, u32 frame);
bool AnimFileLoadLast(CgBuffer* cg, const std::string& path, u64 offset, u32* frame);
