// The SDL backend's tool windows: each a window of its own with a software
// SDL_Renderer and a Dear ImGui context of its own, fed from the device
// events that carry its window number. The engine's draw function lays out
// the controls; the atlas holds the default glyphs and every Japanese
// character a control has shown, in the face the in-window menu uses.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "../plat_clock.h"
#include "../plat_toolwin.h"
#include "sdl_internal.h"

namespace {

constexpr float kFontPixels = 12.0f; // a 9-point face
// Boxes given by the draw hooks are in these units, so one 50 wide and 14 high covers 75 by 21
// pixels.
constexpr float kUnit = 1.5f;        // pixels per dialog unit
constexpr u64 kIdleFrameMs = 100;    // a window is drawn at least this often
// Feed sets a window's count to this; each drawn frame takes one off, and at zero the window falls
// back to the idle rate.
constexpr int kFramesAfterInput = 3; // a click needs its down and its up drawn
constexpr float kDoubleClickSeconds = 0.5f;
// A window manager frames a new window some time after it shows; until its
// frame is known, or this long, a window keeps the outer rectangle it was
// given.
constexpr u64 kFrameSettleMs = 5000;

// The widths of a window's four borders in pixels. All zeros stand for a frame not known yet,
// which is how Borders reports a failure too.
struct Frame {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool operator==(const Frame&) const = default;
    bool Known() const { return Top || Left || Bottom || Right; }
};

struct ToolWin {
    // The engine's number for the window, which Find looks up. SDL's own window number is a
    // different one, matched by FindWindow.
    u32 Id = 0;
    SDL_Window* Win = nullptr;
    SDL_Renderer* Ren = nullptr;
    ImGuiContext* Ctx = nullptr;
    PlatToolWindowHooks Hooks;
    std::string GlyphText;  // the characters the atlas was built for
    std::string Missing;    // characters drawn this frame without a glyph
    // ImGui keeps a pointer to the ranges until the atlas is built, so they live here rather than
    // in a local of BuildFont.
    ImVector<ImWchar> Ranges;
    std::unordered_map<ImGuiID, u32> ViewGeneration; // text views whose glyphs were looked for
    // The outer rectangle last given, the frame it was sized for, and until
    // when a frame that comes later sizes it again (0: settled).
    PlatToolPlace Wanted;
    // Compared with the frame SDL reports later, to tell whether the window has to be sized again.
    Frame PlacedFrame;
    u64 SettleUntilMs = 0;
    // Frames still to be drawn without waiting for the idle interval.
    int Frames = kFramesAfterInput;
    u64 LastFrameMs = 0;
    // Set once and not taken back: Find no longer sees the window, and Reap destroys it when no
    // draw and no box needs it.
    bool Closing = false;
    // Input since the last frame: a press and its release in one pump are
    // drawn as a press, then a release.
    bool ButtonDown[3] = {}, ButtonPressedSinceFrame[3] = {}, ButtonUpPending[3] = {};
    // Scancodes whose release came before their press had been drawn; DrawOne lifts them after its
    // frame.
    std::vector<int> KeyUpPending;
    std::vector<int> KeyDownSinceFrame;
    // A one-line edit that Enter left: it keeps the keyboard, as a dialog's
    // edit does.
    ImGuiID KeepFocus = 0;
    // System boxes shown over the window now (under g_WinsLock): the
    // window stays until they have closed.
    int BoxesOver = 0;
    // The owner was shown when last looked at.
    bool OwnerShown = false;
};

// Held by pointer so that a ToolWin stays at its address when a draw hook opens another window and
// the vector grows.
std::vector<std::unique_ptr<ToolWin>> g_Wins;
// Held by the main thread while it adds or removes a window, and by a box
// thread while it looks for its owner's device window.
std::mutex g_WinsLock;
// Set by DrawOne just around the draw hook. The controls note missing glyphs and focus in it, and
// Reap leaves this window alone.
ToolWin* g_Drawing = nullptr;

// A closing window is passed over, so its id can be opened again while the old window still waits
// for its boxes to close.
ToolWin* Find(u32 id)
{
    for (auto& w : g_Wins)
        if (w->Id == id && !w->Closing) return w.get();
    return nullptr;
}

// Unlike Find, this returns closing windows as well, so that their late events are still
// recognised as theirs.
ToolWin* FindWindow(Uint32 windowId)
{
    for (auto& w : g_Wins)
        if (SDL_GetWindowID(w->Win) == windowId) return w.get();
    return nullptr;
}

// The ImGui context of a tool window for a scope; the in-window menu's
// context is current again afterwards.
struct UseContext {
    explicit UseContext(ImGuiContext* c) : Prev(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~UseContext() { ImGui::SetCurrentContext(Prev); }
    ImGuiContext* Prev;
};

// Works on the current ImGui context, so the caller makes the window's own context current first,
// and calls it outside a frame because the atlas is locked during one.
void BuildFont(ToolWin& w, bool rendererBound)
{
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(w.GlyphText.c_str());
    w.Ranges.clear();
    builder.BuildRanges(&w.Ranges);
    // Open passes false, as the renderer is not bound yet. Later the old texture is dropped here,
    // and the backend's next NewFrame makes one from the new atlas.
    if (rendererBound) ImGui_ImplSDLRenderer_DestroyFontsTexture();
    io.Fonts->Clear();
    const char* file = SdlJapaneseFontFile();
    if (!file || !io.Fonts->AddFontFromFileTTF(file, kFontPixels, nullptr, w.Ranges.Data)) io.Fonts->AddFontDefault();
    io.Fonts->Build();
}

// Notes the characters of a text the atlas lacks; the atlas is built again
// after the frame.
void NeedGlyphs(const char* text, const char* end = nullptr)
{
    if (!g_Drawing || !text) return;
    ImFont* font = ImGui::GetFont();
    if (!end) end = text + std::strlen(text);
    const char* p = text;
    while (p < end) {
        unsigned int c = 0;
        int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        // ASCII is in the default ranges and is skipped. The lookup without fallback matters: the
        // plain one would return the substitute glyph and hide the gap. A character noted twice is
        // harmless to the atlas, since the range builder keeps one bit for each.
        if (c >= 0x80 && !font->FindGlyphNoFallback(static_cast<ImWchar>(c))) g_Drawing->Missing.append(p, size_t(n));
        p += n;
    }
}

// Takes the parts down in order of dependence: the ImGui backend frees its texture while its
// context and renderer still exist, then the context goes, then the renderer, and last the window
// it drew on.
void DestroyNow(ToolWin& w)
{
    {
        UseContext use(w.Ctx);
        ImGui_ImplSDLRenderer_Shutdown();
    }
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::DestroyContext(w.Ctx);
    // A destroyed context must not stay current, so if it was the current one, none is left
    // current.
    ImGui::SetCurrentContext(prev == w.Ctx ? nullptr : prev);
    if (w.Ren) SDL_DestroyRenderer(w.Ren);
    SdlDestroyDeviceWindow(w.Win);
    w.Ren = nullptr;
    w.Win = nullptr;
}

// Destroys the closing windows that nothing uses any more. It takes g_WinsLock itself, and the
// mutex is not recursive, so callers must have let go of it. A window that is being drawn or has a
// box over it stays in the list for a later call.
void Reap()
{
    std::lock_guard<std::mutex> hold(g_WinsLock);
    for (size_t i = 0; i < g_Wins.size();) {
        if (g_Wins[i]->Closing && g_Drawing != g_Wins[i].get() && g_Wins[i]->BoxesOver == 0) {
            DestroyNow(*g_Wins[i]);
            // The next window moves into this index, so the index is not advanced.
            g_Wins.erase(g_Wins.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The window manager's frame; none while it is not known (or there is no
// manager).
Frame Borders(SDL_Window* win)
{
    Frame f;
    if (SDL_GetWindowBordersSize(win, &f.Top, &f.Left, &f.Bottom, &f.Right) != 0) f = Frame{};
    return f;
}

// SDL gives the position and size of the client, so the frame is added around it. A client of 300
// by 200 at (104, 130) with borders of 30 above and 4 on the other sides gives an outer rectangle
// of 308 by 234 at (100, 100).
PlatToolPlace Outer(SDL_Window* win)
{
    int x, y, cw, ch;
    SDL_GetWindowPosition(win, &x, &y);
    SDL_GetWindowSize(win, &cw, &ch);
    Frame f = Borders(win);
    return PlatToolPlace{x - f.Left, y - f.Top, cw + f.Left + f.Right, ch + f.Top + f.Bottom};
}

// The client is the outer rectangle less the frame. A frame that is not
// known yet is waited for: the window is sized again when it comes, so that
// a window opened again at its stored outer rectangle keeps its client size.
void PlaceWindow(ToolWin& w, const PlatToolPlace& p)
{
    // The rectangle is that of the normal window, so a minimized or maximized one is restored
    // before it is sized.
    if (SDL_GetWindowFlags(w.Win) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(w.Win);
    Frame f = Borders(w.Win);
    // The reverse of Outer: 308 by 234 with borders of 30, 4, 4 and 4 gives a client of 300 by
    // 200. A rectangle smaller than its frame still gives one pixel, as SDL refuses sizes below
    // that.
    SDL_SetWindowSize(w.Win, std::max(1, p.Width - f.Left - f.Right), std::max(1, p.Height - f.Top - f.Bottom));
    SDL_SetWindowPosition(w.Win, p.Left + f.Left, p.Top + f.Top);
    w.Wanted = p;
    w.PlacedFrame = f;
    // With an unknown frame the window has just been sized as if it had none, and SettlePlace may
    // correct that until this time.
    w.SettleUntilMs = f.Known() ? 0 : PlatRealMs() + kFrameSettleMs;
}

// Runs on each pass of the frame loop and on move and size events, and returns at once when
// nothing is awaited. A frame that becomes known while the window is minimized or maximized ends
// the wait without sizing, since PlaceWindow would restore the window.
void SettlePlace(ToolWin& w)
{
    if (!w.SettleUntilMs) return;
    Frame f = Borders(w.Win);
    if (f.Known() && f != w.PlacedFrame &&
        !(SDL_GetWindowFlags(w.Win) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
        PlaceWindow(w, w.Wanted);
        // What was reported before the frame came was measured without it.
        if (w.Hooks.Placed) w.Hooks.Placed(w.Id, w.Wanted);
    }
    if (f.Known() || PlatRealMs() >= w.SettleUntilMs) w.SettleUntilMs = 0;
}

// Null when the desktop owns the window, or when the owning tool window is closed or closing.
SDL_Window* OwnerWindow(const ToolWin& w)
{
    if (w.Hooks.Owner == kPlatOwnerGame) return SdlWindow();
    ToolWin* o = w.Hooks.Owner != kPlatOwnerDesktop ? Find(w.Hooks.Owner) : nullptr;
    return o ? o->Win : nullptr;
}

// An owned window is the owner's transient: the window manager keeps it
// above its owner and gives the owner the focus back when it closes. A
// manager takes the owner only once it manages it: the hint is given again
// whenever the owner has come to show.
void OwnTo(ToolWin& w, bool opening)
{
    SDL_Window* owner = OwnerWindow(w);
    bool shown = owner && (SDL_GetWindowFlags(owner) & SDL_WINDOW_SHOWN);
    // This runs on each pass of the frame loop, so the hint is repeated just when the owner's
    // shown state has changed since the last look, in either direction.
    if (owner && (opening || shown != w.OwnerShown)) SDL_SetWindowModalFor(w.Win, owner);
    w.OwnerShown = shown;
}

// Builds the window hidden, gives it a renderer and a context, and adds it to the list when it is
// complete. If the window, the renderer or the backend binding fails, what was made is released
// and the result is false.
bool Open(u32 id, const char* titleUtf8, const PlatToolPlace& outer, const PlatToolWindowHooks& hooks)
{
    // A window already open under this id is brought forward and keeps its title, place and hooks;
    // the ones passed in are not used.
    if (ToolWin* w = Find(id)) {
        SDL_RestoreWindow(w->Win);
        SDL_RaiseWindow(w->Win);
        return true;
    }
    auto w = std::make_unique<ToolWin>();
    w->Id = id;
    w->Hooks = hooks;
    w->Win = SDL_CreateWindow(titleUtf8, outer.Left, outer.Top, std::max(1, outer.Width), std::max(1, outer.Height),
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!w->Win) return false;
    w->Ren = SDL_CreateRenderer(w->Win, -1, SDL_RENDERER_SOFTWARE);
    if (!w->Ren) {
        SdlDestroyDeviceWindow(w->Win);
        return false;
    }
    // The caller's context is put back before returning, because a draw hook of another window may
    // be what called this.
    ImGuiContext* prev = ImGui::GetCurrentContext();
    w->Ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(w->Ctx);
    ImGuiIO& io = ImGui::GetIO();
    // Without these two names ImGui writes no settings file and no log file for the tool windows.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The desktop's double-click time (500 ms), not the library's shorter one.
    io.MouseDoubleClickTime = kDoubleClickSeconds;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    const int keys[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},           {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                           {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},  {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                           {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},    {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
                           {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
                           {ImGuiKey_End, SDL_SCANCODE_END},           {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
                           {ImGuiKey_Delete, SDL_SCANCODE_DELETE},     {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                           {ImGuiKey_Space, SDL_SCANCODE_SPACE},       {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                           {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},     {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
                           {ImGuiKey_A, SDL_SCANCODE_A},               {ImGuiKey_C, SDL_SCANCODE_C},
                           {ImGuiKey_V, SDL_SCANCODE_V},               {ImGuiKey_X, SDL_SCANCODE_X},
                           {ImGuiKey_Y, SDL_SCANCODE_Y},               {ImGuiKey_Z, SDL_SCANCODE_Z}};
    // ImGui looks up its named keys through this table, while KeysDown is indexed by SDL scancode.
    // Feed stores by scancode, and GetKeyIndex in Edit and ModalKey goes through the table, so a
    // key missing here cannot be asked for by name.
    for (const auto& k : keys) io.KeyMap[k[0]] = k[1];
    io.SetClipboardTextFn = [](void*, const char* text) { SDL_SetClipboardText(text); };
    io.GetClipboardTextFn = [](void*) -> const char* {
        // ImGui reads the returned pointer after this function has ended, while SDL's copy has to
        // be freed here. The static string keeps the text until the next paste.
        static std::string held;
        char* t = SDL_GetClipboardText();
        held = t ? t : "";
        SDL_free(t);
        return held.c_str();
    };
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.FramePadding = ImVec2(3, 2);
    style.WindowBorderSize = 0;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
    BuildFont(*w, false);
    bool bound = ImGui_ImplSDLRenderer_Init(w->Ren);
    ImGui::SetCurrentContext(prev);
    if (!bound) {
        ImGui::DestroyContext(w->Ctx);
        ImGui::SetCurrentContext(prev);
        SDL_DestroyRenderer(w->Ren);
        SdlDestroyDeviceWindow(w->Win);
        return false;
    }
    // The owner is set before the window is shown, and the place is given after, because a window
    // manager adds its frame once the window shows.
    OwnTo(*w, true);
    SDL_ShowWindow(w->Win);
    PlaceWindow(*w, outer);
    // The lock covers just the change of the list, so a box thread finds either no window or a
    // finished one.
    std::lock_guard<std::mutex> hold(g_WinsLock);
    g_Wins.push_back(std::move(w));
    return true;
}

// May be called from the window's own draw hook: the id is free at once, while Reap keeps the
// window until its frame is over. Closing an unknown id does nothing.
void Close(u32 id)
{
    ToolWin* w = Find(id);
    if (!w) return;
    {
        // The inner scope lets go of the lock before Reap takes it again.
        std::lock_guard<std::mutex> hold(g_WinsLock);
        w->Closing = true;
    }
    Reap();
}

bool Exists(u32 id) { return Find(id) != nullptr; }

void Place(u32 id, const PlatToolPlace& outer)
{
    if (ToolWin* w = Find(id)) PlaceWindow(*w, outer);
}

// With no open window under the id the result is false and the caller's rectangle is left as it
// was.
bool Placement(u32 id, PlatToolPlace* outer)
{
    ToolWin* w = Find(id);
    if (!w) return false;
    *outer = Outer(w->Win);
    return true;
}

// Puts a left click into SDL's queue, so it takes the same way as one from the mouse and has not
// happened yet when this returns. The coordinates are client pixels, not dialog units.
void Click(u32 id, i32 x, i32 y)
{
    ToolWin* w = Find(id);
    if (!w) return;
    Uint32 windowId = SDL_GetWindowID(w->Win);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        // The event is a union, so what the previous kind left in it is cleared before the button
        // fields are filled.
        SDL_zero(e);
        e.type = type;
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

// Places in the current window (the tool window or its modal dialog).
ImVec2 Origin() { return ImGui::GetWindowContentRegionMin(); }

// A width or height of zero or less reaches to the edge of the content. In a content 300 pixels
// wide, a box at X 10 with W 0 gets 300 - 15 = 285 pixels. The floor of one pixel matters because
// ImGui reads zero and negative sizes as requests for automatic ones.
ImVec2 BoxSize(const PlatUiBox& b)
{
    ImVec2 o = Origin(), max = ImGui::GetWindowContentRegionMax();
    float x = float(b.X) * kUnit, y = float(b.Y) * kUnit;
    float w = b.W > 0 ? float(b.W) * kUnit : max.x - o.x - x;
    float h = b.H > 0 ? float(b.H) * kUnit : max.y - o.y - y;
    return ImVec2(std::max(1.0f, w), std::max(1.0f, h));
}

// Positions ImGui's own controls, which are placed relative to the window. What goes straight to a
// draw list needs screen coordinates and uses ScreenAt.
void SetPlace(const PlatUiBox& b)
{
    ImVec2 o = Origin();
    ImGui::SetCursorPos(ImVec2(o.x + float(b.X) * kUnit, o.y + float(b.Y) * kUnit));
}

ImVec2 ScreenAt(const PlatUiBox& b)
{
    ImVec2 wp = ImGui::GetWindowPos(), o = Origin();
    return ImVec2(wp.x + o.x + float(b.X) * kUnit, wp.y + o.y + float(b.Y) * kUnit);
}

void Label(PlatUiBox at, const char* text, u32 flags)
{
    NeedGlyphs(text);
    ImVec2 a = ScreenAt(at), size = BoxSize(at);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (flags & kPlatUiSunken) {
        dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(255, 255, 255, 255));
        dl->AddRect(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(128, 128, 128, 255));
    }
    float tw = ImGui::CalcTextSize(text).x;
    // Right-aligned text ends 3 pixels before the edge of its box. Left-aligned text starts at the
    // edge, or 3 pixels in when there is a frame to clear.
    float x = (flags & kPlatUiRight) ? a.x + size.x - tw - 3 : a.x + ((flags & kPlatUiSunken) ? 3 : 0);
    // Only a framed label is cut at its frame.
    bool clip = (flags & kPlatUiSunken) != 0;
    if (clip) dl->PushClipRect(a, ImVec2(a.x + size.x, a.y + size.y), true);
    // Centred by the font height: in a box 12 units high, which is 18 pixels, the text starts 3
    // pixels down.
    dl->AddText(ImVec2(x, a.y + (size.y - kFontPixels) * 0.5f), ImGui::GetColorU32(ImGuiCol_Text), text);
    if (clip) dl->PopClipRect();
}

void Group(PlatUiBox at, const char* caption)
{
    NeedGlyphs(caption);
    ImVec2 a = ScreenAt(at), size = BoxSize(at);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The border's top line runs through the middle of the caption. A strip of background reaching
    // 2 pixels past the caption on both sides then covers the line, so border, strip and text have
    // to be drawn in this order.
    float top = a.y + kFontPixels * 0.5f;
    dl->AddRect(ImVec2(a.x, top), ImVec2(a.x + size.x, a.y + size.y), IM_COL32(160, 160, 160, 255));
    ImVec2 tsize = ImGui::CalcTextSize(caption);
    dl->AddRectFilled(ImVec2(a.x + 6, a.y), ImVec2(a.x + 10 + tsize.x, a.y + tsize.y),
                      ImGui::GetColorU32(ImGuiCol_WindowBg));
    dl->AddText(ImVec2(a.x + 8, a.y), ImGui::GetColorU32(ImGuiCol_Text), caption);
}

// The caption is also ImGui's id for the control, so controls in one window need different
// captions. The same holds for Radio and Check.
bool Button(PlatUiBox at, const char* caption, u32 flags)
{
    NeedGlyphs(caption);
    SetPlace(at);
    ImGui::BeginDisabled((flags & kPlatUiDisabled) != 0);
    bool hit = ImGui::Button(caption, BoxSize(at));
    ImGui::EndDisabled();
    return hit;
}

// Reports the click and changes nothing itself: the caller moves the mark. Only the position of
// the box is used, as ImGui takes the size from the caption.
bool Radio(PlatUiBox at, const char* caption, bool on)
{
    NeedGlyphs(caption);
    SetPlace(at);
    return ImGui::RadioButton(caption, on);
}

bool Check(PlatUiBox at, const char* caption, bool* on)
{
    NeedGlyphs(caption);
    SetPlace(at);
    // ImGui flips the caller's flag itself; the result tells that it did.
    return ImGui::Checkbox(caption, on);
}

// ImGui calls this for each character typed or pasted; 1 drops it and 0 lets it in. The flags
// travel in the user pointer's own value, so there is no object that has to outlive the call.
int FilterChar(ImGuiInputTextCallbackData* d)
{
    u32 flags = static_cast<u32>(reinterpret_cast<uintptr_t>(d->UserData));
    if ((flags & kPlatUiDigits) && (d->EventChar < '0' || d->EventChar > '9')) return 1;
    if ((flags & kPlatUiOneLine) && (d->EventChar == '\n' || d->EventChar == '\r')) return 1;
    return 0;
}

bool Edit(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags, bool multiLine)
{
    NeedGlyphs(text->c_str());
    SetPlace(at);
    ImVec2 size = BoxSize(at);
    // One byte more than the limit, all zero, so the text is terminated even when full. With a
    // limit of 8, a text of 10 bytes shows its first 8, and the string itself keeps all 10 unless
    // the user changes it.
    std::vector<char> buf(maxBytes + 1, 0);
    std::memcpy(buf.data(), text->data(), std::min(maxBytes, text->size()));
    if (flags & kPlatUiFocus) ImGui::SetKeyboardFocusHere();
    ImGui::BeginDisabled((flags & kPlatUiDisabled) != 0);
    ImGuiInputTextFlags f = ImGuiInputTextFlags_CallbackCharFilter;
    void* user = reinterpret_cast<void*>(static_cast<uintptr_t>(flags));
    std::string label = std::string("##") + id;
    ImGuiID key = ImGui::GetID(label.c_str());
    // The second half of keeping the focus: the frame in which Enter ended the edit stored its key
    // below, and the next frame gives the keyboard back. The focus call applies to the item that
    // follows, so it has to come before the input.
    if (g_Drawing && g_Drawing->KeepFocus == key) {
        g_Drawing->KeepFocus = 0;
        if (!(flags & kPlatUiFocus)) ImGui::SetKeyboardFocusHere();
    }
    bool changed;
    if (multiLine) {
        changed = ImGui::InputTextMultiline(label.c_str(), buf.data(), buf.size(), size, f, FilterChar, user);
    } else {
        ImGui::SetNextItemWidth(size.x);
        changed = ImGui::InputText(label.c_str(), buf.data(), buf.size(), f, FilterChar, user);
        // Enter ends the library's edit; the edit keeps the keyboard.
        if (g_Drawing && ImGui::IsItemDeactivated() &&
            (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
            g_Drawing->KeepFocus = key;
    }
    ImGui::EndDisabled();
    if (changed) text->assign(buf.data());
    return changed;
}

// A click selects a row through the selected index, and the result is true just for a double
// click. An index outside the list, such as -1, marks no row.
bool List(PlatUiBox at, const char* id, const std::vector<std::string>& lines, i32* selected)
{
    SetPlace(at);
    std::string label = std::string("##") + id;
    bool twice = false;
    if (!ImGui::BeginListBox(label.c_str(), BoxSize(at))) return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        NeedGlyphs(lines[i].c_str());
        // The rows share one hidden label, so the index is what tells them apart, and equal lines
        // are allowed. The text is drawn over the row afterwards.
        ImGui::PushID(static_cast<int>(i));
        bool on = *selected == static_cast<i32>(i);
        if (ImGui::Selectable("##line", on, ImGuiSelectableFlags_AllowDoubleClick)) {
            *selected = static_cast<i32>(i);
            if (ImGui::IsMouseDoubleClicked(0)) twice = true;
        }
        ImVec2 at = ImGui::GetItemRectMin();
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 2, at.y), ImGui::GetColorU32(ImGuiCol_Text),
                                            lines[i].c_str());
        ImGui::PopID();
    }
    ImGui::EndListBox();
    return twice;
}

// Long texts are not wrapped: ImGui skips the lines outside the view only
// for unwrapped text.
constexpr size_t kWrapLimit = 32 * 1024;

// Searching a long text for missing glyphs on each frame would be costly, so it is done when the
// generation differs from the last one seen for this view. The caller therefore has to change the
// generation along with the text, or new characters go unnoticed.
void TextView(PlatUiBox at, const char* id, const std::string& text, u32 generation, PlatUiScroll scroll)
{
    SetPlace(at);
    ImGuiID key = ImGui::GetID(id);
    if (g_Drawing) {
        auto it = g_Drawing->ViewGeneration.find(key);
        if (it == g_Drawing->ViewGeneration.end() || it->second != generation) {
            NeedGlyphs(text.data(), text.data() + text.size());
            g_Drawing->ViewGeneration[key] = generation;
        }
    }
    bool wrap = text.size() <= kWrapLimit;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(3, 2));
    ImGui::BeginChild(id, BoxSize(at), true,
                      ImGuiWindowFlags_AlwaysVerticalScrollbar | (wrap ? 0 : ImGuiWindowFlags_HorizontalScrollbar));
    if (scroll == PlatUiScroll::Start) ImGui::SetScrollY(0);
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (wrap) ImGui::PopTextWrapPos();
    // Has to follow the text: it scrolls to the cursor, which stands at the end only after the
    // text is laid out.
    if (scroll == PlatUiScroll::End) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// When this returns true the caller finishes with ModalEnd; when false it must not. The size is
// the content's, and the title bar is added: 200 by 100 units gives 300 by 150 pixels plus the
// bar.
bool ModalBegin(const char* title, bool openNow, PlatUiBox size)
{
    NeedGlyphs(title);
    if (openNow) ImGui::OpenPopup(title);
    ImGui::SetNextWindowSize(ImVec2(float(size.W) * kUnit, float(size.H) * kUnit + ImGui::GetFrameHeight()));
    ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(title, nullptr,
                                  ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoScrollbar);
}

// Asks about the current ImGui window, so it belongs between ModalBegin and ModalEnd. A key held
// down counts once, because repeats are turned off.
PlatUiDialogKey ModalKey()
{
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return PlatUiDialogKey::None;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
        return PlatUiDialogKey::Default;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return PlatUiDialogKey::Cancel;
    return PlatUiDialogKey::None;
}

void ModalEnd(bool close)
{
    // Closing acts on the popup being laid out, so it comes before EndPopup.
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Draws one frame in the window's context, lets the draw hook lay out the controls, and afterwards
// applies what had to wait for the end of the frame: held-back releases and a new atlas.
void DrawOne(ToolWin& w)
{
    u64 now = PlatRealMs();
    {
        UseContext use(w.Ctx);
        ImGuiIO& io = ImGui::GetIO();
        int cw = 0, ch = 0;
        SDL_GetRendererOutputSize(w.Ren, &cw, &ch);
        io.DisplaySize = ImVec2(float(cw), float(ch));
        float dt = w.LastFrameMs ? float(now - w.LastFrameMs) / 1000.0f : 1.0f / 60.0f;
        // ImGui needs a time above zero, and two frames may fall in the same millisecond. After a
        // pause of ten seconds the step is cut to one.
        io.DeltaTime = std::clamp(dt, 0.001f, 1.0f);
        for (int i = 0; i < 3; ++i) io.MouseDown[i] = w.ButtonDown[i] || w.ButtonPressedSinceFrame[i];
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##tool", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
        g_Drawing = &w;
        PlatToolFrameBegins(w.Id);
        if (w.Hooks.Draw) w.Hooks.Draw(w.Id);
        PlatToolFrameEnds();
        g_Drawing = nullptr;
        ImGui::End();
        ImGui::Render();
        SDL_SetRenderDrawColor(w.Ren, 240, 240, 240, 255);
        SDL_RenderClear(w.Ren);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(w.Ren);
        // The releases that came with a press are seen by the next frame.
        for (int i = 0; i < 3; ++i) {
            w.ButtonPressedSinceFrame[i] = false;
            if (w.ButtonUpPending[i]) w.ButtonDown[i] = w.ButtonUpPending[i] = false;
        }
        for (int k : w.KeyUpPending) io.KeysDown[k] = false;
        w.KeyUpPending.clear();
        w.KeyDownSinceFrame.clear();
        // The atlas is locked while a frame runs, so it is rebuilt here. At least one more frame
        // is then due, which shows the new characters without waiting for the idle interval.
        if (!w.Missing.empty() && !w.Closing) {
            w.GlyphText += w.Missing;
            w.Missing.clear();
            BuildFont(w, true);
            w.Frames = std::max(w.Frames, 1);
        }
    }
    w.LastFrameMs = now;
}

// Turns an SDL event into ImGui input; several may arrive before the next frame. For a press and
// release together, the release is only noted: the first frame draws the button down, DrawOne then
// lifts it, and the second frame sees the click.
void Feed(ToolWin& w, const SDL_Event& s)
{
    UseContext use(w.Ctx);
    ImGuiIO& io = ImGui::GetIO();
    w.Frames = kFramesAfterInput;
    switch (s.type) {
    case SDL_MOUSEMOTION: io.MousePos = ImVec2(float(s.motion.x), float(s.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = s.button.button == SDL_BUTTON_LEFT ? 0 : s.button.button == SDL_BUTTON_RIGHT ? 1
              : s.button.button == SDL_BUTTON_MIDDLE                           ? 2
                                                                               : -1;
        if (b < 0) break;
        io.MousePos = ImVec2(float(s.button.x), float(s.button.y));
        if (s.type == SDL_MOUSEBUTTONDOWN) {
            w.ButtonDown[b] = w.ButtonPressedSinceFrame[b] = true;
            // A new press before the frame cancels the release noted earlier, so the button is not
            // lifted while it is held again.
            w.ButtonUpPending[b] = false;
        } else if (w.ButtonPressedSinceFrame[b]) {
            w.ButtonUpPending[b] = true;
        } else {
            w.ButtonDown[b] = false;
        }
        break;
    }
    case SDL_MOUSEWHEEL: io.MouseWheel += float(s.wheel.y); break;
    case SDL_TEXTINPUT: io.AddInputCharactersUTF8(s.text.text); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int k = s.key.keysym.scancode;
        // The scancode indexes a fixed array, so one outside it is ignored.
        if (k < 0 || k >= int(IM_ARRAYSIZE(io.KeysDown))) break;
        bool down = s.type == SDL_KEYDOWN;
        if (down) {
            io.KeysDown[k] = true;
            w.KeyDownSinceFrame.push_back(k);
        } else if (std::find(w.KeyDownSinceFrame.begin(), w.KeyDownSinceFrame.end(), k) != w.KeyDownSinceFrame.end()) {
            w.KeyUpPending.push_back(k);
        } else {
            io.KeysDown[k] = false;
        }
        SDL_Keymod mod = static_cast<SDL_Keymod>(s.key.keysym.mod);
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
        break;
    }
    case SDL_WINDOWEVENT:
        // ImGui takes this position for no mouse at all, so nothing stays highlighted after the
        // pointer has left.
        if (s.window.event == SDL_WINDOWEVENT_LEAVE) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        // SDL sends typed characters only while text input is on.
        if (s.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SDL_StartTextInput();
        break;
    default: break;
    }
}

void WindowEvent(ToolWin& w, const SDL_WindowEvent& e)
{
    u32 id = w.Id;
    // A hook may close this window, and Close can destroy it on the spot. The copy keeps the
    // running hook alive, and the id is copied for the same reason.
    PlatToolWindowHooks hooks = w.Hooks;
    Uint32 flags = SDL_GetWindowFlags(w.Win);
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (hooks.CloseBox) hooks.CloseBox(id);
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Only the normal window's place is the window's placement.
        SettlePlace(w);
        if (!(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) && hooks.Placed) hooks.Placed(id, Outer(w.Win));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (hooks.ShowState) hooks.ShowState(id, 1);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (hooks.ShowState) hooks.ShowState(id, 2);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (hooks.ShowState) hooks.ShowState(id, 0);
        break;
    default: break;
    }
}

// Zero, which SDL gives to no window, stands for the kinds of event not listed;
// SdlToolWindowTakeEvent leaves those to its caller.
Uint32 EventWindowId(const SDL_Event& s)
{
    switch (s.type) {
    case SDL_WINDOWEVENT: return s.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return s.key.windowID;
    case SDL_MOUSEMOTION: return s.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return s.button.windowID;
    case SDL_MOUSEWHEEL: return s.wheel.windowID;
    case SDL_TEXTINPUT: return s.text.windowID;
    case SDL_TEXTEDITING: return s.edit.windowID;
    default: return 0;
    }
}

const PlatToolBackend kBackend = {
    .Open = Open,
    .Close = Close,
    .Exists = Exists,
    .Place = Place,
    .Placement = Placement,
    .Click = Click,
    .Label = Label,
    .Group = Group,
    .Button = Button,
    .Radio = Radio,
    .Check = Check,
    .Edit = Edit,
    .List = List,
    .TextView = TextView,
    .ModalBegin = ModalBegin,
    .ModalEnd = ModalEnd,
    .ModalKey = ModalKey,
};

} // namespace

void SdlToolWindowsStart() { PlatSetToolBackend(&kBackend); }

void SdlToolWindowsStop()
{
    // The backend is withdrawn first, so that no further window is opened through it while these
    // are closing.
    PlatSetToolBackend(nullptr);
    {
        std::lock_guard<std::mutex> hold(g_WinsLock);
        for (auto& w : g_Wins) w->Closing = true;
    }
    Reap();
}

// Queues a press and a release for the window. The events carry no modifiers and bring no text
// event with them, so this works keys such as Enter or Tab but types no characters.
void SdlToolWindowKey(u32 id, i32 scancode)
{
    ToolWin* w = Find(id);
    if (!w) return;
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.windowID = SDL_GetWindowID(w->Win);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        SDL_PushEvent(&e);
    }
}

// True means the event is used up and the game must not see it. Events without a window number,
// and those of the game's own window, give false.
bool SdlToolWindowTakeEvent(const SDL_Event& s)
{
    Uint32 windowId = EventWindowId(s);
    if (!windowId || (SdlWindow() && windowId == SDL_GetWindowID(SdlWindow()))) return false;
    // An event of a tool window, or of one already gone: never the game's.
    ToolWin* w = FindWindow(windowId);
    if (!w) return true;
    if (!w->Closing) {
        // ImGui's input is fed first, since the hooks in WindowEvent may destroy the window; it is
        // not touched after that call.
        Feed(*w, s);
        if (s.type == SDL_WINDOWEVENT) WindowEvent(*w, s.window);
    }
    Reap();
    return true;
}

void SdlToolWindowsFrame()
{
    u64 now = PlatRealMs();
    // Goes by index because a draw hook may open or close windows, which would invalidate
    // iterators.
    for (size_t i = 0; i < g_Wins.size(); ++i) {
        ToolWin& w = *g_Wins[i];
        if (!w.Closing) {
            SettlePlace(w);
            OwnTo(w, false);
        }
        if (w.Closing || (SDL_GetWindowFlags(w.Win) & SDL_WINDOW_MINIMIZED)) continue;
        if (w.Frames <= 0 && now - w.LastFrameMs < kIdleFrameMs) continue;
        // Counted down before drawing, so that a frame DrawOne asks for after rebuilding the atlas
        // is not taken off at once.
        if (w.Frames > 0) --w.Frames;
        DrawOne(w);
    }
    Reap();
    // The boxes the draws asked for, now that no frame is running.
    PlatShowHeldBoxes();
}

// Finds the window and counts the box in one step under the lock, so it cannot be destroyed in
// between. Each window returned needs one SdlToolWindowReleaseFromBox; a null result holds
// nothing.
SDL_Window* SdlToolWindowHoldForBox(u32 id)
{
    std::lock_guard<std::mutex> hold(g_WinsLock);
    for (auto& w : g_Wins)
        if (w->Id == id && !w->Closing) {
            ++w->BoxesOver;
            return w->Win;
        }
    return nullptr;
}

// Closing windows are included, as the window may have been closed under its box; the count tells
// it from a newer one with the same id. Nothing is destroyed here: that is left to the next Reap.
void SdlToolWindowReleaseFromBox(u32 id)
{
    std::lock_guard<std::mutex> hold(g_WinsLock);
    for (auto& w : g_Wins)
        if (w->Id == id && w->BoxesOver > 0) {
            --w->BoxesOver;
            return;
        }
}
