// Presentation of the back buffer in the window's GameRect, by the software
// presenter (DirectXMode 0, the GDI way: a copy, or a smooth stretch, with
// the borders in the background colour) or the accelerated one (DirectXMode
// 1 or 2, the Direct3D way: one texture, the changed rectangle uploaded, one
// scaled draw, black borders). Every present runs on the main thread holding
// PaintLock; the paint thread only posts the area to present.
#pragma once
#include <vector>
#include <atomic>

#include "../platform/plat_types.h"
#include "../base/display_geometry.h"
#include "../base/locks.h"

struct D3dPresenterRec {
    std::atomic<u8> Exists{0};        // a device and texture exist
    u32 WindowStyle = 0;              // the windowed style the stretched screen goes back to
    u32 GameW = 0, GameH = 0;
    u32 TextureW = 1, TextureH = 1;
    std::atomic<u8> FrameUploaded{0}; // the texture holds a complete frame
    std::atomic<u8> DeviceUsable{0};  // the last present succeeded
    std::atomic<u8> SkipDrawing{0};   // presents clear without the picture (UI thread sets it)
    std::atomic<u8> TextureMode{1};   // 1 game size; 2 square power of two
    std::atomic<u8> Stretched{0};     // the stretched screen is on
    std::atomic<u8> StripShown{0};    // the title strip is shown
    CsLock Lock; // innermost of all locks
};
extern D3dPresenterRec D3dPresenter;

// The texture size for a texture mode: the game size, or the first square
// power of two from 128 to 4096 that holds the larger side (the game size
// beyond 4096).
void TextureSizeFor(u8 mode, u32 gameW, u32 gameH, u32* w, u32* h);

bool D3dPresenterCreate(u32 gameW, u32 gameH, u32 windowStyle, u8 textureMode);
void D3dPresenterRelease();
bool D3dPresenterReset();
void D3dPresenterSetTextureMode(u8 mode);
void UploadBackBuffer();
void UploadDirtyRect(const Rect& area);
// Presents at (x, y) in the target's size (the client when null); the result
// is DeviceUsable.
bool D3dPresent(i32 x, i32 y, const LtwhRect* target);

// The software presenter: makes its renderer when the accelerated one is
// in use or none exists (releasing the accelerated one), uploads the area
// (the whole screen into a new renderer) and presents at (x, y) in the
// GameRect's size, smoothly when that differs from the game size.
void GdiPresent(const Rect& area, i32 x, i32 y);

// GameRect moved by the screen-shake offset scaled to the letterbox.
void ShakenTarget(const LtwhRect& g, i32* x, i32* y);

// Main thread, PaintLock held: uploads the area of the back buffer and
// presents it through the presenter of DirectXMode.
void PresentArea(const Rect& area);

// Any thread: asks the main thread to present an area of the back buffer
// (game coordinates); areas asked before it presents are united.
void PresentRequest(const Rect& area);
// Main thread: presents the united area asked so far.
void PresentPendingArea();
// The game screen as presented now, in game pixels (bottom-up rows of the
// back buffer's layout): the picture moved by the screen-shake offset and
// the strip it uncovers filled as the presenters fill it. Takes PaintLock.
bool CopyPresentedScreen(std::vector<u8>& rows, u32* width, u32* height);

// The window message that carries a present request.
constexpr u32 kPresentRequestMsg = 0x8001; // WM_APP + 1
