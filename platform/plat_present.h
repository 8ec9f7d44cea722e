// Presenting the game screen in the main window. One renderer serves the
// window: the software one (a CPU copy or stretch of the picture, borders
// filled with the background) or the accelerated one (one streaming texture,
// the changed rectangle uploaded, one scaled draw, borders cleared black).
// The in-window menu and the title strip draw over the picture through the
// same renderer. Main thread only.
#pragma once
#include <vector>

#include "plat_types.h"

enum class PlatPresenterKind : u8 { None, Software, Accelerated };

// Creates the window's renderer of that kind with a texture of texW x texH,
// cleared to black; any other renderer is released first.
bool PlatPresenterCreate(PlatPresenterKind kind, u32 texW, u32 texH);
void PlatPresenterRelease();
PlatPresenterKind PlatPresenterCurrent();
// Makes the renderer and its texture again (after a lost device); false when
// that fails. The texture comes back cleared.
bool PlatPresenterReset();

// Copies an area of a bottom-up 24-bit picture (rows of blue, green, red,
// each row stride bytes) into the texture at the same place. The area is in
// picture coordinates, top row 0, and is clipped to the picture and the
// texture; the picture's rows stay bottom-up in the texture.
void PlatPresenterUpload(const u8* pixels, u32 stride, u32 width, u32 height, Rect area);

struct PlatPresentParams {
    Rect Target;                 // client rectangle the picture is drawn into
    u32 SourceW = 0, SourceH = 0; // the picture's size within the texture
    u8 Border[3] = {};           // blue, green, red of the client outside the game rectangle
    // The strip of the game rectangle that the picture leaves uncovered (a
    // shake moves the picture): the colour Strip, or with StripPattern the
    // picture tiled from the client's corner (a pattern brush). An empty
    // Game leaves no strip: all the client outside the picture is Border.
    Rect Game;
    u8 Strip[3] = {};
    bool StripPattern = false;
    bool Smooth = false;         // filtered scaling
    bool SkipDrawing = false;    // clear the client without the picture
};
// Draws the client and presents it; false when the device was lost.
bool PlatPresenterPresent(const PlatPresentParams& params);

// The client as last presented (top-down rows of blue, green, red), and the
// number of presents so far; headless backend only (tests).
bool PlatPresenterReadClient(std::vector<u8>& bgr, i32* width, i32* height);
u32 PlatPresenterPresentCount();
// Test tooling: the next present reports a lost device.
void PlatPresenterFailNextPresent();
