// Picture files: "VANUCG00" (run-length coded rows and mask) and "VANUCG01"
// (an image file for the platform decoder, with an optional mask image),
// loose or at an offset inside a pack. Every loader empties its target first
// and leaves it empty on failure; none shows a message.
#pragma once
#include <string>

#include "../platform/plat_file.h"
#include "cg_buffer.h"

constexpr size_t kCg01HeadSize = 16;
// The first floor(N / kPayloadHeadDivisor) bytes of a VANUCG01 payload are
// stored exclusive-or'ed with their index.
constexpr u32 kPayloadHeadDivisor = 5;

// Compares the 8 magic bytes as "VANU" and the given tail.
bool MagicIs(const u8* data, size_t size, const char* magic8);

// Expands a VANUCG00 image; false (target empty) for a broken header.
bool DecodeCg00(CgBuffer* cg, const u8* data, size_t size);
// Decodes a VANUCG01 image held in memory (payloads still coded).
bool DecodeCg01(CgBuffer* cg, const u8* data, size_t size);
void UncodePayloadHead(u8* data, size_t size);
// Takes a copy of an expanded block (as a block-backed buffer holds it).
bool WrapCg00(CgBuffer* cg, const u8* data, size_t size);

// The entry point: dispatches on the magic at offset. size 0: the whole file.
bool LoadCgFile(CgBuffer* cg, const std::string& path, u64 offset, u32 size);
bool LoadCgFromHandle(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size);
bool LoadCg00FileAt(CgBuffer* cg, const std::string& path, u64 offset, u32 size);
bool LoadCg01FileAt(CgBuffer* cg, const std::string& path, u64 offset, u32 size);
// Whole files; the file name field takes the name after the last separator.
bool LoadCg00File(CgBuffer* cg, const std::string& path);
bool LoadCg01File(CgBuffer* cg, const std::string& path);
// Through an open file; size 0 fails at once and leaves the target alone.
bool LoadCg00At(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size);
bool LoadCg01At(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size);
