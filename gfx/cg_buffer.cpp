// Picture buffers: creation in the three backings, copies, fills, pixel and
// mask addressing, release.
#include "cg_buffer.h"

#include <cstdlib>
#include <cstring>

#include "../platform/plat_image.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_text.h"
#include "paint_bands.h"

// Builds, copies, fills, addresses and releases picture buffers whose rows lie bottom up, three
// bytes to a pixel. A creator first releases what the buffer held, allocates zeroed memory through
// AllocPictureBlock, writes the packed header and only then sets the buffer's pointers. Those
// pointers record ownership: ReleaseCgBuffer decides from Block, Dib and Gdip what to free, so
// they must match how the memory was obtained. The mask's shape depends on the backing, and
// CgMaskLayout hides the difference from the addressing functions.
CgIo GlobalCgIo;
// Read by both PictureFits and AllocPictureBlock, so a change takes effect at the next creation.
// It has to stay below 4 GiB, because the creators multiply row bytes by height in 32 bits once
// the check has passed.
u64 PictureByteLimit = kMaxPictureBytes;

namespace {

const CpText MsgImageInitFailed("画像処理の初期化に失敗しました");

// Fields not passed in, the origin among them, go out with CgHeader's defaults. ReadCgHeader
// decodes through the same XferCgHeader, which keeps both directions in one layout.
void PutHeader(u8* at, const char* magic, u16 w, u16 h, u32 imageBytes, u32 maskBytes)
{
    CgHeader hd;
    std::memcpy(hd.Magic, magic, kCgMagicSize);
    hd.Width = w;
    hd.Height = h;
    hd.ImageBytes = imageBytes;
    hd.MaskBytes = maskBytes;
    LeWriter wr;
    XferCgHeader(wr, hd);
    std::memcpy(at, wr.Out.data(), kCgHeaderSize);
}

void PutBitmapInfo(u8* at, u16 w, u16 h)
{
    BitmapInfo bi;
    bi.Width = w;
    bi.Height = h;
    bi.SizeImage = CgRowBytes(w) * u32(h);
    LeWriter wr;
    XferBitmapInfo(wr, bi);
    std::memcpy(at, wr.Out.data(), kBitmapInfoSize);
}

} // namespace

// The sum runs in 64 bits because the largest sides overflow 32: 65535 x 65535 pixels at three
// bytes are about 12.9 billion bytes. extraPerPixel counts a mask bitmap that is stored apart from
// the image.
bool PictureFits(u32 w, u32 h, bool withMask, u32 extraPerPixel)
{
    if (w > 0xFFFF || h > 0xFFFF) return false; // the header's sides are 16 bits
    u64 bytes = u64(CgRowBytes(w)) * h + (withMask ? u64(w) * h : 0) + u64(extraPerPixel) * w * h;
    return bytes <= PictureByteLimit;
}

u8* AllocPictureBlock(u64 bytes)
{
    // PictureFits counts only pixels and mask. Without this allowance a picture exactly at the
    // limit would pass there and then fail here for its headers.
    constexpr u64 kHeadRoom = kCgHeaderSize + kBitmapInfoSize + kCgSpareBytes + 1;
    // Null means failure to every caller, so an empty picture asks for one byte rather than none.
    if (bytes == 0 || bytes > PictureByteLimit + kHeadRoom) return nullptr;
    return static_cast<u8*>(std::calloc(1, static_cast<size_t>(bytes)));
}

void CgIoInit()
{
    GlobalCgIo.DecoderReady = PlatImageInit();
    if (!GlobalCgIo.DecoderReady) PlatMessageBox(MsgImageInitFailed.Cp(), "", PlatBoxKind::Ok, IDOK);
}

// Clearing the flag makes a second call do nothing, and after a failed start there is no shutdown.
void CgIoFree()
{
    if (GlobalCgIo.DecoderReady) PlatImageShutdown();
    GlobalCgIo.DecoderReady = false;
}

CgHeader ReadCgHeader(const CgBuffer& cg)
{
    CgHeader h;
    if (!cg.Header) return h;
    LeReader r(cg.Header, kCgHeaderSize);
    XferCgHeader(r, h);
    return h;
}

// Replaces the whole header, so a caller changing one field reads it first, as AttachMaskBitmap
// does.
void WriteCgHeader(CgBuffer& cg, const CgHeader& h)
{
    if (!cg.Header) return;
    LeWriter w;
    XferCgHeader(w, h);
    std::memcpy(cg.Header, w.Out.data(), kCgHeaderSize);
}

CgBacking CgBackingOf(const CgBuffer& cg)
{
    if (!cg.Block) return CgBacking::None;
    if (cg.Dib) return CgBacking::DibCg;
    if (cg.Gdip) return CgBacking::GdipCg;
    return CgBacking::BlockCg;
}

// A Gdip mask is a bitmap with the image's stride, of which the first byte of each pixel is read;
// other masks are packed bytes without row padding. Column 5 is thus at byte 15 of a row in the
// one and at byte 5 in the other.
CgMaskView CgMaskLayout(const CgBuffer& cg)
{
    CgMaskView v;
    if (!cg.Block || !cg.Mask) return v;
    v.Base = cg.Mask;
    if (cg.Gdip) {
        v.Pitch = cg.Gdip->Stride;
        v.Step = 3;
    } else {
        v.Pitch = CgWidth(cg);
        v.Step = 1;
    }
    return v;
}

// The old name is freed before the new one is read, so name must not point into field. A null name
// just clears it and counts as success.
bool SetCgFileName(char*& field, const char* name)
{
    std::free(field);
    field = nullptr;
    if (!name) return true;
    field = static_cast<char*>(std::calloc(1, kNameField));
    if (!field) return false;
    // strncpy writes no terminator when the name fills the space; the last byte is still zero from
    // calloc.
    std::strncpy(field, name, kNameField - 1);
    return true;
}

bool CreateBlankCg(CgBuffer* cg, u16 w, u16 h, bool withMask)
{
    ReleaseCgBuffer(cg);
    if (!PictureFits(w, h, withMask)) return false;
    u32 rows = CgRowBytes(w) * u32(h);
    // The image size includes the bitmap info and the spare bytes, so the mask starts right after
    // header plus ImageBytes. CopyCg relies on this to find it.
    u32 imageBytes = u32(kBitmapInfoSize) + rows + u32(kCgSpareBytes);
    u32 maskBytes = withMask ? u32(w) * h : 0;
    u8* block = AllocPictureBlock(u64(kCgHeaderSize) + imageBytes + maskBytes);
    if (!block) return false;
    PutHeader(block, kCgMagicBlock, w, h, imageBytes, maskBytes);
    PutBitmapInfo(block + kCgHeaderSize, w, h);
    cg->Block = cg->Header = block;
    cg->BitmapInfo = block + kCgHeaderSize;
    cg->Pixels = block + kCgHeaderSize + kBitmapInfoSize;
    cg->Mask = withMask ? block + kCgHeaderSize + imageBytes : nullptr;
    return true;
}

bool CreateDibCg(CgBuffer* cg, u16 w, u16 h)
{
    ReleaseCgBuffer(cg);
    if (!PictureFits(w, h, false)) return false;
    u32 rows = CgRowBytes(w) * u32(h);
    u8* block = AllocPictureBlock(kCgHeaderSize);
    auto* dib = new (std::nothrow) DibCgBlock;
    u8* bits = AllocPictureBlock(rows ? rows : 1);
    // All three allocations are tried before the test, and freeing a null pointer does nothing, so
    // one branch cleans up any mix of failures.
    if (!block || !dib || !bits) {
        std::free(block);
        std::free(bits);
        delete dib;
        return false;
    }
    PutHeader(block, kCgMagicBlock, w, h, rows, 0);
    PutBitmapInfo(dib->BitmapInfo, w, h);
    dib->Bits = bits;
    cg->Block = cg->Header = block;
    cg->BitmapInfo = dib->BitmapInfo;
    cg->Pixels = bits;
    cg->Dib = dib;
    return true;
}

bool CreateGdipCg(CgBuffer* cg, u16 w, u16 h, bool withMask)
{
    ReleaseCgBuffer(cg);
    // The mask bitmap costs three bytes a pixel, so it is counted as extra rather than as a
    // one-byte mask.
    if (!PictureFits(w, h, false, withMask ? 3 : 0)) return false;
    u32 stride = CgRowBytes(w);
    u32 rows = stride * u32(h);
    u8* block = AllocPictureBlock(kCgHeaderSize + kBitmapInfoSize + kCgSpareBytes);
    auto* gd = new (std::nothrow) GdipCgBlock;
    u8* bits = AllocPictureBlock(rows ? rows : 1);
    if (!block || !gd || !bits) {
        std::free(block);
        std::free(bits);
        delete gd;
        return false;
    }
    PutHeader(block, kCgMagicImage, w, h, rows, 0);
    PutBitmapInfo(block + kCgHeaderSize, w, h);
    gd->ImageBits = bits;
    gd->Stride = stride;
    cg->Block = cg->Header = block;
    cg->BitmapInfo = block + kCgHeaderSize;
    cg->Pixels = bits;
    cg->Gdip = gd;
    // The header above says zero mask bytes; attaching writes the real size, which FillCgMask
    // needs for its length.
    if (withMask && !AttachMaskBitmap(cg)) {
        ReleaseCgBuffer(cg);
        return false;
    }
    if (withMask) FillCgMask(cg, 0); // a new bitmap starts clear
    return true;
}

// Reuses the memory when size, backing and mask presence all match, and otherwise creates afresh.
// A caller passing keptUncleared may get the old pixels and mask back, flagged true, and must then
// overwrite them itself; with null the kept picture is cleared.
bool RemakeGdipCg(CgBuffer* cg, u16 w, u16 h, bool withMask, bool* keptUncleared)
{
    if (keptUncleared) *keptUncleared = false;
    bool same = cg->Block && cg->Gdip && !cg->Dib && CgWidth(*cg) == w && CgHeight(*cg) == h &&
                (cg->Mask != nullptr) == withMask && cg->Gdip->ImageBits == cg->Pixels;
    if (!same) return CreateGdipCg(cg, w, h, withMask);
    u32 rows = cg->Gdip->Stride * u32(h);
    std::free(cg->FileName);
    cg->FileName = nullptr;
    PutHeader(cg->Block, kCgMagicImage, w, h, rows, withMask ? rows : 0);
    PutBitmapInfo(cg->BitmapInfo, w, h);
    if (keptUncleared) {
        *keptUncleared = true;
        return true;
    }
    std::memset(cg->Pixels, 0, rows);
    if (withMask) FillCgMask(cg, 0);
    return true;
}

bool AttachMaskBitmap(CgBuffer* cg)
{
    // A second mask would overwrite the pointer to the first and leak it.
    if (!cg->Block || !cg->Gdip || cg->Mask) return false;
    u32 rows = cg->Gdip->Stride * CgHeight(*cg);
    u8* bits = AllocPictureBlock(rows ? rows : 1);
    if (!bits) return false;
    // An attached mask starts at 255 everywhere; CreateGdipCg sets its own back to 0 afterwards.
    std::memset(bits, 0xFF, rows);
    cg->Gdip->MaskBits = bits;
    cg->Mask = bits;
    CgHeader h = ReadCgHeader(*cg);
    h.MaskBytes = rows;
    WriteCgHeader(*cg, h);
    return true;
}

bool CreateMaskPlane(MskBuffer* msk, u16 w, u16 h)
{
    ReleaseMsk(msk);
    u8* block = AllocPictureBlock(u64(kMskHeaderSize) + u64(w) * h + 1);
    if (!block) return false;
    // Sides are stored low byte first: a width of 300 becomes 44, 1.
    block[kMskOffWidth] = u8(w);
    block[kMskOffWidth + 1] = u8(w >> 8);
    block[kMskOffHeight] = u8(h);
    block[kMskOffHeight + 1] = u8(h >> 8);
    msk->Block = msk->Header = block;
    msk->Pixels = block + kMskHeaderSize;
    return true;
}

// Pixels and Mask are never freed themselves, since they point into Block or at bits owned by Dib
// or Gdip. The final reset makes a repeated release harmless.
void ReleaseCgBuffer(CgBuffer* cg)
{
    if (cg->Block) {
        if (cg->Dib) std::free(cg->Dib->Bits);
        delete cg->Dib;
        std::free(cg->Block);
        std::free(cg->FileName);
        if (cg->Gdip) {
            std::free(cg->Gdip->MaskBits);
            std::free(cg->Gdip->ImageBits);
        }
        delete cg->Gdip;
    } else {
        std::free(cg->FileName);
    }
    *cg = CgBuffer();
}

void ReleaseMsk(MskBuffer* msk)
{
    std::free(msk->Block);
    std::free(msk->FileName);
    *msk = MskBuffer();
}

bool CopyCg(CgBuffer* dest, const CgBuffer* src)
{
    // Must come before the release, which would otherwise destroy the source.
    if (dest == src) return src->Block != nullptr;
    ReleaseCgBuffer(dest);
    if (!src->Block || src->Dib) return false;
    CgHeader h = ReadCgHeader(*src);
    // The copy is built aside and handed over by plain assignment, so dest stays empty on any
    // failure and out must not be released after success.
    CgBuffer out;
    if (src->Gdip) {
        if (!CreateGdipCg(&out, h.Width, h.Height, src->Mask != nullptr)) return false;
        // Carries over the source's complete header, origin included, in place of the fresh one.
        std::memcpy(out.Block, src->Block, kCgHeaderSize + kBitmapInfoSize + kCgSpareBytes);
        std::memcpy(out.Pixels, src->Pixels, size_t(src->Gdip->Stride) * h.Height);
        if (src->Mask) std::memcpy(out.Mask, src->Mask, size_t(src->Gdip->Stride) * h.Height);
    } else {
        u64 size = u64(kCgHeaderSize) + h.ImageBytes + h.MaskBytes;
        u8* block = AllocPictureBlock(size);
        if (!block) return false;
        std::memcpy(block, src->Block, size_t(size));
        out.Block = out.Header = block;
        out.BitmapInfo = block + kCgHeaderSize;
        out.Pixels = block + (src->Pixels - src->Block);
        out.Mask = src->Mask ? block + kCgHeaderSize + h.ImageBytes : nullptr;
    }
    if (src->FileName && !SetCgFileName(out.FileName, src->FileName)) {
        ReleaseCgBuffer(&out);
        return false;
    }
    *dest = out;
    return true;
}

bool CopyCgPixels(CgBuffer* dest, const CgBuffer* src)
{
    if (!dest->Block || !src->Block || dest->Mask || src->Mask) return false;
    u32 w = CgWidth(*dest), h = CgHeight(*dest);
    // Pictures of another size are refused rather than read past their end.
    if (CgWidth(*src) != w || CgHeight(*src) != h) return false;
    size_t stride = CgRowBytes(w);
    ForEachBand(0, i32(h), w, [&](i32 top, i32 bottom) -> u8 {
        // Bands count rows in memory order here, not picture order; that is sound because both
        // pictures have the same height and stride.
        std::memcpy(dest->Pixels + size_t(top) * stride, src->Pixels + size_t(top) * stride,
                    stride * size_t(bottom - top));
        return 0;
    });
    return true;
}

bool FillCgRect(CgBuffer* cg, const Rect* r, u32 colour)
{
    if (!cg->Block) return false;
    i32 w = i32(CgWidth(*cg)), h = i32(CgHeight(*cg));
    i32 l = r->left < 0 ? 0 : r->left, t = r->top < 0 ? 0 : r->top;
    i32 rr = r->right > w ? w : r->right, b = r->bottom > h ? h : r->bottom;
    if (l >= rr || t >= b) return true;
    // The lowest byte goes first: 0x112233 is stored as 33 22 11.
    u8 px[3] = {u8(colour), u8(colour >> 8), u8(colour >> 16)};
    size_t stride = CgRowBytes(u32(w));
    size_t bytes = 3 * size_t(rr - l);
    // Each band fills its first row from a pattern of four pixels and copies
    // it into its other rows (the paint pass fills its update area every
    // frame).
    u8 pattern[12];
    for (size_t i = 0; i < sizeof pattern; ++i) pattern[i] = px[i % 3];
    ForEachBand(t, b, rr - l, [&](i32 top, i32 bottom) -> u8 {
        u8* first = cg->Pixels + size_t(h - 1 - top) * stride + 3 * size_t(l);
        size_t i = 0;
        for (; i + sizeof pattern <= bytes; i += sizeof pattern) std::memcpy(first + i, pattern, sizeof pattern);
        // Twelve is a multiple of three, so i % 3 stays in step: five pixels are 15 bytes, one
        // pattern and then three single bytes.
        for (; i < bytes; ++i) first[i] = px[i % 3];
        for (i32 y = top + 1; y < bottom; ++y)
            std::memcpy(cg->Pixels + size_t(h - 1 - y) * stride + 3 * size_t(l), first, bytes);
        return 0;
    });
    return true;
}

bool FillCgMask(CgBuffer* cg, u8 value)
{
    if (!cg->Block || !cg->Mask) return false;
    // The length comes from the header, so for a Gdip mask all three bytes of a pixel and the row
    // padding are set too.
    std::memset(cg->Mask, value, CgHeaderU32(*cg, kCgOffMaskBytes));
    return true;
}

bool FillMsk(MskBuffer* msk, u8 value)
{
    if (!msk->Block) return false;
    std::memset(msk->Pixels, value, size_t(MskWidth(*msk)) * MskHeight(*msk));
    return true;
}

// Row 0 is the last in memory: with a height of 4, pixel (2, 0) lies three strides and 6 bytes in.
// A negative coordinate turns into a huge unsigned one and yields null.
u8* CgPixelPtr(const CgBuffer* cg, u32 x, u32 y)
{
    u32 w = CgWidth(*cg), h = CgHeight(*cg);
    if (!cg->Block || x >= w || y >= h) return nullptr;
    return cg->Pixels + size_t(h - 1 - y) * CgRowBytes(w) + 3 * size_t(x);
}

u8* CgMaskPtr(const CgBuffer* cg, u32 x, u32 y)
{
    u32 w = CgWidth(*cg), h = CgHeight(*cg);
    if (!cg->Block || !cg->Mask || x >= w || y >= h) return nullptr;
    CgMaskView v = CgMaskLayout(*cg);
    return v.Base + size_t(h - 1 - y) * v.Pitch + v.Step * x;
}

u8* CgGetMaskAt(const CgBuffer* cg, u8* out, u32 x, u32 y)
{
    u8* p = CgMaskPtr(cg, x, y);
    *out = p ? *p : 0;
    return p;
}

u8 CgGetMask(const CgBuffer* cg, u32 x, u32 y)
{
    u8* p = CgMaskPtr(cg, x, y);
    return p ? *p : 0;
}

u8* MskPixelPtr(const MskBuffer* msk, i32 x, i32 y)
{
    i32 w = i32(MskWidth(*msk)), h = i32(MskHeight(*msk));
    if (!msk->Block || x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    return msk->Pixels + size_t(h - 1 - y) * size_t(w) + size_t(x);
}

u8 MskGetClamped(const MskBuffer* msk, i32 x, i32 y)
{
    i32 w = i32(MskWidth(*msk)), h = i32(MskHeight(*msk));
    // Zero sides must leave here, as clamping would give index -1. Otherwise the nearest edge
    // answers: at width 4, x = -3 reads column 0 and x = 9 column 3.
    if (!msk->Block || w == 0 || h == 0) return 0xFF;
    x = x < 0 ? 0 : (x >= w ? w - 1 : x);
    y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    return msk->Pixels[size_t(h - 1 - y) * size_t(w) + size_t(x)];
}
