// The two presenters over the platform's renderer, and the present request
// by which the paint thread hands an area to the main thread.
#include "present.h"

#include <cstring>
#include <mutex>

#include "../platform/plat_present.h"
#include "../platform/plat_window.h"
#include "../base/settings.h"
#include "compositor.h"

// Puts the composed back buffer on the window, through an accelerated renderer when that mode is
// on and it exists, otherwise through a software one. The paint thread merges areas into one
// pending rectangle and posts a message; the main thread takes the rectangle and presents it under
// PaintLock. Both routes upload pixels first and then draw them at the game rectangle moved by the
// screen shake. A renderer without a picture must get the whole screen before partial areas will
// do. The screenshot repeats the shake on the CPU, so that it matches the window.
D3dPresenterRec D3dPresenter;

namespace {

constexpr u32 kTextureSides[] = {128, 256, 512, 1024, 2048, 4096};

// Guards the pending area and the posted flag together; the flag stays set from the post until the
// main thread takes the area.
std::mutex g_PendingLock;
Rect g_PendingArea;
bool g_RequestPosted = false;

// A software renderer made anew holds no picture yet.
bool g_GdiNeedsWhole = true;

// The game size, window style and texture mode are left as they are. Callers hold the presenter's
// lock.
void ResetDefaults()
{
    D3dPresenterRec& d = D3dPresenter;
    d.Exists = 0;
    d.TextureW = d.TextureH = 1;
    d.FrameUploaded = 0;
    d.DeviceUsable = 0;
    d.SkipDrawing = 0;
}

// The platform gets the whole buffer with its row stride, and area says which part to take;
// without a back buffer nothing is uploaded.
void UploadArea(const Rect& area)
{
    const CgBuffer* b = TheCompositor.BackBufferCg;
    if (!b || !b->Block) return;
    u32 w = CgWidth(*b), h = CgHeight(*b);
    PlatPresenterUpload(b->Pixels, CgRowBytes(w), w, h, area);
}

Rect WholeScreen() { return Rect{0, 0, static_cast<i32>(TheCompositor.ScreenW), static_cast<i32>(TheCompositor.ScreenH)}; }

} // namespace

// Mode 1 keeps the game's own size. Otherwise the texture is a square with the smallest listed
// side that holds the longer edge: 800x600 gives 1024x1024. A game larger than 4096 keeps its own
// size.
void TextureSizeFor(u8 mode, u32 gameW, u32 gameH, u32* w, u32* h)
{
    *w = gameW;
    *h = gameH;
    if (mode == 1) return;
    u32 side = gameW > gameH ? gameW : gameH;
    for (u32 s : kTextureSides)
        if (s >= side) {
            *w = *h = s;
            return;
        }
}

bool D3dPresenterCreate(u32 gameW, u32 gameH, u32 windowStyle, u8 textureMode)
{
    // The lock must be re-entrant: the release called next takes it again on the same thread.
    CsHold hold(D3dPresenter.Lock);
    D3dPresenterRelease();
    D3dPresenterRec& d = D3dPresenter;
    d.GameW = gameW;
    d.GameH = gameH;
    d.WindowStyle = windowStyle;
    d.TextureMode = textureMode == 2 ? 2 : 1;
    TextureSizeFor(d.TextureMode, gameW, gameH, &d.TextureW, &d.TextureH);
    if (!PlatPresenterCreate(PlatPresenterKind::Accelerated, d.TextureW, d.TextureH)) {
        ResetDefaults();
        return false;
    }
    g_GdiNeedsWhole = true;
    d.Exists = 1;
    d.DeviceUsable = 1;
    return true;
}

void D3dPresenterRelease()
{
    CsHold hold(D3dPresenter.Lock);
    // A software renderer that is current stays up; only the presenter's record is cleared.
    if (PlatPresenterCurrent() == PlatPresenterKind::Accelerated) PlatPresenterRelease();
    ResetDefaults();
}

bool D3dPresenterReset()
{
    CsHold hold(D3dPresenter.Lock);
    if (!D3dPresenter.Exists) return false;
    // Cleared before the reset, so that the next dirty upload sends the whole back buffer.
    D3dPresenter.FrameUploaded = 0;
    bool ok = PlatPresenterReset();
    D3dPresenter.DeviceUsable = ok ? 1 : 0;
    return ok;
}

void D3dPresenterSetTextureMode(u8 mode)
{
    CsHold hold(D3dPresenter.Lock);
    D3dPresenterRec& d = D3dPresenter;
    d.TextureMode = mode == 1 ? 1 : 2;
    TextureSizeFor(d.TextureMode, d.GameW, d.GameH, &d.TextureW, &d.TextureH);
    if (!d.Exists) return;
    d.FrameUploaded = 0;
    bool ok = PlatPresenterCreate(PlatPresenterKind::Accelerated, d.TextureW, d.TextureH);
    d.DeviceUsable = ok ? 1 : 0;
    // With Exists at 0, PresentArea falls back to the software presenter.
    if (!ok) d.Exists = 0;
}

void UploadBackBuffer()
{
    CsHold hold(D3dPresenter.Lock);
    if (!D3dPresenter.Exists) return;
    UploadArea(WholeScreen());
    D3dPresenter.FrameUploaded = 1;
}

void UploadDirtyRect(const Rect& area)
{
    CsHold hold(D3dPresenter.Lock);
    // Until a whole frame is in the texture, a partial upload would leave the rest of it without a
    // picture.
    if (!D3dPresenter.FrameUploaded) {
        UploadBackBuffer();
        return;
    }
    if (!D3dPresenter.Exists) return;
    UploadArea(area);
}

namespace {

// The strip a shake uncovers inside the game rectangle, one rule for both
// presenters (and the screenshot): the picture tiled from the client's
// corner while the window's brush is the pattern (Shake), else the
// background colour (ShakeBC).
void SetShakeStrip(PlatPresentParams& p)
{
    // Game is the unshaken rectangle while the callers' Target carries the shake; the part of Game
    // that Target leaves is the strip.
    LtwhRect g = GameRect.Load();
    p.Game = Rect{g.Left, g.Top, g.Left + g.Width, g.Top + g.Height};
    BgColorBytes(p.Strip);
    p.StripPattern = TheCompositor.BgBrushPattern.load() != 0;
}

} // namespace

bool D3dPresent(i32 x, i32 y, const LtwhRect* target)
{
    CsHold hold(D3dPresenter.Lock);
    D3dPresenterRec& d = D3dPresenter;
    // With nothing uploaded there is nothing to draw; the last known device state is returned, so
    // that this alone does not count as a failure.
    if (!d.Exists || !d.FrameUploaded) return d.DeviceUsable != 0;
    i32 tw, th;
    if (target) {
        tw = target->Width;
        th = target->Height;
    } else {
        PlatClientSize(&tw, &th);
    }
    PlatPresentParams p;
    p.Target = Rect{x, y, x + tw, y + th};
    p.SourceW = d.GameW;
    p.SourceH = d.GameH;
    p.Smooth = true;
    p.SkipDrawing = d.SkipDrawing != 0;
    SetShakeStrip(p);
    bool ok = PlatPresenterPresent(p);
    d.DeviceUsable = ok ? 1 : 0;
    return ok;
}

void GdiPresent(const Rect& area, i32 x, i32 y)
{
    u32 gw = TheCompositor.ScreenW, gh = TheCompositor.ScreenH;
    // The accelerated renderer is released before the software one is created; if creation fails,
    // this present is dropped.
    if (PlatPresenterCurrent() != PlatPresenterKind::Software) {
        D3dPresenterRelease();
        if (!PlatPresenterCreate(PlatPresenterKind::Software, gw, gh)) return;
        g_GdiNeedsWhole = true;
    }
    UploadArea(g_GdiNeedsWhole ? WholeScreen() : area);
    g_GdiNeedsWhole = false;
    LtwhRect g = GameRect.Load();
    PlatPresentParams p;
    p.Target = Rect{x, y, x + g.Width, y + g.Height};
    p.SourceW = gw;
    p.SourceH = gh;
    BgColorBytes(p.Border);
    SetShakeStrip(p);
    // Smoothing is needed only when the picture is scaled.
    p.Smooth = static_cast<u32>(g.Width) != gw || static_cast<u32>(g.Height) != gh;
    if (!PlatPresenterPresent(p)) {
        // A lost software renderer is made again and shows the whole screen.
        g_GdiNeedsWhole = true;
        if (PlatPresenterReset()) PlatInvalidate();
    }
}

// Turns the shake from game pixels into window pixels, truncating toward zero: on a 640 wide
// screen shown 800 wide, an offset of 5 gives 6.25, so 6. A zero screen size counts as 1 to avoid
// dividing by zero.
void ShakenTarget(const LtwhRect& g, i32* x, i32* y)
{
    f64 gw = TheCompositor.ScreenW ? TheCompositor.ScreenW : 1, gh = TheCompositor.ScreenH ? TheCompositor.ScreenH : 1;
    *x = g.Left + static_cast<i32>(TheCompositor.ScreenShakeOffset[0].load() / gw * g.Width);
    *y = g.Top + static_cast<i32>(TheCompositor.ScreenShakeOffset[1].load() / gh * g.Height);
}

void PresentArea(const Rect& area)
{
    LtwhRect g = GameRect.Load();
    i32 x, y;
    ShakenTarget(g, &x, &y);
    if (DirectXMode.load() != 0 && D3dPresenter.Exists) {
        UploadDirtyRect(area);
        if (!D3dPresent(x, y, &g)) {
            // The next WM_PAINT resets the device.
            TheCompositor.FrameComposed = 0;
            PlatInvalidate();
        }
        return;
    }
    GdiPresent(area, x, y);
}

void PresentRequest(const Rect& area)
{
    {
        std::lock_guard<std::mutex> lock(g_PendingLock);
        g_PendingArea = RectUnion(g_PendingArea, area);
        // The message already posted will carry the enlarged area, so at most one is outstanding.
        if (g_RequestPosted) return;
        g_RequestPosted = true;
    }
    PlatPostMessage(kPresentRequestMsg, 0, 0);
}

void PresentPendingArea()
{
    Rect area;
    {
        // Taking the area and clearing the flag under one lock loses no request: a later one posts
        // its own message. The lock is released before PaintLock is taken, so the two are not held
        // together here.
        std::lock_guard<std::mutex> lock(g_PendingLock);
        area = g_PendingArea;
        g_PendingArea = Rect{};
        g_RequestPosted = false;
    }
    CsHold paint(PaintLock);
    PresentArea(area);
    // The frame the paint pass composed is on screen; a later WM_PAINT shows it again.
    TheCompositor.FrameComposed = 0;
}

// Returns false, with the outputs untouched, when there is no back buffer. Rows keep the buffer's
// bottom-up order and stride.
bool CopyPresentedScreen(std::vector<u8>& rows, u32* width, u32* height)
{
    CsHold paint(PaintLock);
    const Compositor& c = TheCompositor;
    const CgBuffer* b = c.BackBufferCg;
    if (!b || !b->Block) return false;
    u32 w = CgWidth(*b), h = CgHeight(*b), stride = CgRowBytes(w);
    *width = w;
    *height = h;
    rows.assign(b->Pixels, b->Pixels + size_t(stride) * h);
    i32 dx = c.ScreenShakeOffset[0].load(), dy = c.ScreenShakeOffset[1].load();
    if ((dx == 0 && dy == 0) || w == 0 || h == 0) return true;
    PlatPresentParams p;
    SetShakeStrip(p);
    // The client's corner in game pixels: the tiles start there.
    LtwhRect g = GameRect.Load();
    // For example, a left edge of 100 with 640 game pixels shown 1280 wide gives 50.
    i64 ox = g.Width > 0 ? i64(g.Left) * w / g.Width : 0, oy = g.Height > 0 ? i64(g.Top) * h / g.Height : 0;
    // Keeps the remainder in 0 to n - 1 for negative positions too: -3 with n 640 gives 637.
    auto wrap = [](i64 v, u32 n) { return u32(((v % i64(n)) + n) % n); };
    // Rows are bottom-up: top row y is buffer row h - 1 - y.
    auto at = [&](u32 x, u32 y) { return b->Pixels + size_t(h - 1 - y) * stride + size_t(x) * 3; };
    // Reads from the back buffer, not from rows, which is being overwritten. With dx 10, columns 0
    // to 9 fall outside the source and get the strip, and column 10 shows source column 0.
    for (u32 y = 0; y < h; ++y) {
        u8* d = rows.data() + size_t(h - 1 - y) * stride;
        i64 sy = i64(y) - dy;
        for (u32 x = 0; x < w; ++x, d += 3) {
            i64 sx = i64(x) - dx;
            if (sx >= 0 && sx < i64(w) && sy >= 0 && sy < i64(h)) std::memcpy(d, at(u32(sx), u32(sy)), 3);
            else if (p.StripPattern) std::memcpy(d, at(wrap(ox + x, w), wrap(oy + y, h)), 3);
            else std::memcpy(d, p.Strip, 3);
        }
    }
    return true;
}
