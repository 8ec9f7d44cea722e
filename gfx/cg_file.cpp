// Readers of "VANUCG00" and "VANUCG01" pictures. Every size is checked
// against the data before it is used; pictures come out in the engine's
// layout (bottom-up rows padded to 4 bytes).
#include "cg_file.h"

#include <cstring>
#include <vector>

#include "../platform/plat_image.h"
#include "../platform/plat_text.h"
#include "run_length.h"

namespace {

// The name a whole-file loader keeps: the part after the last separator, as
// CP932.
const char* BaseName(const std::string& path, std::string& keep)
{
    // Both slash kinds count as separators, so "a/b\c.cg" gives "c.cg". A path without one is used
    // whole.
    size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // A name that cannot be converted is kept in its original bytes. The returned pointer points
    // into keep, so the caller's string must outlive its use.
    if (!Utf8ToCp932(name, keep)) keep = name;
    return keep.c_str();
}

bool ReadPart(const PlatFileHandle& file, u64 offset, u32 size, std::vector<u8>& out)
{
    u64 fileSize = 0;
    // The offset is tested first so that fileSize - offset cannot wrap. With a 100-byte file,
    // offset 90 and size 20, 20 > 10 fails here before anything is allocated.
    if (!PlatFileSize(file, fileSize) || offset > fileSize || size > fileSize - offset) return false;
    out.resize(size);
    return PlatReadAt(file, offset, out.data(), size);
}

bool ReadPartOfFile(const std::string& path, u64 offset, u32 size, std::vector<u8>& out)
{
    PlatFileHandle f;
    if (!PlatOpenRead(path, f)) return false;
    bool ok = ReadPart(f, offset, size, out);
    PlatClose(f);
    return ok;
}

bool NameAfterLoad(CgBuffer* cg, const std::string& path)
{
    std::string keep;
    if (SetCgFileName(cg->FileName, BaseName(path, keep))) return true;
    // The picture is already complete here, but false has to mean an empty target, so a failed
    // name copy gives the picture up too.
    ReleaseCgBuffer(cg);
    return false;
}

// Points a record into a block laid out as a VANUCG00 picture: header,
// bitmap info, rows, mask at 40 + image bytes.
void AdoptBlock(CgBuffer* cg, u8* block, u32 bitmapInfoSize, const CgHeader& h)
{
    cg->Block = cg->Header = block;
    cg->BitmapInfo = block + kCgHeaderSize;
    cg->Pixels = block + kCgHeaderSize + bitmapInfoSize;
    // ImageBytes counts the bitmap info as well as the rows, so the mask offset adds only the
    // header. A 5 x 2 picture has 16-byte rows, hence 32 bytes of rows. With a 40-byte info
    // ImageBytes is 72, the pixels start at 80 and the mask at 112.
    cg->Mask = h.MaskBytes ? block + kCgHeaderSize + h.ImageBytes : nullptr;
}

} // namespace

bool MagicIs(const u8* data, size_t size, const char* magic8)
{
    return size >= kCgMagicSize && std::memcmp(data, magic8, 4) == 0 && std::memcmp(data + 4, magic8 + 4, 4) == 0;
}

bool DecodeCg00(CgBuffer* cg, const u8* data, size_t size)
{
    ReleaseCgBuffer(cg);
    if (!MagicIs(data, size, kCgMagicBlock) || size < kCgHeaderSize + kBitmapInfoSize) return false;
    LeReader r(data, size);
    CgHeader h;
    XferCgHeader(r, h);
    BitmapInfo bi;
    XferBitmapInfo(r, bi);
    // The product needs 64 bits: at 65535 x 65535 a row takes 196608 bytes, and the rows together
    // pass the 32-bit range.
    u64 rows = u64(CgRowBytes(h.Width)) * h.Height;
    // The info may be longer than 40 bytes but must lie inside the data, because the memcpy below
    // takes all of it. The subtraction cannot wrap, since size is at least 80 by now.
    if (bi.Size < kBitmapInfoSize || bi.Size > size - kCgHeaderSize) return false;
    if (bi.Width != i32(h.Width) || bi.Height != i32(h.Height) || bi.Height <= 0 || bi.BitCount != kBitmapBitCount)
        return false;
    // This keeps the expanded rows in front of the mask. ImageBytes may be larger than needed, and
    // the surplus stays zero as the block comes zeroed.
    if (u64(h.ImageBytes) < u64(bi.Size) + rows) return false;
    // The mask is absent or exactly one byte a pixel. The product fits in 32 bits even for two
    // 16-bit maxima.
    if (h.MaskBytes != 0 && h.MaskBytes != u32(h.Width) * h.Height) return false;
    u8* block = AllocPictureBlock(u64(kCgHeaderSize) + h.ImageBytes + h.MaskBytes + 1);
    if (!block) return false;
    std::memcpy(block, data, kCgHeaderSize + bi.Size);
    AdoptBlock(cg, block, bi.Size, h);

    LeReader in(data, size);
    // A second reader starts from the front because the first stopped after the 40 known info
    // bytes, while the coded rows begin after bi.Size bytes.
    in.Skip(kCgHeaderSize + bi.Size);
    // The last two arguments give the pixels in a row and the padding after them: at width 5 a row
    // is 16 bytes, 15 of pixels and 1 of padding.
    ExpandRuns(in, cg->Pixels, size_t(h.Width) * h.Height, 3, h.Width, CgRowBytes(h.Width) - 3u * h.Width);
    // The mask runs follow the pixel runs in the same stream, so this call must come second and go
    // on with the same reader. The mask has no row padding, hence the zeros.
    if (cg->Mask) ExpandRuns(in, cg->Mask, h.MaskBytes, 1, 0, 0);
    return true;
}

bool WrapCg00(CgBuffer* cg, const u8* data, size_t size)
{
    ReleaseCgBuffer(cg);
    if (!MagicIs(data, size, kCgMagicBlock) || size < kCgHeaderSize + kBitmapInfoSize) return false;
    LeReader r(data, size);
    CgHeader h;
    XferCgHeader(r, h);
    u64 rows = u64(CgRowBytes(h.Width)) * h.Height;
    // Summed in 64 bits, so two large 32-bit sizes cannot wrap to a small need that would pass the
    // test against size. Bytes beyond need are ignored.
    u64 need = u64(kCgHeaderSize) + h.ImageBytes + h.MaskBytes;
    // The rows follow a 40-byte bitmap info, as every block the engine makes.
    if (u64(h.ImageBytes) < kBitmapInfoSize + rows || need > size) return false;
    if (h.MaskBytes != 0 && h.MaskBytes != u32(h.Width) * h.Height) return false;
    u8* block = AllocPictureBlock(need);
    if (!block) return false;
    std::memcpy(block, data, size_t(need));
    // Passes the fixed 40 instead of the Size field in the data, matching the room the test above
    // reserved for the info.
    AdoptBlock(cg, block, kBitmapInfoSize, h);
    return true;
}

void UncodePayloadHead(u8* data, size_t size)
{
    size_t coded = size / kPayloadHeadDivisor;
    // Exclusive-or undoes itself, so running this twice restores the coded bytes. The index is cut
    // to 8 bits: of 1300 bytes the first 260 are coded, and byte 257 is combined with 1.
    for (size_t i = 0; i < coded; ++i) data[i] ^= u8(i);
}

bool DecodeCg01(CgBuffer* cg, const u8* data, size_t size)
{
    ReleaseCgBuffer(cg);
    if (!MagicIs(data, size, kCgMagicImage) || size < kCg01HeadSize) return false;
    LeReader r(data + kCgMagicSize, size - kCgMagicSize);
    u32 n1 = r.U32(), n2 = r.U32();
    // n1 is checked before it is subtracted, so the second bound cannot wrap. Both payloads then
    // lie inside the data, one after the other.
    if (n1 > size - kCg01HeadSize || n2 > size - kCg01HeadSize - n1) return false;
    // The payload is copied because uncoding works in place and the input is const.
    std::vector<u8> payload(data + kCg01HeadSize, data + kCg01HeadSize + n1);
    UncodePayloadHead(payload.data(), payload.size());
    PlatImage image;
    if (!PlatDecodeImage(payload.data(), payload.size(), image, false, 0xFFFF, PictureByteLimit)) return false;
    PlatImage mask;
    if (n2) {
        payload.assign(data + kCg01HeadSize + n1, data + kCg01HeadSize + n1 + n2);
        // The mask payload is coded on its own: its index starts again at 0 and its coded part is
        // a fifth of n2.
        UncodePayloadHead(payload.data(), payload.size());
        if (!PlatDecodeImage(payload.data(), payload.size(), mask, false, 0xFFFF, PictureByteLimit)) return false;
    }
    // Both images are decoded before the target is built, so a broken mask image fails while cg is
    // still empty.
    if (!CreateGdipCg(cg, u16(image.Width), u16(image.Height), false)) return false;
    // One copy for all rows relies on the decoder's rows having the order and padding of the
    // picture's own.
    std::memcpy(cg->Pixels, image.Bgr.data(), image.Bgr.size());
    if (n2) {
        if (!AttachMaskBitmap(cg)) {
            ReleaseCgBuffer(cg);
            return false;
        }
        // A mask image of another size is fitted to the picture from the
        // top-left corner; what it does not cover is transparent.
        std::memset(cg->Mask, 0, size_t(cg->Gdip->Stride) * image.Height);
        u32 w = image.Width < mask.Width ? image.Width : mask.Width;
        u32 h = image.Height < mask.Height ? image.Height : mask.Height;
        for (u32 y = 0; y < h; ++y) {
            // Rows are stored bottom-up, so the top row has the highest index. With a picture 4
            // rows high and a mask of 2, mask rows 1 and 0 go to picture rows 3 and 2, and rows 1
            // and 0 keep the zeros.
            const u8* src = mask.Bgr.data() + size_t(mask.Height - 1 - y) * mask.Stride;
            u8* dst = cg->Mask + size_t(image.Height - 1 - y) * cg->Gdip->Stride;
            std::memcpy(dst, src, size_t(w) * 3);
        }
    }
    return true;
}

namespace {

using Decoder = bool (*)(CgBuffer*, const u8*, size_t);

// The loaders hold the decoder lock from before the file is read until the
// picture is complete.
bool LoadAt(Decoder decode, CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size)
{
    if (size == 0) return false;
    CsHold hold(GlobalCgIo.CgIoLock);
    // The decoder empties cg too, but a failed read never reaches it.
    ReleaseCgBuffer(cg);
    std::vector<u8> data;
    return ReadPart(file, offset, size, data) && decode(cg, data.data(), data.size());
}

bool LoadWhole(Decoder decode, CgBuffer* cg, const std::string& path)
{
    CsHold hold(GlobalCgIo.CgIoLock);
    ReleaseCgBuffer(cg);
    std::vector<u8> data;
    if (!PlatReadFile(path, data) || !decode(cg, data.data(), data.size())) return false;
    // The name is set last because decode starts by releasing cg. Loads of a part of a file set no
    // name.
    return NameAfterLoad(cg, path);
}

bool LoadFileAt(Decoder decode, CgBuffer* cg, const std::string& path, u64 offset, u32 size)
{
    // LoadWhole takes the decoder lock itself, so it is called before the hold below.
    if (size == 0) return LoadWhole(decode, cg, path);
    CsHold hold(GlobalCgIo.CgIoLock);
    ReleaseCgBuffer(cg);
    std::vector<u8> data;
    return ReadPartOfFile(path, offset, size, data) && decode(cg, data.data(), data.size());
}

} // namespace

bool LoadCg00At(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size)
{
    return LoadAt(DecodeCg00, cg, file, offset, size);
}

bool LoadCg01At(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size)
{
    return LoadAt(DecodeCg01, cg, file, offset, size);
}

bool LoadCg00File(CgBuffer* cg, const std::string& path) { return LoadWhole(DecodeCg00, cg, path); }
bool LoadCg01File(CgBuffer* cg, const std::string& path) { return LoadWhole(DecodeCg01, cg, path); }

bool LoadCg00FileAt(CgBuffer* cg, const std::string& path, u64 offset, u32 size)
{
    return LoadFileAt(DecodeCg00, cg, path, offset, size);
}

bool LoadCg01FileAt(CgBuffer* cg, const std::string& path, u64 offset, u32 size)
{
    return LoadFileAt(DecodeCg01, cg, path, offset, size);
}

bool LoadCgFile(CgBuffer* cg, const std::string& path, u64 offset, u32 size)
{
    ReleaseCgBuffer(cg);
    u8 magic[kCgMagicSize];
    PlatFileHandle f;
    if (!PlatOpenRead(path, f)) return false;
    bool read = PlatReadAt(f, offset, magic, sizeof magic);
    // The handle served only to read the magic. The loader chosen below opens the path again under
    // the decoder lock.
    PlatClose(f);
    if (!read) return false;
    if (MagicIs(magic, sizeof magic, kCgMagicImage)) return LoadCg01FileAt(cg, path, offset, size);
    if (MagicIs(magic, sizeof magic, kCgMagicBlock)) return LoadCg00FileAt(cg, path, offset, size);
    return false;
}

bool LoadCgFromHandle(CgBuffer* cg, const PlatFileHandle& file, u64 offset, u32 size)
{
    // Emptied here because LoadAt turns down size 0 before it releases anything, and an unknown
    // magic reaches no loader.
    ReleaseCgBuffer(cg);
    u8 magic[kCgMagicSize];
    if (file.Fd < 0 || !PlatReadAt(file, offset, magic, sizeof magic)) return false;
    if (MagicIs(magic, sizeof magic, kCgMagicImage)) return LoadCg01At(cg, file, offset, size);
    if (MagicIs(magic, sizeof magic, kCgMagicBlock)) return LoadCg00At(cg, file, offset, size);
    return false;
}
