// The presenter front: the backend's renderer, or, headless, a renderer in
// memory that keeps the texture and the presented client image for tests.
#include "plat_present.h"

#include <algorithm>
#include <cstring>

#include "plat_driver.h"
#include "plat_textbox.h"

namespace {

struct MemoryRenderer {
    u32 TexW = 0, TexH = 0;
    std::vector<u8> Texture; // rows as uploaded (bottom-up pictures stay bottom-up)
    std::vector<u8> Client;  // top-down
    i32 ClientW = 0, ClientH = 0;
};

PlatPresenterKind g_Kind = PlatPresenterKind::None;
u32 g_TexW = 0, g_TexH = 0;
bool g_Lost = false;
bool g_FailNext = false;
u32 g_Presents = 0;
MemoryRenderer g_Mem;

const PlatVideoDriver* Drv()
{
    const PlatVideoDriver* d = PlatCurrentDriver();
    return d && d->RendererCreate ? d : nullptr;
}

bool CreateRenderer(PlatPresenterKind kind, u32 texW, u32 texH)
{
    if (Drv()) return Drv()->RendererCreate(kind, texW, texH);
    g_Mem = MemoryRenderer{};
    g_Mem.TexW = texW;
    g_Mem.TexH = texH;
    g_Mem.Texture.assign(size_t(texW) * texH * 3, 0);
    return true;
}

void DestroyRenderer()
{
    if (Drv()) Drv()->RendererDestroy();
    else g_Mem = MemoryRenderer{};
}

// Texel (x, y) of the picture as shown: its rows are stored bottom-up.
const u8* PictureTexel(u32 x, u32 y, u32 srcH)
{
    u32 row = srcH - 1 - y;
    return &g_Mem.Texture[(size_t(row) * g_Mem.TexW + x) * 3];
}

// The client image: the border where the picture does not reach (tiled from
// the picture with BorderPattern), the picture scaled to the target. Each
// client pixel is written once; rows of an unscaled picture are copied whole.
void MemoryPresent(const PlatPresentParams& p)
{
    i32 cw, ch;
    PlatClientSize(&cw, &ch);
    cw = std::max(cw, 0);
    ch = std::max(ch, 0);
    g_Mem.ClientW = cw;
    g_Mem.ClientH = ch;
    g_Mem.Client.resize(size_t(cw) * ch * 3);
    u32 sw = std::min(p.SourceW, g_Mem.TexW), sh = std::min(p.SourceH, g_Mem.TexH);
    i32 tw = p.Target.right - p.Target.left, th = p.Target.bottom - p.Target.top;
    bool draws = !p.SkipDrawing && sw && sh && tw > 0 && th > 0;
    // The drawn part of the client; empty when nothing is drawn.
    i32 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (draws) {
        x0 = std::max(0, p.Target.left);
        x1 = std::max(x0, std::min(cw, p.Target.right));
        y0 = std::max(0, p.Target.top);
        y1 = std::max(y0, std::min(ch, p.Target.bottom));
    }
    bool pattern = p.BorderPattern && sw && sh;
    auto border = [&](i32 y, i32 from, i32 to) {
        u8* d = &g_Mem.Client[(size_t(y) * cw + from) * 3];
        for (i32 x = from; x < to; ++x, d += 3)
            std::memcpy(d, pattern ? PictureTexel(u32(x) % sw, u32(y) % sh, sh) : p.Border, 3);
    };
    std::vector<u32> sxOf(size_t(x1 - x0));
    for (i32 x = x0; x < x1; ++x) sxOf[size_t(x - x0)] = static_cast<u32>(i64(x - p.Target.left) * sw / tw);
    bool unscaled = u32(tw) == sw;
    for (i32 y = 0; y < ch; ++y) {
        if (y < y0 || y >= y1) {
            border(y, 0, cw);
            continue;
        }
        border(y, 0, x0);
        border(y, x1, cw);
        u32 sy = static_cast<u32>(i64(y - p.Target.top) * sh / th);
        u8* d = &g_Mem.Client[(size_t(y) * cw + x0) * 3];
        if (unscaled) {
            std::memcpy(d, PictureTexel(sxOf.empty() ? 0 : sxOf[0], sy, sh), size_t(x1 - x0) * 3);
            continue;
        }
        for (size_t i = 0; i < sxOf.size(); ++i, d += 3) std::memcpy(d, PictureTexel(sxOf[i], sy, sh), 3);
    }
}

} // namespace

bool PlatPresenterCreate(PlatPresenterKind kind, u32 texW, u32 texH)
{
    PlatPresenterRelease();
    if (kind == PlatPresenterKind::None || texW == 0 || texH == 0 || !CreateRenderer(kind, texW, texH)) return false;
    g_Kind = kind;
    g_TexW = texW;
    g_TexH = texH;
    g_Lost = false;
    return true;
}

void PlatPresenterRelease()
{
    if (g_Kind == PlatPresenterKind::None) return;
    DestroyRenderer();
    g_Kind = PlatPresenterKind::None;
    g_TexW = g_TexH = 0;
}

PlatPresenterKind PlatPresenterCurrent() { return g_Kind; }

bool PlatPresenterReset()
{
    PlatPresenterKind kind = g_Kind;
    u32 w = g_TexW, h = g_TexH;
    if (kind == PlatPresenterKind::None) return false;
    return PlatPresenterCreate(kind, w, h);
}

void PlatPresenterUpload(const u8* pixels, u32 stride, u32 width, u32 height, Rect area)
{
    if (g_Kind == PlatPresenterKind::None || !pixels) return;
    i32 l = std::max(area.left, 0), t = std::max(area.top, 0);
    i32 r = std::min({area.right, static_cast<i32>(width), static_cast<i32>(g_TexW)});
    i32 b = std::min(area.bottom, static_cast<i32>(height));
    if (l >= r || t >= b) return;
    // Picture rows t..b-1 (from the top) are buffer rows height-b..height-t-1.
    i32 first = static_cast<i32>(height) - b, last = static_cast<i32>(height) - t; // exclusive
    last = std::min(last, static_cast<i32>(g_TexH));
    if (first >= last) return;
    const u8* src = pixels + size_t(first) * stride + size_t(l) * 3;
    Rect texRect{l, first, r, last};
    if (Drv()) {
        Drv()->RendererUpload(src, static_cast<i32>(stride), texRect);
        return;
    }
    for (i32 row = first; row < last; ++row)
        std::memcpy(&g_Mem.Texture[(size_t(row) * g_Mem.TexW + l) * 3], pixels + size_t(row) * stride + size_t(l) * 3,
                    size_t(r - l) * 3);
}

bool PlatPresenterPresent(const PlatPresentParams& params)
{
    if (g_Kind == PlatPresenterKind::None) return false;
    if (g_FailNext) {
        g_FailNext = false;
        g_Lost = true;
    }
    if (g_Lost) return false;
    ++g_Presents;
    PlatTextBoxSetMapping(params.Target, params.SourceW, params.SourceH);
    if (Drv()) {
        if (!Drv()->RendererPresent(params, PlatCurrentPresentFrame(), PlatOverlaySnapshot())) g_Lost = true;
        return !g_Lost;
    }
    MemoryPresent(params);
    return true;
}

void PlatPresenterDeviceLost()
{
    if (g_Kind != PlatPresenterKind::None) g_Lost = true;
}

bool PlatPresenterReadClient(std::vector<u8>& bgr, i32* width, i32* height)
{
    if (Drv() || g_Mem.Client.empty()) return false;
    bgr = g_Mem.Client;
    *width = g_Mem.ClientW;
    *height = g_Mem.ClientH;
    return true;
}

u32 PlatPresenterPresentCount() { return g_Presents; }

void PlatPresenterFailNextPresent() { g_FailNext = true; }
