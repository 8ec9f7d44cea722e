// Picture, mask, animation and pack writers.
#include "picture_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "gfx/anim_file.h"
#include "gfx/cg_file.h"
#include "gfx/data_pack.h"
#include "gfx/msk_file.h"
#include "gfx/run_length.h"
#include "platform/plat_file.h"
#include "picture_draw.h"
#include "tool_usage.h"

namespace {

// Builds the engine's picture, mask, animation and pack files as byte vectors, and holds the
// command line that reads inputs, calls the matching builder and writes the result. Each Build
// function that makes a file format starts its output afresh, while EncodeRuns, Cg00Head and the
// two Put helpers append, so their call order is the file order. Numbers go out low byte first,
// except in BuildTiff, which has its own writers for either byte order. Run-length coding is
// shared by block pictures and masks, and drawn pictures go through the same block picture
// builder.
void PutU16(std::vector<u8>& out, u16 v)
{
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

void PutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}

} // namespace

// Codes the items as runs, each led by a 16-bit count: a repeat run stores one item, a literal run
// sets kRunLiteralFlag and stores all of its items. One-byte items A A A B C become count 3 and A,
// then flag | 2 and B C. The result is appended to out, and rowItems 0 means that the rows have no
// padding.
void EncodeRuns(const u8* items, size_t count, size_t itemSize, size_t rowItems, size_t rowPad, std::vector<u8>& out)
{
    // Items gathered without the row padding.
    std::vector<u8> flat;
    flat.reserve(count * itemSize);
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        flat.insert(flat.end(), items + pos, items + pos + itemSize);
        pos += itemSize;
        // Skips the padding after each full row, so it never reaches the output and a run may
        // continue from one row into the next.
        if (rowItems && (i + 1) % rowItems == 0) pos += rowPad;
    }
    auto same = [&](size_t a, size_t b) { return std::memcmp(&flat[a * itemSize], &flat[b * itemSize], itemSize) == 0; };
    auto repeatLen = [&](size_t at) {
        // Stops at kRunCountMask, the largest count that fits beside the flag; a longer repeat
        // carries on in the next run.
        size_t n = 1;
        while (at + n < count && n < kRunCountMask && same(at, at + n)) ++n;
        return n;
    };
    size_t i = 0;
    while (i < count) {
        size_t rep = repeatLen(i);
        if (rep >= 2) {
            PutU16(out, u16(rep));
            out.insert(out.end(), &flat[i * itemSize], &flat[i * itemSize] + itemSize);
            i += rep;
            continue;
        }
        // The literal run ends before an item that equals its successor, leaving that pair to a
        // repeat run. It takes at least one item, because rep < 2 means that the current item has
        // no equal neighbour after it.
        size_t start = i;
        while (i < count && i - start < kRunCountMask && (i + 1 >= count || !same(i, i + 1))) ++i;
        PutU16(out, u16(kRunLiteralFlag | (i - start)));
        out.insert(out.end(), &flat[start * itemSize], &flat[start * itemSize] + (i - start) * itemSize);
    }
}

void Cg00Head(const CgHeader& header, std::vector<u8>& out)
{
    LeWriter w;
    XferCgHeader(w, header);
    BitmapInfo bi;
    bi.Width = header.Width;
    bi.Height = header.Height;
    // States the size of the unpacked rows, not of the coded data that follows.
    bi.SizeImage = CgRowBytes(header.Width) * header.Height;
    XferBitmapInfo(w, bi);
    out.insert(out.end(), w.Out.begin(), w.Out.end());
}

// A null mask means none and gives MaskBytes 0; otherwise it must hold Width * Height bytes
// without row padding. The origin is only stored in the header.
void BuildCg00(const PlatImage& image, const u8* mask, u16 originX, u16 originY, std::vector<u8>& out)
{
    out.clear();
    CgHeader h;
    std::memcpy(h.Magic, kCgMagicBlock, kCgMagicSize);
    h.OriginX = originX;
    h.OriginY = originY;
    h.Width = u16(image.Width);
    h.Height = u16(image.Height);
    // Counts the bytes after unpacking, with row padding: 5 rows with a stride of 28 add 140 to
    // the two fixed sizes.
    h.ImageBytes = u32(kBitmapInfoSize + size_t(image.Stride) * image.Height + kCgSpareBytes);
    h.MaskBytes = mask ? image.Width * image.Height : 0;
    Cg00Head(h, out);
    EncodeRuns(image.Bgr.data(), size_t(image.Width) * image.Height, 3, image.Width, image.Stride - 3 * image.Width,
               out);
    // Follows the picture's runs directly, with no length or marker between them.
    if (mask) EncodeRuns(mask, h.MaskBytes, 1, 0, 0, out);
}

// Stores both payloads as given, apart from their coded heads, after the magic and two sizes. An
// empty maskFile still has its size written, as 0.
void BuildCg01(const std::vector<u8>& imageFile, const std::vector<u8>& maskFile, std::vector<u8>& out)
{
    out.assign(kCgMagicImage, kCgMagicImage + kCgMagicSize);
    PutU32(out, u32(imageFile.size()));
    PutU32(out, u32(maskFile.size()));
    for (const std::vector<u8>* p : {&imageFile, &maskFile}) {
        // Kept as an index because the insert may move the buffer. Coding the copy in out leaves
        // the caller's payload unchanged.
        size_t at = out.size();
        out.insert(out.end(), p->begin(), p->end());
        UncodePayloadHead(out.data() + at, p->size()); // the coding is its own inverse
    }
}

// Puts a complete chunk right after the header chunk, at byte 33, and changes png in place. type
// must have at least four characters. Ten data bytes make a chunk of 22: length 4, type 4, data 10
// and CRC 4.
void InsertPngChunk(std::vector<u8>& png, const char* type, const std::vector<u8>& data)
{
    const size_t afterHeader = 8 + 12 + 13; // signature, then IHDR with its 13 bytes
    std::vector<u8> chunk;
    // PNG stores its numbers high byte first, so PutU32 cannot be used here.
    auto be32 = [&chunk](u32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(u8(v >> shift));
    };
    be32(u32(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the start at byte 4.
    be32(u32(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
    // Data too short to hold the signature and header is left as it is.
    if (png.size() < afterHeader) return;
    png.insert(png.begin() + std::ptrdiff_t(afterHeader), chunk.begin(), chunk.end());
}

// Writes each directory's pieces and offset tables first and the directory after them, so that
// every offset is known when its entry is written. One 45-byte piece goes to bytes 8 to 52, a pad
// byte follows, and the directory starts at 54. layout may be null; otherwise it receives the
// positions of each directory and of its link to the next.
void BuildTiff(const std::vector<TiffDirIn>& dirs, bool bigEndian, std::vector<u8>& out, TiffLayout* layout)
{
    constexpr u16 kTileWidth = 322, kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324,
                  kTileByteCounts = 325;
    // Writes over bytes that already exist, in the chosen order: 42 in two bytes is 00 2A
    // big-endian and 2A 00 little-endian.
    auto put = [&](size_t at, u32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = u8(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
    };
    auto append = [&](u32 v, int bytes) {
        out.resize(out.size() + size_t(bytes));
        put(out.size() - size_t(bytes), v, bytes);
    };
    out.clear();
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    append(42, 2);
    // Stays 0 until a directory follows and patches it; the 0 left after the last directory ends
    // the chain.
    size_t link = out.size(); // where the offset of the next directory goes
    append(0, 4);
    if (layout) *layout = TiffLayout();
    for (const TiffDirIn& d : dirs) {
        // A copy, since the offset and count entries are added to it.
        std::vector<TiffEntryIn> entries = d.Entries;
        // A tile width entry marks the directory as tiled, which decides whether the pieces are
        // listed under the tile or the strip tags.
        bool tiled = std::any_of(entries.begin(), entries.end(), [](const TiffEntryIn& e) { return e.Tag == kTileWidth; });
        // The pieces, then their offsets and byte counts (inline when there is one).
        std::vector<u32> offsets, counts;
        for (const std::vector<u8>& p : d.Pieces) {
            offsets.push_back(u32(out.size()));
            counts.push_back(u32(p.size()));
            out.insert(out.end(), p.begin(), p.end());
        }
        auto table = [&](u16 tag, const std::vector<u32>& values) {
            // A single 32-bit value fits in the entry's own value field. More values go out as a
            // table, and the entry holds its position and length instead.
            if (values.size() == 1) {
                entries.push_back({tag, values[0]});
                return;
            }
            entries.push_back({tag, u32(out.size()), false, u32(values.size())});
            for (u32 v : values) append(v, 4);
        };
        if (!d.Pieces.empty()) {
            table(tiled ? kTileOffsets : kStripOffsets, offsets);
            table(tiled ? kTileByteCounts : kStripByteCounts, counts);
        }
        // TIFF wants entries in ascending tag order, and the ones for the pieces were added at the
        // end. Entries with equal tags keep their given order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TiffEntryIn& a, const TiffEntryIn& b) { return a.Tag < b.Tag; });
        // TIFF directories must begin on an even offset.
        if (out.size() % 2) out.push_back(0);
        put(link, u32(out.size()), 4);
        if (layout) layout->DirAt.push_back(out.size());
        append(u32(entries.size()), 2);
        for (const TiffEntryIn& e : entries) {
            // A single short sits in the first two bytes of the four-byte value field, with two
            // zero bytes after it. Written as four bytes, a big-endian 8 would come out as 00 00
            // 00 08 and be read as 0.
            bool inline16 = e.Short && e.Count == 1;
            append(e.Tag, 2);
            // TIFF type 3 is a 16-bit number and type 4 a 32-bit one.
            append(e.Short ? 3 : 4, 2);
            append(e.Count, 4);
            append(e.Value, inline16 ? 2 : 4);
            if (inline16) append(0, 2);
        }
        link = out.size();
        if (layout) layout->NextAt.push_back(link);
        append(0, 4);
    }
}

// levels holds w * h bytes without row padding, and its row order is kept.
void BuildMsk(u16 w, u16 h, const u8* levels, std::vector<u8>& out)
{
    out.assign(kMskMagic, kMskMagic + kCgMagicSize);
    out.push_back(kMskVersion);
    out.push_back(0);
    PutU16(out, w);
    PutU16(out, h);
    EncodeRuns(levels, size_t(w) * h, 1, 0, 0, out);
}

void BuildAnim(const std::vector<AnimFrameIn>& frames, u32 loopStart, std::vector<u8>& out)
{
    out.clear();
    PutU32(out, u32(frames.size() * kAnimEntrySize));
    PutU32(out, u32(frames.size()));
    PutU32(out, loopStart);
    // Offsets count from the end of the entry table, not from the start of the file: pictures of
    // 100 and 50 bytes get 0 and 100.
    u32 offset = 0;
    for (const AnimFrameIn& f : frames) {
        PutU32(out, offset);
        PutU32(out, u32(f.Picture.size()));
        PutU32(out, f.Delay);
        offset += u32(f.Picture.size());
    }
    for (const AnimFrameIn& f : frames) out.insert(out.end(), f.Picture.begin(), f.Picture.end());
}

// Members keep the order given; the table comes first, then all data back to back, with offsets
// counted from the end of the table.
void BuildPack(const std::vector<PackFileIn>& members, std::vector<u8>& out)
{
    out.clear();
    PutU32(out, u32(members.size() * kPackEntrySize));
    u32 offset = 0;
    for (const PackFileIn& m : members) {
        u8 name[kNameField] = {};
        // Copies at most kNameField - 1 bytes, so a longer name is cut and the zero-filled field
        // stays terminated.
        std::memcpy(name, m.Name.data(), std::min(m.Name.size(), kNameField - 1));
        out.insert(out.end(), name, name + kNameField);
        PutU32(out, offset);
        PutU32(out, u32(m.Data.size()));
        offset += u32(m.Data.size());
    }
    for (const PackFileIn& m : members) out.insert(out.end(), m.Data.begin(), m.Data.end());
}

// Packs the regular files directly in the folder and does not enter subfolders. On failure error
// is set and out is left untouched.
bool BuildPackFromFolder(const std::string& folder, std::vector<u8>& out, std::string& error)
{
    std::vector<PackFileIn> members;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        PackFileIn m;
        m.Name = it->path().filename().string();
        if (!PlatReadFile(it->path().string(), m.Data)) {
            error = "cannot read " + it->path().string();
            return false;
        }
        members.push_back(std::move(m));
    }
    // A failure to open or step through the folder ends the loop, so it is told apart from a
    // normal end here.
    if (ec) {
        error = "cannot list " + folder;
        return false;
    }
    // Directory order is unspecified, so sorting by name makes the same files give the same pack.
    std::sort(members.begin(), members.end(), [](const PackFileIn& a, const PackFileIn& b) { return a.Name < b.Name; });
    BuildPack(members, out);
    return true;
}

namespace {

// Prints its own message for a failed read or decode, so callers only have to return their status.
bool ReadImage(const char* path, PlatImage& img, bool withAlpha)
{
    std::vector<u8> data;
    if (!PlatReadFile(path, data) || !PlatDecodeImage(data.data(), data.size(), img, withAlpha)) {
        std::fprintf(stderr, "vanu-picture: cannot read the image %s\n", path);
        return false;
    }
    return true;
}

// Returns the exit status, 0 or 1, so a command can end with it directly.
int Write(const char* path, const std::vector<u8>& bytes)
{
    if (PlatWriteFileSafe(path, bytes.data(), bytes.size())) return 0;
    std::fprintf(stderr, "vanu-picture: cannot write %s\n", path);
    return 1;
}

constexpr const char* kUsage = "usage: vanu-picture cg00 IN.png OUT [ORIGIN_X ORIGIN_Y]\n"
                               "       vanu-picture cg01 IMAGE_FILE OUT [MASK_FILE]\n"
                               "       vanu-picture msk GREY.png OUT\n"
                               "       vanu-picture anim OUT LOOP_START PICTURE DELAY [PICTURE DELAY ...]\n"
                               "       vanu-picture pack FOLDER OUT\n"
                               "       vanu-picture draw SOURCE.txt OUT [PREVIEW.png]\n";
constexpr const char* kDetails =
    "  cg00  a run-length coded picture; its mask from the alpha channel\n"
    "  cg01  a picture holding a PNG or JPEG payload; the mask from MASK_FILE's blue byte\n"
    "  msk   a mask from a grey picture\n"
    "  anim  an animation: each PICTURE shown DELAY milliseconds, looping from frame LOOP_START\n"
    "  pack  a data pack of every file in FOLDER\n"
    "  draw  a run-length coded picture drawn from a text of shapes and gradients\n";

int Usage(bool asked = false) { return ToolUsage(kUsage, kDetails, asked); }

} // namespace

// Picks a command by name and argument count, where argc includes the program and command names. A
// known command with the wrong count matches no branch and falls through to the usage text at the
// end.
int PictureToolMain(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) return Usage(true);
    if (argc < 4) return Usage();
    std::string cmd = argv[1];
    std::vector<u8> out;
    if (cmd == "cg00" && (argc == 4 || argc == 6)) {
        PlatImage img;
        if (!ReadImage(argv[2], img, true)) return 1;
        // A fully opaque picture is written without a mask.
        bool opaque = std::all_of(img.Alpha.begin(), img.Alpha.end(), [](u8 a) { return a == 255; });
        u16 ox = argc == 6 ? u16(std::atoi(argv[4])) : 0, oy = argc == 6 ? u16(std::atoi(argv[5])) : 0;
        BuildCg00(img, opaque ? nullptr : img.Alpha.data(), ox, oy, out);
        return Write(argv[3], out);
    }
    if (cmd == "cg01" && (argc == 4 || argc == 5)) {
        std::vector<u8> image, mask;
        // The payloads are copied without being decoded, so their format is not checked here.
        if (!PlatReadFile(argv[2], image) || (argc == 5 && !PlatReadFile(argv[4], mask))) {
            std::fprintf(stderr, "vanu-picture: cannot read the payloads\n");
            return 1;
        }
        BuildCg01(image, mask, out);
        return Write(argv[3], out);
    }
    if (cmd == "msk" && argc == 4) {
        PlatImage img;
        if (!ReadImage(argv[2], img, false)) return 1;
        std::vector<u8> levels(size_t(img.Width) * img.Height);
        // Takes the first byte of each pixel, blue, and drops the row padding, since BuildMsk
        // expects packed rows.
        for (u32 y = 0; y < img.Height; ++y)
            for (u32 x = 0; x < img.Width; ++x) levels[size_t(y) * img.Width + x] = img.Bgr[size_t(y) * img.Stride + 3 * x];
        BuildMsk(u16(img.Width), u16(img.Height), levels.data(), out);
        return Write(argv[3], out);
    }
    // Program, command, OUT and LOOP_START make four, and every picture brings its delay, so a
    // valid count is even and at least 6.
    if (cmd == "anim" && argc >= 6 && argc % 2 == 0) {
        std::vector<AnimFrameIn> frames;
        for (int i = 4; i + 1 < argc; i += 2) {
            AnimFrameIn f;
            if (!PlatReadFile(argv[i], f.Picture)) {
                std::fprintf(stderr, "vanu-picture: cannot read %s\n", argv[i]);
                return 1;
            }
            f.Delay = u32(std::strtoul(argv[i + 1], nullptr, 10));
            frames.push_back(std::move(f));
        }
        BuildAnim(frames, u32(std::strtoul(argv[3], nullptr, 10)), out);
        return Write(argv[2], out);
    }
    if (cmd == "draw" && (argc == 4 || argc == 5)) {
        std::vector<u8> text;
        if (!PlatReadFile(argv[2], text)) {
            std::fprintf(stderr, "vanu-picture: cannot read %s\n", argv[2]);
            return 1;
        }
        DrawnPicture pic;
        std::string error;
        if (!DrawPicture(std::string(text.begin(), text.end()), pic, error)) {
            std::fprintf(stderr, "vanu-picture: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        // The drawn alpha is already Width * Height bytes without padding, as BuildCg00 needs it.
        BuildCg00(pic.Image, pic.Opaque ? nullptr : pic.Alpha.data(), 0, 0, out);
        if (argc == 5) {
            std::vector<u8> png;
            if (!PlatEncodePng(pic.Image.Width, pic.Image.Height, pic.Image.Bgr.data(), pic.Image.Stride,
                               pic.Opaque ? nullptr : pic.Alpha.data(), png)) {
                std::fprintf(stderr, "vanu-picture: cannot encode the preview\n");
                return 1;
            }
            // The preview goes first; if it cannot be written, OUT is not written either.
            if (int status = Write(argv[4], png)) return status;
        }
        return Write(argv[3], out);
    }
    if (cmd == "pack" && argc == 4) {
        std::string error;
        if (!BuildPackFromFolder(argv[2], out, error)) {
            std::fprintf(stderr, "vanu-picture: %s\n", error.c_str());
            return 1;
        }
        return Write(argv[3], out);
    }
    return Usage();
}
