// Picture buffers: the CgBuffer every picture of the engine lives in, the
// stand-alone rule masks (MskBuffer), the CG buffer and mask table entries,
// and the operations that create, copy, fill, address and release them.
//
// Pixels are 24-bit B, G, R, rows bottom-up, each row padded to 4 bytes.
// The CgBuffer record itself is in base/cg_record.h.
#pragma once
#include "../platform/plat_types.h"
#include "../base/byte_io.h"
#include "../base/cg_record.h"
#include "../base/engine_constants.h"
#include "../base/locks.h"

// The 40-byte header at the front of every image block, and of a VANUCG00
// file.
constexpr size_t kCgMagicSize = 8;
constexpr char kCgMagicBlock[] = "VANUCG00"; // block-backed and DIB-backed buffers
constexpr char kCgMagicImage[] = "VANUCG01"; // buffers held by the image library
constexpr size_t kCgHeaderSize = 40;
constexpr size_t kBitmapInfoSize = 40;   // a BITMAPINFOHEADER
constexpr size_t kCgSpareBytes = 4;      // after the rows of a block-backed buffer
constexpr u16 kBitmapBitCount = 24;
constexpr size_t kCgOffWidth = 12, kCgOffHeight = 14, kCgOffMaskBytes = 28;

struct CgHeader {
    char Magic[kCgMagicSize] = {};
    u16 OriginX = 0, OriginY = 0;
    u16 Width = 0, Height = 0;
    i32 MarginX = 0, MarginY = 0; // rotation margins
    u32 ImageBytes = 0;
    u32 MaskBytes = 0;
    i32 Reserved0 = 0, Reserved1 = 0;
};

template <class S, class H> constexpr void XferCgHeader(S& s, H& h)
{
    s.Raw("Magic", h.Magic, kCgMagicSize);
    s.Field("OriginX", h.OriginX);
    s.Field("OriginY", h.OriginY);
    s.Field("Width", h.Width);
    s.Field("Height", h.Height);
    s.Field("MarginX", h.MarginX);
    s.Field("MarginY", h.MarginY);
    s.Field("ImageBytes", h.ImageBytes);
    s.Field("MaskBytes", h.MaskBytes);
    s.Field("Reserved0", h.Reserved0);
    s.Field("Reserved1", h.Reserved1);
}

constexpr size_t CgHeaderStoredSize()
{
    LeSizer s;
    CgHeader h;
    XferCgHeader(s, h);
    return s.Size;
}
static_assert(CgHeaderStoredSize() == kCgHeaderSize);

// The BITMAPINFOHEADER fields the engine reads and writes.
struct BitmapInfo {
    u32 Size = kBitmapInfoSize;
    i32 Width = 0, Height = 0;
    u16 Planes = 1, BitCount = kBitmapBitCount;
    u32 Compression = 0, SizeImage = 0;
    i32 XPelsPerMeter = 0, YPelsPerMeter = 0;
    u32 ClrUsed = 0, ClrImportant = 0;
};

template <class S, class B> constexpr void XferBitmapInfo(S& s, B& b)
{
    s.Field("Size", b.Size);
    s.Field("Width", b.Width);
    s.Field("Height", b.Height);
    s.Field("Planes", b.Planes);
    s.Field("BitCount", b.BitCount);
    s.Field("Compression", b.Compression);
    s.Field("SizeImage", b.SizeImage);
    s.Field("XPelsPerMeter", b.XPelsPerMeter);
    s.Field("YPelsPerMeter", b.YPelsPerMeter);
    s.Field("ClrUsed", b.ClrUsed);
    s.Field("ClrImportant", b.ClrImportant);
}

constexpr size_t BitmapInfoStoredSize()
{
    LeSizer s;
    BitmapInfo b;
    XferBitmapInfo(s, b);
    return s.Size;
}
static_assert(BitmapInfoStoredSize() == kBitmapInfoSize);

// A DIB-backed picture: the pixel rows of a screen-size buffer the presenter
// reads and the text code draws on, with its own bitmap info.
struct DibCgBlock {
    u8 BitmapInfo[kBitmapInfoSize + 4] = {}; // header and one colour entry
    u8* Bits = nullptr;
};

// A picture held by the image library: its rows and, when it has one, the
// mask as 24-bit rows of the same stride whose first byte is the value.
struct GdipCgBlock {
    u8* ImageBits = nullptr;
    u8* MaskBits = nullptr;
    u32 Stride = 0;
};

enum class CgBacking : u8 { None, BlockCg, DibCg, GdipCg };

// Rule masks: a 14-byte header laid out as a VANUMSK0 file's, then w*h bytes,
// rows bottom-up without gaps.
constexpr size_t kMskHeaderSize = 14;
constexpr size_t kMskOffWidth = 10, kMskOffHeight = 12;

struct MskBuffer {
    char* FileName = nullptr;
    u8* Block = nullptr;
    u8* Header = nullptr;
    u8* Pixels = nullptr; // Block + 14
};

struct CgSlot {
    char Name[kNameField] = {}; // empty: unnamed
    CgBuffer Cg;
};

struct MskSlot {
    char Name[kNameField] = {};
    MskBuffer Msk;
};

// The image decoder's start-up state and the lock every picture loader holds
// while it decodes.
struct CgIo {
    bool DecoderReady = false;
    CsLock CgIoLock;
};
extern CgIo GlobalCgIo;

// Starts the image decoder; on failure shows "画像処理の初期化に失敗しました"
// and goes on.
void CgIoInit();
void CgIoFree();

inline u32 CgRowBytes(u32 w) { return (3 * w + 3) & ~3u; }

inline u16 CgHeaderU16(const CgBuffer& cg, size_t off) { return u16(cg.Header[off] | (cg.Header[off + 1] << 8)); }
inline u32 CgHeaderU32(const CgBuffer& cg, size_t off)
{
    return u32(cg.Header[off]) | u32(cg.Header[off + 1]) << 8 | u32(cg.Header[off + 2]) << 16 |
           u32(cg.Header[off + 3]) << 24;
}
inline u32 CgWidth(const CgBuffer& cg) { return cg.Block ? CgHeaderU16(cg, kCgOffWidth) : 0; }
inline u32 CgHeight(const CgBuffer& cg) { return cg.Block ? CgHeaderU16(cg, kCgOffHeight) : 0; }
CgHeader ReadCgHeader(const CgBuffer& cg);
void WriteCgHeader(CgBuffer& cg, const CgHeader& h);
CgBacking CgBackingOf(const CgBuffer& cg);

// Address of the mask byte of (x, y) (top-down) and the step between the
// mask bytes of neighbouring pixels: 1 for the 8-bit plane, 3 for a mask
// held by the image library.
struct CgMaskView {
    u8* Base = nullptr; // bottom row
    size_t Pitch = 0;
    size_t Step = 0;
};
CgMaskView CgMaskLayout(const CgBuffer& cg);

// The most rows and mask one picture may take: kMaxPictureBytes, lowered by
// the fuzz targets to keep each input cheap. Set before any picture is made.
extern u64 PictureByteLimit;
// True when a picture of w x h, with its mask plane when withMask and
// extraPerPixel more bytes a pixel, is within PictureByteLimit.
bool PictureFits(u32 w, u32 h, bool withMask, u32 extraPerPixel = 0);
// A zeroed heap block for a picture of at most PictureByteLimit of rows and
// mask plus its headers; null when it is larger or cannot be had.
u8* AllocPictureBlock(u64 bytes);

bool CreateBlankCg(CgBuffer* cg, u16 w, u16 h, bool withMask);
bool CreateDibCg(CgBuffer* cg, u16 w, u16 h);
bool CreateGdipCg(CgBuffer* cg, u16 w, u16 h, bool withMask);
// The same picture as CreateGdipCg makes, in the pages cg already holds
// when it is an image-library picture of that size and kind (a render
// target drawn again at every frame keeps its memory). With keptUncleared
// given, kept pages keep their pixel and mask bytes (for a caller that
// writes every one) and it tells whether they were kept.
bool RemakeGdipCg(CgBuffer* cg, u16 w, u16 h, bool withMask, bool* keptUncleared = nullptr);
bool AttachMaskBitmap(CgBuffer* cg);
bool CreateMaskPlane(MskBuffer* msk, u16 w, u16 h);
void ReleaseCgBuffer(CgBuffer* cg);
void ReleaseMsk(MskBuffer* msk);
// Sets the file name field (a 260-byte copy, cut to 259 bytes).
bool SetCgFileName(char*& field, const char* name);

bool CopyCg(CgBuffer* dest, const CgBuffer* src);
bool CopyCgPixels(CgBuffer* dest, const CgBuffer* src);
bool FillCgRect(CgBuffer* cg, const Rect* r, u32 colour);
bool FillCgMask(CgBuffer* cg, u8 value);
bool FillMsk(MskBuffer* msk, u8 value);

u8* CgPixelPtr(const CgBuffer* cg, u32 x, u32 y);
u8* CgMaskPtr(const CgBuffer* cg, u32 x, u32 y);
u8* CgGetMaskAt(const CgBuffer* cg, u8* out, u32 x, u32 y);
u8 CgGetMask(const CgBuffer* cg, u32 x, u32 y);

inline u32 MskWidth(const MskBuffer& m) { return m.Block ? u32(m.Header[kMskOffWidth] | m.Header[kMskOffWidth + 1] << 8) : 0; }
inline u32 MskHeight(const MskBuffer& m)
{
    return m.Block ? u32(m.Header[kMskOffHeight] | m.Header[kMskOffHeight + 1] << 8) : 0;
}
u8* MskPixelPtr(const MskBuffer* msk, i32 x, i32 y);
u8 MskGetClamped(const MskBuffer* msk, i32 x, i32 y);
