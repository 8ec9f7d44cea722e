// The message box the engine draws itself, in a window of its own, where
// the system's box cannot open (SDL's box on X11 needs the core fonts). It
// waits for the player as the system's box does: a click on a button, Enter
// for the default button, Escape or the close box for the box's escape
// answer; nothing answers for the player. The game window's input meanwhile
// is not the game's.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../plat_display.h"
#include "../plat_msgbox.h"
#include "../plat_toolwin.h"
#include "sdl_internal.h"

namespace {

constexpr u32 kBoxToolId = 0xB0C5; // the tool window's number, beside the engine's own
constexpr float kUnit = 1.5f;      // pixels per dialog unit of the tool windows
constexpr i32 kMargin = 16, kLineHeight = 18, kButtonW = 90, kButtonH = 26, kButtonGap = 10;
constexpr i32 kAsciiWidth = 7, kWideWidth = 12; // the face's advance, near enough for the layout
constexpr i32 kFrameRoomW = 8, kFrameRoomH = 30;
constexpr u32 kWaitMs = 20;

struct Drawn {
    std::vector<std::string> Lines;
    SdlBoxLayout Layout;
    int Default = 0, Escape = 0;
    int Answer = 0; // 0 while the player has not answered
};
Drawn* g_Box = nullptr;
void (*g_TurnHook)(u32 toolId) = nullptr;

i32 LineWidth(const std::string& line)
{
    i32 w = 0;
    for (unsigned char c : line)
        if (c < 0x80) w += kAsciiWidth;
        else if (c >= 0xC0) w += kWideWidth;
    return w;
}

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') lines.emplace_back();
        else lines.back() += *p;
    }
    return lines;
}

i32 ToUnits(i32 pixels) { return static_cast<i32>(static_cast<float>(pixels) / kUnit + 0.5f); }

void Draw(u32)
{
    if (!g_Box) return;
    const SdlBoxLayout& l = g_Box->Layout;
    for (size_t i = 0; i < g_Box->Lines.size(); ++i)
        PlatUiLabel(PlatUiBox{ToUnits(kMargin), ToUnits(kMargin + i32(i) * kLineHeight), ToUnits(l.ClientW - 2 * kMargin),
                              ToUnits(kLineHeight)},
                    g_Box->Lines[i].c_str());
    for (const SdlBoxButton& b : l.Buttons) {
        PlatUiBox at{ToUnits(b.Place.left), ToUnits(b.Place.top), ToUnits(b.Place.right - b.Place.left),
                     ToUnits(b.Place.bottom - b.Place.top)};
        if (PlatUiButton(at, b.Label)) g_Box->Answer = b.Id;
    }
    if (g_Box->Answer) return;
    if (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false))
        g_Box->Answer = g_Box->Default;
    else if (ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false))
        g_Box->Answer = g_Box->Escape;
}

void CloseBox(u32)
{
    if (g_Box && !g_Box->Answer) g_Box->Answer = g_Box->Escape;
}

} // namespace

SdlBoxLayout SdlDrawnBoxLayout(const char* textUtf8, PlatBoxKind kind)
{
    SdlBoxLayout l;
    switch (kind) {
    case PlatBoxKind::Ok: l.Buttons = {{IDOK, "OK", {}}}; break;
    case PlatBoxKind::OkCancel: l.Buttons = {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}}; break;
    case PlatBoxKind::YesNo: l.Buttons = {{IDYES, "Yes", {}}, {IDNO, "No", {}}}; break;
    case PlatBoxKind::RetryCancel: l.Buttons = {{IDRETRY, "Retry", {}}, {IDCANCEL, "Cancel", {}}}; break;
    }
    std::vector<std::string> lines = SplitLines(textUtf8);
    i32 textW = 0;
    for (const std::string& line : lines) textW = std::max(textW, LineWidth(line));
    i32 n = static_cast<i32>(l.Buttons.size());
    i32 buttonsW = n * kButtonW + (n - 1) * kButtonGap;
    l.ClientW = std::max(textW, buttonsW) + 2 * kMargin;
    i32 top = kMargin + static_cast<i32>(lines.size()) * kLineHeight + kMargin;
    l.ClientH = top + kButtonH + kMargin;
    i32 left = (l.ClientW - buttonsW) / 2;
    for (SdlBoxButton& b : l.Buttons) {
        b.Place = Rect{left, top, left + kButtonW, top + kButtonH};
        left += kButtonW + kButtonGap;
    }
    return l;
}

void SdlSetDrawnBoxTurnHook(void (*hook)(u32 toolId)) { g_TurnHook = hook; }

bool SdlDrawnBoxOpen() { return g_Box != nullptr; }

int SdlDrawnMessageBox(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer)
{
    if (g_Box) return 0; // one box at a time, as the system's box is modal
    Drawn box;
    box.Lines = SplitLines(textUtf8);
    box.Layout = SdlDrawnBoxLayout(textUtf8, kind);
    box.Escape = PlatBoxEscapeAnswer(kind);
    box.Default = box.Layout.Buttons.front().Id;
    for (const SdlBoxButton& b : box.Layout.Buttons)
        if (b.Id == defaultAnswer) box.Default = b.Id;
    // Centred on the monitor; the outer size has room for a frame.
    Rect m = PlatGetMonitorRect();
    i32 w = box.Layout.ClientW + kFrameRoomW, h = box.Layout.ClientH + kFrameRoomH;
    PlatToolPlace place{m.left + (m.right - m.left - w) / 2, m.top + (m.bottom - m.top - h) / 2, w, h};
    PlatToolWindowHooks hooks;
    hooks.Draw = Draw;
    hooks.CloseBox = CloseBox;
    g_Box = &box;
    if (!PlatToolWindowOpen(kBoxToolId, captionUtf8, place, hooks)) {
        g_Box = nullptr;
        return 0;
    }
    while (!box.Answer && PlatToolWindowExists(kBoxToolId)) {
        SdlPumpDeviceEvents(kWaitMs);
        // The game window is served while the box waits.
        if (!PlatServeWindowDuringBox() && !box.Answer) box.Answer = box.Escape;
        if (g_TurnHook) g_TurnHook(kBoxToolId);
    }
    PlatToolWindowClose(kBoxToolId);
    g_Box = nullptr;
    return box.Answer;
}
