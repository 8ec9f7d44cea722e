// The picture record, CgBuffer: the pointers every picture of the engine is
// reached through. gfx/ creates, copies, addresses and releases what they
// point to (gfx/cg_buffer.h); the records of the layers below it, such as the
// window styles of the configuration, only hold their pictures in one.
//
// A CgBuffer is a plain record moved between owners by copying it whole;
// after such a move exactly one record owns the pointers.
#pragma once
#include "../platform/plat_types.h"

struct DibCgBlock;
struct GdipCgBlock;

struct CgBuffer {
    char* FileName = nullptr; // 260 bytes, or null
    u8* Block = nullptr;      // non-null: the buffer holds a picture
    u8* BitmapInfo = nullptr;
    u8* Pixels = nullptr;     // first byte of the bottom row
    u8* Header = nullptr;     // the CgHeader (equals Block)
    u8* Mask = nullptr;
    DibCgBlock* Dib = nullptr;
    GdipCgBlock* Gdip = nullptr;
};
