// The movie frame on show: the decode thread puts each new frame here and
// asks for a present; the presenters and the screenshot take it from here.
#include <mutex>

#include "plat_movie.h"
#include "plat_window.h"

namespace {

std::mutex g_Lock;
std::shared_ptr<const PlatMovieFrame> g_Frame;
Rect g_Place;

} // namespace

void PlatMovieShow(std::shared_ptr<const PlatMovieFrame> frame, Rect gamePlace)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Frame = std::move(frame);
        g_Place = gamePlace;
    }
    PlatInvalidate();
}

std::shared_ptr<const PlatMovieFrame> PlatMovieShownFrame(Rect* gamePlace)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (gamePlace) *gamePlace = g_Place;
    return g_Frame;
}

void PlatMovieDrawInto(u8* rows, u32 width, u32 height, u32 stride)
{
    Rect place;
    std::shared_ptr<const PlatMovieFrame> f = PlatMovieShownFrame(&place);
    if (!f || !f->Width || !f->Height || RectIsEmpty(place)) return;
    i64 pw = i64(place.right) - place.left, ph = i64(place.bottom) - place.top;
    for (i64 y = place.top < 0 ? 0 : place.top; y < place.bottom && y < i64(height); ++y) {
        u32 sy = u32((y - place.top) * f->Height / ph);
        const u8* src = f->Bgr.data() + size_t(sy) * f->Width * 3;
        u8* dst = rows + size_t(height - 1 - y) * stride; // bottom-up
        for (i64 x = place.left < 0 ? 0 : place.left; x < place.right && x < i64(width); ++x) {
            u32 sx = u32((x - place.left) * f->Width / pw);
            dst[x * 3] = src[sx * 3];
            dst[x * 3 + 1] = src[sx * 3 + 1];
            dst[x * 3 + 2] = src[sx * 3 + 2];
        }
    }
}
