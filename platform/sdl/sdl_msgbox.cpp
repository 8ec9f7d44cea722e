// The message box the engine draws itself, in a window of its own, where
// the system's box cannot open (SDL's box on X11 needs the core fonts). It
// waits for the player as the system's box does: a click on a button, Enter
// for the default button, Escape or the close box for the box's escape
// answer; nothing answers for the player. The game window's input meanwhile
// is not the game's.
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <imgui.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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
constexpr SdlBoxFace kDrawnFace{7, 12, kLineHeight}; // the face's advance, near enough for the layout
constexpr i32 kFrameRoomW = 8, kFrameRoomH = 30;
constexpr u32 kWaitMs = 20;

struct Drawn {
    SdlBoxLayout Layout;
    int Default = 0, Escape = 0;
    int Answer = 0; // 0 while the player has not answered
};
Drawn* g_Box = nullptr;
void (*g_TurnHook)(u32 toolId) = nullptr;

i32 CharWidth(unsigned char lead, const SdlBoxFace& face) { return lead < 0x80 ? face.AsciiW : face.WideW; }

i32 LineWidth(const std::string& line, const SdlBoxFace& face)
{
    i32 w = 0;
    for (unsigned char c : line)
        if (c < 0x80 || c >= 0xC0) w += CharWidth(c, face);
    return w;
}

size_t CharLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

i32 ToUnits(i32 pixels) { return static_cast<i32>(static_cast<float>(pixels) / kUnit + 0.5f); }

void Draw(u32)
{
    if (!g_Box) return;
    const SdlBoxLayout& l = g_Box->Layout;
    for (size_t i = 0; i < l.Lines.size(); ++i)
        PlatUiLabel(PlatUiBox{ToUnits(kMargin), ToUnits(kMargin + i32(i) * kLineHeight), ToUnits(l.ClientW - 2 * kMargin),
                              ToUnits(kLineHeight)},
                    l.Lines[i].c_str());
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

// SDL's box on X11 shows itself in a process it forks. That process is a
// copy of the engine's: left alone it would hold the engine's files (the
// single-instance lock among them) and its connection to the X server (the
// game's window would stay on the screen), and it would outlive an engine
// that is killed. The box's thread marks its fork.
thread_local bool t_ShowingSystemBox = false;
pid_t g_EnginePid = 0;

// In the box's process, right after the fork: it ends with the engine, and
// every descriptor but the standard three and the pipes (the one the box
// answers through among them) is closed. Only calls that are safe after a
// fork.
void SystemBoxChild()
{
    if (!t_ShowingSystemBox) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_EnginePid) _exit(1); // the engine ended before the line above
    int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    int found[1024];
    int count = 0;
    bool more = true;
    while (more) {
        // Read whole, then closed: closing while reading changes the list.
        count = 0;
        lseek(dir, 0, SEEK_SET);
        alignas(8) char buf[4096];
        for (;;) {
            long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf + at);
                at += d->d_reclen;
                int fd = 0;
                bool number = d->d_name[0] != 0;
                for (const char* c = d->d_name; *c; ++c) {
                    if (*c < '0' || *c > '9') number = false;
                    else fd = fd * 10 + (*c - '0');
                }
                struct stat st;
                if (!number || fd <= 2 || fd == dir || fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode)) continue;
                if (count < int(sizeof found / sizeof found[0])) found[count++] = fd;
            }
        }
        for (int i = 0; i < count; ++i) close(found[i]);
        more = count == int(sizeof found / sizeof found[0]);
    }
    close(dir);
}

} // namespace

int SdlShowSystemBox(const SDL_MessageBoxData& data, int* hit)
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_EnginePid = getpid();
        pthread_atfork(nullptr, nullptr, SystemBoxChild);
    });
    t_ShowingSystemBox = true;
    int rc = SDL_ShowMessageBox(&data, hit);
    t_ShowingSystemBox = false;
    return rc;
}

std::vector<std::string> SdlBoxLines(const char* textUtf8, const Rect& area, const SdlBoxFace& face)
{
    const i32 maxW = std::max(face.WideW, (area.right - area.left) * kBoxAreaShare / 100 - kBoxChromeW);
    const i32 maxLines = std::max(1, ((area.bottom - area.top) * kBoxAreaShare / 100 - kBoxChromeH) / face.LineH);
    std::vector<std::string> lines(1);
    i32 width = 0;
    for (const char* p = textUtf8; p && *p;) {
        unsigned char lead = static_cast<unsigned char>(*p);
        if (lead == '\r') {
            ++p;
            continue;
        }
        if (lead == '\n') {
            lines.emplace_back();
            width = 0;
            ++p;
            continue;
        }
        size_t n = std::min(CharLength(lead), std::strlen(p));
        i32 w = CharWidth(lead, face);
        if (width > 0 && width + w > maxW) {
            // Broken at the line's last blank when it stands in its second
            // half, else between two characters.
            std::string& line = lines.back();
            size_t blank = line.find_last_of(' ');
            std::string rest;
            if (blank != std::string::npos && LineWidth(line.substr(0, blank), face) > maxW / 2) {
                rest = line.substr(blank + 1);
                line.erase(blank);
            }
            lines.push_back(rest);
            width = LineWidth(rest, face);
        }
        lines.back().append(p, n);
        width += w;
        p += n;
    }
    if (lines.size() > size_t(maxLines)) {
        // What does not fit is left to the log and the clipboard.
        lines.resize(size_t(maxLines));
        std::string& last = lines.back();
        while (!last.empty() && LineWidth(last, face) + 3 * face.AsciiW > maxW) {
            size_t at = last.size() - 1;
            while (at > 0 && (static_cast<unsigned char>(last[at]) & 0xC0) == 0x80) --at;
            last.erase(at);
        }
        last += "...";
    }
    return lines;
}

std::string SdlBoxText(const char* textUtf8, const Rect& area, const SdlBoxFace& face)
{
    std::string text;
    for (const std::string& line : SdlBoxLines(textUtf8, area, face)) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

SdlBoxLayout SdlDrawnBoxLayout(const char* textUtf8, PlatBoxKind kind)
{
    SdlBoxLayout l;
    switch (kind) {
    case PlatBoxKind::Ok: l.Buttons = {{IDOK, "OK", {}}}; break;
    case PlatBoxKind::OkCancel: l.Buttons = {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}}; break;
    case PlatBoxKind::YesNo: l.Buttons = {{IDYES, "Yes", {}}, {IDNO, "No", {}}}; break;
    case PlatBoxKind::RetryCancel: l.Buttons = {{IDRETRY, "Retry", {}}, {IDCANCEL, "Cancel", {}}}; break;
    }
    l.Lines = SdlBoxLines(textUtf8, PlatGetWorkArea(), kDrawnFace);
    const std::vector<std::string>& lines = l.Lines;
    i32 textW = 0;
    for (const std::string& line : lines) textW = std::max(textW, LineWidth(line, kDrawnFace));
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

int SdlDrawnMessageBox(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer, u32 owner)
{
    if (g_Box) return 0; // one box at a time, as the system's box is modal
    Drawn box;
    box.Layout = SdlDrawnBoxLayout(textUtf8, kind);
    box.Escape = PlatBoxEscapeAnswer(kind);
    box.Default = box.Layout.Buttons.front().Id;
    for (const SdlBoxButton& b : box.Layout.Buttons)
        if (b.Id == defaultAnswer) box.Default = b.Id;
    // Centred in the work area; the outer size has room for a frame.
    Rect m = PlatGetWorkArea();
    i32 w = box.Layout.ClientW + kFrameRoomW, h = box.Layout.ClientH + kFrameRoomH;
    PlatToolPlace place{m.left + (m.right - m.left - w) / 2, m.top + (m.bottom - m.top - h) / 2, w, h};
    PlatToolWindowHooks hooks;
    hooks.Draw = Draw;
    hooks.CloseBox = CloseBox;
    hooks.Owner = owner;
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
