// The memory cap of the picture fuzz targets: pictures of more than this
// many bytes of rows and mask are refused, as larger ones are by the engine,
// so that every input stays cheap.
#pragma once
#include "gfx/cg_buffer.h"

constexpr u64 kFuzzPictureBytes = u64(16) << 20;

// The tables of the game the save and global-file fuzz targets read for:
// small, so that a whole save fits the fuzzer's input length.
#include "script/global_data.h"
#include "script/local_save_image.h"

constexpr u16 kFuzzScriptSeen = 0;
constexpr u32 kFuzzScriptSize = 4096;

inline LocalSaveLimits FuzzLocalSaveLimits()
{
    LocalSaveLimits L;
    L.DIKazu = 4;
    L.SIKazu = 2;
    L.CgCount = 2;
    L.MskCount = 1;
    L.LayerCount = 1;
    L.ButtonKazu = 2;
    L.BakLogKazuMax = 4;
    L.ChannelCount = 2;
    L.SelRows = 2;
    L.Identity = "lfuzz";
    L.ScriptSize = [](u16 seen) -> u32 { return seen == kFuzzScriptSeen ? kFuzzScriptSize : 0; };
    return L;
}

inline GlobalLimits FuzzGlobalLimits()
{
    GlobalLimits L;
    L.DGKazu = 4;
    L.SGKazu = 2;
    L.KoeVolumeKazu = 3;
    L.Identity = "gfuzz";
    return L;
}
