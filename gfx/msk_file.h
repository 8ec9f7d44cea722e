// Rule masks: "VANUMSK0" files, loose or at an offset inside a pack.
#pragma once
#include <string>

#include "cg_buffer.h"

constexpr char kMskMagic[] = "VANUMSK0";
constexpr u8 kMskVersion = '0';
constexpr size_t kMskOffVersion = 8;

bool DecodeMsk(MskBuffer* msk, const u8* data, size_t size);
// Whole file; the file name field keeps the path that was passed in.
bool LoadMskFile(MskBuffer* msk, const std::string& path);
// size 0: the whole file; otherwise size bytes at offset, no file name.
bool LoadMskFileAt(MskBuffer* msk, const std::string& path, u64 offset, u32 size);
