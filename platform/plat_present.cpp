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
    std::vector<u32> Columns; // the stretch's source column of each drawn client column
    // What the client shows: the present it was drawn by, and the texture
    // rows uploaded since then ([DirtyFirst, DirtyLast), buffer rows).
    bool Drawn = false;
    PlatPresentParams Last;
    u32 DirtyFirst = 0, DirtyLast = 0;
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
    PlatAssertWindowThread("the presenter's start");
    if (Drv()) return Drv()->RendererCreate(kind, texW, texH);
    g_Mem = MemoryRenderer{};
    g_Mem.TexW = texW;
    g_Mem.TexH = texH;
    g_Mem.Texture.assign(size_t(texW) * texH * 3, 0);
    return true;
}

void DestroyRenderer()
{
    PlatAssertWindowThread("the presenter's end");
    if (Drv()) Drv()->RendererDestroy();
    else g_Mem = MemoryRenderer{};
}

// Texel (x, y) of the picture as shown: its rows are stored bottom-up.
const u8* PictureTexel(u32 x, u32 y, u32 srcH)
{
    u32 row = srcH - 1 - y;
    return &g_Mem.Texture[(size_t(row) * g_Mem.TexW + x) * 3];
}

// Columns [a, b) of a client row in one colour.
void FillColour(u8* row, i32 a, i32 b, const u8* colour)
{
    if (a >= b) return;
    u8* d = row + size_t(a) * 3;
    size_t bytes = size_t(b - a) * 3, done = std::min<size_t>(bytes, 3);
    std::memcpy(d, colour, done);
    while (done < bytes) { // doubling copies of the colour already written
        size_t n = std::min(done, bytes - done);
        std::memcpy(d + done, d, n);
        done += n;
    }
}

// Columns [a, b) of client row y with the picture tiled from the client's
// corner.
void FillPattern(u8* row, i32 y, i32 a, i32 b, u32 sw, u32 sh)
{
    const u8* tile = PictureTexel(0, u32(y) % sh, sh);
    for (i32 x = a; x < b;) {
        u32 col = u32(x) % sw;
        i32 run = std::min(b - x, i32(sw - col));
        std::memcpy(row + size_t(x) * 3, tile + size_t(col) * 3, size_t(run) * 3);
        x += run;
    }
}

// Columns [a, b) of client row y outside the picture: the strip inside the
// game rectangle, the bars' colour outside it.
void FillBorder(u8* row, i32 y, i32 a, i32 b, const PlatPresentParams& p, u32 sw, u32 sh)
{
    if (a >= b) return;
    const Rect& g = p.Game;
    bool inGame = y >= g.top && y < g.bottom && g.left < g.right;
    i32 ga = inGame ? std::clamp(g.left, a, b) : b, gb = inGame ? std::clamp(g.right, a, b) : b;
    FillColour(row, a, ga, p.Border);
    if (ga < gb) {
        if (p.StripPattern && sw && sh) FillPattern(row, y, ga, gb, sw, sh);
        else FillColour(row, ga, gb, p.Strip);
    }
    FillColour(row, gb, b, p.Border);
}

bool SamePresent(const PlatPresentParams& a, const PlatPresentParams& b)
{
    return a.Target.left == b.Target.left && a.Target.top == b.Target.top && a.Target.right == b.Target.right &&
           a.Target.bottom == b.Target.bottom && a.SourceW == b.SourceW && a.SourceH == b.SourceH &&
           std::memcmp(a.Border, b.Border, sizeof a.Border) == 0 && a.Game.left == b.Game.left &&
           a.Game.top == b.Game.top && a.Game.right == b.Game.right && a.Game.bottom == b.Game.bottom &&
           std::memcmp(a.Strip, b.Strip, sizeof a.Strip) == 0 && a.StripPattern == b.StripPattern &&
           a.Smooth == b.Smooth && a.SkipDrawing == b.SkipDrawing;
}

// The client drawn row by row: the borders around the target, and in it the
// picture stretched by nearest samples (client column x shows source column
// (x - left) * sw / tw, row likewise), a plain copy of the row when the
// target is as wide as the picture. When the client was drawn by a present
// like this one, only the rows that show texture rows uploaded since are
// drawn again (a page waiting with an animated icon changes a few rows);
// a tiled border shows the whole texture and is always drawn whole.
void MemoryPresent(const PlatPresentParams& p)
{
    i32 cw, ch;
    PlatClientSize(&cw, &ch);
    bool partial = g_Mem.Drawn && !p.StripPattern && SamePresent(p, g_Mem.Last) && cw == g_Mem.ClientW &&
                   ch == g_Mem.ClientH;
    u32 dirtyFirst = g_Mem.DirtyFirst, dirtyLast = g_Mem.DirtyLast;
    g_Mem.Drawn = true;
    g_Mem.Last = p;
    g_Mem.DirtyFirst = g_Mem.DirtyLast = 0;
    g_Mem.ClientW = cw;
    g_Mem.ClientH = ch;
    cw = std::max(cw, 0);
    ch = std::max(ch, 0);
    g_Mem.Client.resize(size_t(cw) * ch * 3); // every byte is written below (or was, by the same present)
    u32 sw = std::min(p.SourceW, g_Mem.TexW), sh = std::min(p.SourceH, g_Mem.TexH);
    i32 tw = p.Target.right - p.Target.left, th = p.Target.bottom - p.Target.top;
    bool draw = !p.SkipDrawing && sw && sh && tw > 0 && th > 0;
    i32 x0 = draw ? std::max(0, p.Target.left) : 0, x1 = draw ? std::min(cw, p.Target.right) : 0;
    i32 y0 = draw ? std::max(0, p.Target.top) : 0, y1 = draw ? std::min(ch, p.Target.bottom) : 0;
    if (x0 >= x1 || y0 >= y1) x0 = x1 = y0 = y1 = 0;
    bool unscaled = u32(tw) == sw;
    std::vector<u32>& columns = g_Mem.Columns;
    columns.clear();
    if (!unscaled)
        for (i32 x = x0; x < x1; ++x) columns.push_back(static_cast<u32>(i64(x - p.Target.left) * sw / tw));
    auto sourceRow = [&](i32 y) { return static_cast<u32>(i64(y - p.Target.top) * sh / th); };
    for (i32 y = 0; y < ch; ++y) {
        u8* row = &g_Mem.Client[size_t(y) * cw * 3];
        if (partial) {
            if (y < y0 || y >= y1) continue;
            u32 buffered = sh - 1 - sourceRow(y); // the texture keeps the picture bottom-up
            if (buffered < dirtyFirst || buffered >= dirtyLast) continue;
        }
        if (y < y0 || y >= y1) {
            FillBorder(row, y, 0, cw, p, sw, sh);
            continue;
        }
        FillBorder(row, y, 0, x0, p, sw, sh);
        FillBorder(row, y, x1, cw, p, sw, sh);
        u32 sy = sourceRow(y);
        const u8* src = PictureTexel(0, sy, sh);
        u8* d = row + size_t(x0) * 3;
        if (unscaled) {
            std::memcpy(d, src + size_t(x0 - p.Target.left) * 3, size_t(x1 - x0) * 3);
            continue;
        }
        // Stretched down: the row above shows the same source row (drawn
        // just now, or unchanged since the last present).
        if (y > y0 && sy == sourceRow(y - 1)) {
            std::memcpy(d, d - size_t(cw) * 3, size_t(x1 - x0) * 3);
            continue;
        }
        for (u32 sx : columns) {
            const u8* s = src + size_t(sx) * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d += 3;
        }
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
    PlatAssertWindowThread("the presenter's upload");
    if (Drv()) {
        Drv()->RendererUpload(src, static_cast<i32>(stride), texRect);
        return;
    }
    g_Mem.DirtyFirst = g_Mem.DirtyFirst == g_Mem.DirtyLast ? u32(first) : std::min(g_Mem.DirtyFirst, u32(first));
    g_Mem.DirtyLast = std::max(g_Mem.DirtyLast, u32(last));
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
    PlatAssertWindowThread("the present");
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
