// The PNG reader on libpng. SDL2_image's own reader ignores short reads, so a
// chunk length pointing past the data made libpng read stale bytes for ever;
// here the read callback raises a libpng error instead.
#include "platform/image/plat_png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kPngInflatedChunkBytes = size_t(8) << 20;

struct PngSource {
    const u8* Data;
    size_t Size;
    size_t Pos;
};

// What the reader builds; it lives in the caller's frame so that a libpng
// error (a longjmp) leaves it in a known state.
struct PngJob {
    PngSource Source;
    SDL_Surface* Surface = nullptr;
    std::vector<png_bytep> Rows;
};

void ReadFromMemory(png_structp png, png_bytep area, size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->Size - src->Pos) png_error(png, "read past the end of the picture");
    std::memcpy(area, src->Data + src->Pos, length);
    src->Pos += length;
}

u32 Be32At(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// libpng allocates a chunk's declared length before it reads the bytes, so a
// damaged length asked for gigabytes. Every chunk up to the end of the first
// pixel run must fit in the file; the chunks after the pixels are not read.
bool ChunksFit(const u8* data, size_t size)
{
    constexpr size_t kSignature = 8, kFrame = 12;
    bool inPixels = false;
    for (size_t pos = kSignature; pos + kFrame <= size;) {
        u32 length = Be32At(data + pos);
        bool pixels = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
        if (inPixels && !pixels) return true;
        if (length > size - pos - kFrame) return false;
        inPixels = pixels;
        pos += kFrame + length;
    }
    return inPixels;
}

[[noreturn]] void FailDecode(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DropWarning(png_structp, png_const_charp) {}

// Follows SDL2_image's choices of transforms and surface formats, so that a
// good file decodes to the same pixels as before.
bool ReadPng(png_structp png, png_infop info, PngJob* job)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &job->Source, ReadFromMemory);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Text and colour profiles that inflate may take a few megabytes more
    // than the file holds, not more.
    png_set_chunk_malloc_max(png, job->Source.Size > kPngInflatedChunkBytes ? job->Source.Size : kPngInflatedChunkBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_set_packing(png);
    if (colour == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    int key = -1;
    png_color_16p keyColour = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_bytep trans = nullptr;
        int numTrans = 0;
        png_get_tRNS(png, info, &trans, &numTrans, &keyColour);
        if (colour == PNG_COLOR_TYPE_PALETTE) {
            // One fully transparent index among opaque ones is a colour key;
            // anything else needs the alpha channel.
            int j = 0, t = -1;
            for (; j < numTrans; ++j) {
                if (trans[j] == 0) {
                    if (t >= 0) break;
                    t = j;
                } else if (trans[j] != 255) {
                    break;
                }
            }
            if (j == numTrans) key = t;
            else png_set_expand(png);
        } else {
            key = 0;
        }
    }
    if (colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    int channels = png_get_channels(png, info);
    u32 format = channels == 4 ? SDL_PIXELFORMAT_RGBA32 : channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_INDEX8;
    if (channels == 2 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    job->Surface = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 0, format);
    if (!job->Surface) return false;
    SDL_Surface* s = job->Surface;
    if (key != -1 && keyColour && colour != PNG_COLOR_TYPE_PALETTE && channels >= 3)
        key = int(SDL_MapRGB(s->format, u8(keyColour->red), u8(keyColour->green), u8(keyColour->blue)));
    if (key != -1) SDL_SetColorKey(s, SDL_TRUE, u32(key));
    job->Rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) job->Rows[y] = static_cast<png_bytep>(s->pixels) + size_t(y) * s->pitch;
    png_read_image(png, job->Rows.data());
    // The chunks after the pixels are not read: a picture is whole once its
    // rows are.
    if (SDL_Palette* palette = s->format->palette) {
        if (colour == PNG_COLOR_TYPE_GRAY) {
            palette->ncolors = 256;
            for (int i = 0; i < 256; ++i) palette->colors[i] = SDL_Color{u8(i), u8(i), u8(i), 255};
        } else {
            png_colorp entries = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &entries, &count);
            if (count > 0 && count <= 256) {
                palette->ncolors = count;
                for (int i = 0; i < count; ++i)
                    palette->colors[i] = SDL_Color{entries[i].red, entries[i].green, entries[i].blue, 255};
            }
        }
    }
    return true;
}

} // namespace

SDL_Surface* DecodePngSurface(const u8* data, size_t size)
{
    if (!ChunksFit(data, size)) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailDecode, DropWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    PngJob job;
    job.Source = PngSource{data, size, 0};
    bool ok = ReadPng(png, info, &job);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok && job.Surface) {
        SDL_FreeSurface(job.Surface);
        job.Surface = nullptr;
    }
    return job.Surface;
}
