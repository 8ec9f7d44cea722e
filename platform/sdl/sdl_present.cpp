// The SDL presenters: one SDL_Renderer on the window (the software renderer
// or an accelerated one) with one streaming texture that holds the picture's
// rows bottom-up, drawn flipped into the letterbox. The movie frame on show
// is drawn over the picture at its placement (a second texture, uploaded when
// a new frame came); the text-input boxes, the font list, the in-window menu
// and the title strip are drawn over both with Dear ImGui's draw lists, in a
// Japanese face found through fontconfig.
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../plat_movie.h"
#include "sdl_internal.h"

namespace {

// One renderer and its textures turn the picture, the movie frame and the overlays into a
// presented frame, and the variables below are the state that passes between the calls.
// SdlRendererCreate makes the renderer and the picture texture, SdlRendererUpload writes changed
// rows into that texture, and SdlRendererPresent paints back to front: border, strip, picture,
// movie, overlays. The textures belong to the renderer, so they are made after it and destroyed
// before it. The ImGui context, the gathered text and the font path outlive a renderer and go only
// in SdlPresentShutdown.
SDL_Renderer* g_Renderer = nullptr;
// The screen texture holds the picture top-down: texture row texH - 1 - k is
// the buffer's (bottom-up) row k, so that the picture is drawn with a plain
// copy of its bottom rows. (The software renderer of SDL 2.26 puts a flipped
// copy off by the viewport's offset once more, so under a display mode's
// letterbox the picture stood that far too low.)
SDL_Texture* g_Texture = nullptr;
// Turns the buffer's bottom-up rows into texture rows; 0 while there is no texture.
i32 g_TexH = 0;
SDL_Texture* g_MovieTexture = nullptr;
u32 g_MovieW = 0, g_MovieH = 0;
u64 g_MovieSerial = 0; // the frame the movie texture holds
// The logical size last given to the renderer, so that SDL is told only of a change.
// SdlRendererCreate zeroes it because a new renderer starts without one.
i32 g_LogicalW = 0, g_LogicalH = 0;
bool g_ImGuiRenderer = false; // the ImGui backend is bound to g_Renderer

constexpr float kFontPixels = 16.0f;
std::string g_FontFile;
// Set before the search, so that a failed search is not repeated; it also tells SdlPresentShutdown
// whether fontconfig is to be closed.
bool g_FontLooked = false;
std::string g_FontText; // every text the atlas has glyphs for
// Static because the atlas keeps a pointer to the ranges, not a copy, and reads them when it is
// built.
ImVector<ImWchar> g_FontRanges;

// The answer is kept, an empty path standing for "none found". The pointer returned is into
// g_FontFile and holds until SdlPresentShutdown clears it.
const char* FontFile()
{
    if (g_FontLooked) return g_FontFile.empty() ? nullptr : g_FontFile.c_str();
    g_FontLooked = true;
    if (!FcInit()) return nullptr;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    // Both substitutions must come before FcFontMatch: they add the system's font rules and fill
    // in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* file = nullptr;
    // The string belongs to the match, so it is copied before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        g_FontFile = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return g_FontFile.empty() ? nullptr : g_FontFile.c_str();
}

void EnsureContext()
{
    // The context is kept when the renderer is made again, and the atlas with it.
    if (ImGui::GetCurrentContext()) return;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
}

// Builds the atlas again when a text needs glyphs it lacks.
void EnsureGlyphs(const std::string& text)
{
    EnsureContext();
    ImGuiIO& io = ImGui::GetIO();
    // An empty atlas counts as missing glyphs even for an empty text. That is how BindImGui gets
    // the first atlas, and why Fonts[0] can be used after this call.
    bool missing = io.Fonts->Fonts.empty();
    if (!missing && !text.empty()) {
        ImFont* font = io.Fonts->Fonts[0];
        const char* p = text.c_str();
        const char* end = p + text.size();
        while (p < end && !missing) {
            unsigned int c = 0;
            int n = ImTextCharFromUtf8(&c, p, end);
            if (n <= 0) break;
            p += n;
            // Control characters such as line breaks have no glyph and must not cause a rebuild.
            // The lookup without fallback returns null where the plain one would return the
            // substitute glyph.
            if (c >= 0x20 && !font->FindGlyphNoFallback(static_cast<ImWchar>(c))) missing = true;
        }
    }
    if (!missing) return;
    // The atlas is built from all texts so far, not just this one; otherwise two texts shown in
    // turn would push out each other's glyphs and force a rebuild each time. Repeated characters
    // add no glyphs.
    g_FontText += text;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(g_FontText.c_str());
    g_FontRanges.clear();
    builder.BuildRanges(&g_FontRanges);
    // The renderer's font texture was made from the old atlas. Once it is gone,
    // ImGui_ImplSDLRenderer_NewFrame makes another from the new one.
    if (g_ImGuiRenderer) ImGui_ImplSDLRenderer_DestroyFontsTexture();
    io.Fonts->Clear();
    const char* file = FontFile();
    // Without a usable file ImGui's built-in face is taken, so that there is still a Fonts[0].
    if (!file || !io.Fonts->AddFontFromFileTTF(file, kFontPixels, nullptr, g_FontRanges.Data)) io.Fonts->AddFontDefault();
    io.Fonts->Build();
}

// The width at the menu's text size, rounded to the nearest pixel: 41.6 gives 42, 41.3 gives 41.
// The glyphs are ensured first, or lacking characters would be measured by the substitute's width.
i32 MeasureText(const char* utf8)
{
    EnsureGlyphs(utf8);
    return static_cast<i32>(ImGui::GetIO().Fonts->Fonts[0]->CalcTextSizeA(kFontPixels, 1e9f, 0.0f, utf8).x + 0.5f);
}

// Unrounded, at any height: the atlas has one size and ImGui scales its advances, so a height of
// 32 gives twice the width of kFontPixels.
float MeasureAt(const char* utf8, float pixelHeight)
{
    EnsureGlyphs(utf8);
    return ImGui::GetIO().Fonts->Fonts[0]->CalcTextSizeA(pixelHeight, 1e9f, 0.0f, utf8).x;
}

// Needs g_Renderer. The measuring functions are handed over only here, when there is a context and
// an atlas for them to use.
void BindImGui()
{
    EnsureContext();
    EnsureGlyphs("");
    if (g_ImGuiRenderer) ImGui_ImplSDLRenderer_Shutdown();
    g_ImGuiRenderer = ImGui_ImplSDLRenderer_Init(g_Renderer);
    PlatMenuSetTextMeasure(MeasureText);
    PlatTextBoxSetMeasure(MeasureAt);
}

ImU32 Colour(u8 r, u8 g, u8 b) { return IM_COL32(r, g, b, 255); }

ImVec2 At(const Rect& r, i32 ox, i32 oy) { return ImVec2(float(r.left + ox), float(r.top + oy)); }
ImVec2 End(const Rect& r, i32 ox, i32 oy) { return ImVec2(float(r.right + ox), float(r.bottom + oy)); }

// The boxes are in client coordinates; ox and oy are the client's corner on the screen. The first
// 24 pixels of a row are kept for the check mark.
void DrawMenu(ImDrawList* dl, const PlatOverlayView& v, i32 ox, i32 oy)
{
    dl->AddRectFilled(At(v.MenuBox, ox, oy), End(v.MenuBox, ox, oy), Colour(242, 242, 242));
    dl->AddRect(At(v.MenuBox, ox, oy), End(v.MenuBox, ox, oy), Colour(128, 128, 128));
    for (const PlatOverlayMenuRow& row : v.Rows) {
        ImVec2 a = At(row.Box, ox, oy), b = End(row.Box, ox, oy);
        if (row.Separator) {
            // Cut to a whole pixel so that the line covers exactly one row: edges at 10 and 21
            // give 15.5, drawn from 15 to 16.
            float y = float(static_cast<int>((a.y + b.y) * 0.5f));
            dl->AddRectFilled(ImVec2(a.x + 4, y), ImVec2(b.x - 4, y + 1), Colour(200, 200, 200));
            continue;
        }
        if (row.Hover) dl->AddRectFilled(a, b, Colour(145, 201, 247));
        ImU32 ink = row.Greyed ? Colour(160, 160, 160) : Colour(0, 0, 0);
        if (row.Checked) {
            float cy = (a.y + b.y) * 0.5f;
            dl->AddLine(ImVec2(a.x + 7, cy), ImVec2(a.x + 10, cy + 4), ink, 2.0f);
            dl->AddLine(ImVec2(a.x + 10, cy + 4), ImVec2(a.x + 17, cy - 4), ink, 2.0f);
        }
        // Centred by the text size: a row 22 pixels high leaves 3 above the text.
        dl->AddText(ImVec2(a.x + 24, a.y + (b.y - a.y - kFontPixels) * 0.5f), ink, row.TextUtf8.c_str());
    }
}

void DrawStrip(ImDrawList* dl, const PlatOverlayView& v, i32 ox, i32 oy)
{
    ImVec2 a = At(v.StripBox, ox, oy), b = End(v.StripBox, ox, oy);
    dl->AddRectFilled(a, b, Colour(32, 32, 32));
    dl->AddText(ImVec2(a.x + 10, a.y + (b.y - a.y - kFontPixels) * 0.5f), Colour(255, 255, 255),
                v.StripTitleUtf8.c_str());
    // The index chooses the sign: 0 a dash, 1 a square, 2 a cross, the last with a red ground
    // while pressed. A StripPressed outside 0 to 2 lights none.
    for (int i = 0; i < 3; ++i) {
        ImVec2 p = At(v.StripButtons[i], ox, oy), q = End(v.StripButtons[i], ox, oy);
        if (v.StripPressed == i) dl->AddRectFilled(p, q, i == 2 ? Colour(232, 17, 35) : Colour(80, 80, 80));
        float cx = (p.x + q.x) * 0.5f, cy = (p.y + q.y) * 0.5f;
        ImU32 ink = Colour(255, 255, 255);
        if (i == 0) dl->AddLine(ImVec2(cx - 5, cy), ImVec2(cx + 5, cy), ink);
        if (i == 1) dl->AddRect(ImVec2(cx - 5, cy - 5), ImVec2(cx + 5, cy + 5), ink);
        if (i == 2) {
            dl->AddLine(ImVec2(cx - 5, cy - 5), ImVec2(cx + 5, cy + 5), ink);
            dl->AddLine(ImVec2(cx - 5, cy + 5), ImVec2(cx + 5, cy - 5), ink);
        }
    }
}

// Red is in the lowest byte: 0x00D77800 gives red 0, green 120, blue 215.
ImU32 ColourRef(u32 bgr) { return Colour(u8(bgr), u8(bgr >> 8), u8(bgr >> 16)); }

void DrawTextBox(ImDrawList* dl, const PlatOverlayTextBox& b, i32 ox, i32 oy)
{
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ImVec2 a = At(b.Box, ox, oy), e = End(b.Box, ox, oy);
    // Text longer than the box is cut at its edge; the pop at the end must match this push.
    dl->PushClipRect(a, e, true);
    dl->AddRectFilled(a, e, ColourRef(b.BackColour));
    // Keeps a zero or negative height from reaching ImGui as a font size.
    float size = b.PixelHeight > 1 ? b.PixelHeight : 1;
    ImVec2 at(a.x + float(kTextBoxTextInset), a.y + (e.y - a.y - size) * 0.5f);
    ImU32 ink = ColourRef(b.TextColour);
    const char* t = b.TextUtf8.c_str();
    dl->AddText(font, size, at, ink, t);
    // The atlas has no bold face, so bold is the same text drawn again one pixel to the right.
    if (b.Bold) dl->AddText(font, size, ImVec2(at.x + 1, at.y), ink, t);
    // The offsets are bytes into the UTF-8 text. An empty or reversed selection, or one that ends
    // past the text, is not drawn.
    if (b.Focused && b.SelEndUtf8 > b.SelStartUtf8 && b.SelEndUtf8 <= b.TextUtf8.size()) {
        // The selection in the desktop's colours, white on blue.
        const char* s0 = t + b.SelStartUtf8;
        const char* s1 = t + b.SelEndUtf8;
        // Both edges are measured from the start of the text, so the white copy falls on the
        // glyphs already drawn.
        float x0 = at.x + font->CalcTextSizeA(size, 1e9f, 0.0f, t, s0).x;
        float x1 = at.x + font->CalcTextSizeA(size, 1e9f, 0.0f, t, s1).x;
        ImU32 white = Colour(255, 255, 255);
        dl->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + size), Colour(0, 120, 215));
        dl->AddText(font, size, ImVec2(x0, at.y), white, s0, s1);
        if (b.Bold) dl->AddText(font, size, ImVec2(x0 + 1, at.y), white, s0, s1);
    }
    if (b.Focused) {
        float x = at.x + font->CalcTextSizeA(size, 1e9f, 0.0f, t, t + b.CaretUtf8).x;
        if (!b.CompositionUtf8.empty()) {
            // The composition stands over the text at the caret, underlined.
            const char* c = b.CompositionUtf8.c_str();
            float w = font->CalcTextSizeA(size, 1e9f, 0.0f, c).x;
            // Filled with the box's ground first, to hide the text underneath. The caret then
            // moves to the composition's end: at 50 with a width of 32, it is drawn at 82.
            dl->AddRectFilled(ImVec2(x, at.y), ImVec2(x + w, at.y + size), ColourRef(b.BackColour));
            dl->AddText(font, size, ImVec2(x, at.y), ink, c);
            dl->AddLine(ImVec2(x, at.y + size), ImVec2(x + w, at.y + size), ink);
            x += w;
        }
        dl->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + size), ink);
        SDL_Rect r{int(a.x), int(a.y), int(e.x - a.x), int(e.y - a.y)};
        // Tells the input method where the text is, so that it can place its candidate list by the
        // box.
        SDL_SetTextInputRect(&r);
    }
    dl->PopClipRect();
}

void DrawFontList(ImDrawList* dl, const PlatOverlayFontList& l, i32 ox, i32 oy)
{
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ImVec2 a = At(l.Box, ox, oy), e = End(l.Box, ox, oy);
    dl->PushClipRect(a, e, true);
    dl->AddRectFilled(a, e, Colour(255, 255, 255));
    dl->AddRect(a, e, Colour(128, 128, 128));
    // Rows above Top are skipped and the loop ends at the first row below the box; a row partly
    // inside is cut by the clip. With Top 3 and a RowHeight of 20, row 5 stands 40 pixels down.
    for (size_t i = size_t(l.Top); i < l.RowsUtf8.size(); ++i) {
        float y = a.y + float(i - size_t(l.Top)) * l.RowHeight;
        if (y > e.y) break;
        bool selected = static_cast<i32>(i) == l.Selected;
        if (selected) dl->AddRectFilled(ImVec2(a.x, y), ImVec2(e.x, y + l.RowHeight), Colour(0, 120, 215));
        dl->AddText(font, l.PixelHeight, ImVec2(a.x + 2, y + (l.RowHeight - l.PixelHeight) * 0.5f),
                    selected ? Colour(255, 255, 255) : Colour(0, 0, 0), l.RowsUtf8[i].c_str());
    }
    dl->PopClipRect();
}

void DrawOverlay(const PlatOverlayView& v, const PlatPresentFrame& f, i32 screenW, i32 screenH)
{
    // With nothing to show no ImGui frame is begun at all.
    if (!g_ImGuiRenderer || (!v.MenuOpen && !v.StripShown && v.Boxes.empty() && !v.FontList.Open)) return;
    std::string text = v.StripTitleUtf8;
    for (const PlatOverlayMenuRow& row : v.Rows) text += row.TextUtf8;
    for (const PlatOverlayTextBox& b : v.Boxes) text += b.TextUtf8 + b.CompositionUtf8;
    for (const std::string& row : v.FontList.RowsUtf8) text += row;
    // Must come before NewFrame: the atlas may not change during an ImGui frame. Gathering the
    // texts first also means one rebuild at most here.
    EnsureGlyphs(text);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(screenW), float(screenH));
    // ImGui requires a positive step; nothing drawn here depends on its length.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    // Later calls paint over earlier ones, so an open menu covers the strip, the font list and the
    // boxes.
    for (const PlatOverlayTextBox& b : v.Boxes) DrawTextBox(dl, b, f.Client.left, f.Client.top);
    if (v.FontList.Open) DrawFontList(dl, v.FontList, f.Client.left, f.Client.top);
    if (v.StripShown) DrawStrip(dl, v, f.Client.left, f.Client.top);
    if (v.MenuOpen) DrawMenu(dl, v, f.Client.left, f.Client.top);
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

// From edges to a size: left 10, right 110 with ox 5 gives x 15 and w 100.
SDL_Rect ToSdl(const Rect& r, i32 ox, i32 oy) { return SDL_Rect{r.left + ox, r.top + oy, r.right - r.left, r.bottom - r.top}; }

// The serial is forgotten with the texture; otherwise a frame already uploaded once would not be
// uploaded into the next texture.
void DestroyMovieTexture()
{
    if (g_MovieTexture) SDL_DestroyTexture(g_MovieTexture);
    g_MovieTexture = nullptr;
    g_MovieW = g_MovieH = 0;
    g_MovieSerial = 0;
}

// The movie frame over the picture, clipped to it.
bool DrawMovie(const PlatPresentParams& p, const PlatPresentFrame& f)
{
    Rect place;
    // The shared pointer keeps the frame's pixels alive until this call is done with them.
    std::shared_ptr<const PlatMovieFrame> frame = PlatMovieShownFrame(&place);
    // Having nothing to draw is a success, so it does not turn SdlRendererPresent's result false.
    if (!frame || p.SkipDrawing || RectIsEmpty(place) || !frame->Width || !frame->Height) return true;
    if (!g_MovieTexture || frame->Width != g_MovieW || frame->Height != g_MovieH) {
        DestroyMovieTexture();
        g_MovieTexture = SDL_CreateTexture(g_Renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                           static_cast<int>(frame->Width), static_cast<int>(frame->Height));
        if (!g_MovieTexture) return false;
        g_MovieW = frame->Width;
        g_MovieH = frame->Height;
        SDL_SetTextureScaleMode(g_MovieTexture, SDL_ScaleModeLinear);
    }
    // A frame shown again is only copied, not uploaded. Its rows are packed, hence a pitch of
    // three bytes per pixel.
    if (frame->Serial != g_MovieSerial) {
        SDL_UpdateTexture(g_MovieTexture, nullptr, frame->Bgr.data(), static_cast<int>(frame->Width * 3));
        g_MovieSerial = frame->Serial;
    }
    SDL_Rect clip = ToSdl(p.Target, f.Client.left, f.Client.top);
    SDL_RenderSetClipRect(g_Renderer, &clip);
    SDL_Rect dst = ToSdl(PlatGameRectToClient(place), f.Client.left, f.Client.top);
    bool ok = SDL_RenderCopy(g_Renderer, g_MovieTexture, nullptr, &dst) == 0;
    SDL_RenderSetClipRect(g_Renderer, nullptr);
    return ok;
}

} // namespace

const char* SdlJapaneseFontFile() { return FontFile(); }

// On failure no renderer or texture is left behind, and the previous ones are gone as well.
bool SdlRendererCreate(PlatPresenterKind kind, u32 texW, u32 texH)
{
    SdlRendererDestroy();
    SDL_Window* w = SdlWindow();
    if (!w) return false;
    Uint32 flags = kind == PlatPresenterKind::Software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    g_Renderer = SDL_CreateRenderer(w, -1, flags);
    if (!g_Renderer) return false;
    g_Texture = SDL_CreateTexture(g_Renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(texW),
                                  static_cast<int>(texH));
    if (!g_Texture) {
        SdlRendererDestroy();
        return false;
    }
    // A new streaming texture's content is undefined, so it is blackened before anything can show
    // it. 640 by 480 takes 921600 bytes.
    std::vector<u8> black(size_t(texW) * 3 * texH, 0);
    SDL_UpdateTexture(g_Texture, nullptr, black.data(), static_cast<int>(texW * 3));
    g_TexH = static_cast<i32>(texH);
    g_LogicalW = g_LogicalH = 0;
    BindImGui();
    return true;
}

// The ImGui backend goes first since its font texture belongs to the renderer, then the textures,
// then the renderer, which would free them itself. Each step tests its own state, so a half-made
// or empty set is fine.
void SdlRendererDestroy()
{
    if (g_ImGuiRenderer) {
        ImGui_ImplSDLRenderer_Shutdown();
        g_ImGuiRenderer = false;
    }
    DestroyMovieTexture();
    if (g_Texture) SDL_DestroyTexture(g_Texture);
    if (g_Renderer) SDL_DestroyRenderer(g_Renderer);
    g_Texture = nullptr;
    g_TexH = 0;
    g_Renderer = nullptr;
}

// firstRow is the buffer's row texRect.top, the lowest of the rectangle on the screen; pitch is
// the distance in bytes to the row above it.
void SdlRendererUpload(const u8* firstRow, i32 pitch, Rect texRect)
{
    if (!g_Texture) return;
    i32 w = texRect.right - texRect.left, h = texRect.bottom - texRect.top;
    if (w <= 0 || h <= 0 || texRect.bottom > g_TexH) return;
    // With g_TexH 480 and rows 100 to 150, the texture rows start at 330, which holds buffer row
    // 149; the loop therefore begins 49 rows after firstRow.
    SDL_Rect r{texRect.left, g_TexH - texRect.bottom, w, h};
    void* locked = nullptr;
    int lockedPitch = 0;
    // Locked memory need not hold the old pixels, so the whole rectangle must be written, and its
    // pitch may be wider than the row.
    if (SDL_LockTexture(g_Texture, &r, &locked, &lockedPitch) != 0) return;
    // Locked row i is texture row r.y + i: buffer row texRect.bottom - 1 - i.
    for (i32 i = 0; i < h; ++i)
        std::memcpy(static_cast<u8*>(locked) + size_t(i) * size_t(lockedPitch), firstRow + ptrdiff_t(h - 1 - i) * pitch,
                    size_t(w) * 3);
    SDL_UnlockTexture(g_Texture);
}

bool SdlRendererPresent(const PlatPresentParams& p, const PlatPresentFrame& f, const PlatOverlayView& overlay)
{
    if (!g_Renderer || !g_Texture) return false;
    if (f.ScreenW != g_LogicalW || f.ScreenH != g_LogicalH) {
        SDL_RenderSetLogicalSize(g_Renderer, f.ScreenW, f.ScreenH);
        g_LogicalW = f.ScreenW;
        g_LogicalH = f.ScreenH;
    }
    i32 screenW = f.ScreenW, screenH = f.ScreenH;
    // A ScreenW of 0 means no logical size, so the overlay is laid out on the renderer's real
    // output size.
    if (screenW == 0) SDL_GetRendererOutputSize(g_Renderer, &screenW, &screenH);
    bool ok = true;
    SDL_RenderSetClipRect(g_Renderer, nullptr);
    SDL_SetRenderDrawColor(g_Renderer, 0, 0, 0, 255);
    // The call stands before "&& ok" here and below, so that a failure is remembered but the rest
    // is still drawn and presented.
    ok = SDL_RenderClear(g_Renderer) == 0 && ok;
    SDL_Rect client = ToSdl(f.Client, 0, 0);
    SDL_RenderSetClipRect(g_Renderer, &client);
    // The colour bytes are stored blue first, as in the texture, so they are passed in reverse.
    SDL_SetRenderDrawColor(g_Renderer, p.Border[2], p.Border[1], p.Border[0], 255);
    ok = SDL_RenderFillRect(g_Renderer, &client) == 0 && ok;
    // The picture's rows are the texture's last ones.
    int sourceH = std::min(static_cast<int>(p.SourceH), g_TexH);
    // With 1024 texture rows and a SourceH of 480 the copy starts at row 544, which is buffer row
    // 479, the picture's top.
    SDL_Rect src{0, g_TexH - sourceH, static_cast<int>(p.SourceW), sourceH};
    // The strip a shake uncovers, inside the game rectangle only: the bars
    // around it keep their colour.
    SDL_Rect game = ToSdl(p.Game, f.Client.left, f.Client.top), strip;
    if (SDL_IntersectRect(&game, &client, &strip)) {
        SDL_RenderSetClipRect(g_Renderer, &strip);
        // The picture is tiled unscaled from the client's corner: 640 by 480 in a client of 800 by
        // 600 makes four tiles, and those off the strip are skipped. The size tests keep the loops
        // from stepping by zero.
        if (p.StripPattern && p.SourceW && p.SourceH) {
            SDL_SetTextureScaleMode(g_Texture, SDL_ScaleModeNearest);
            for (int y = 0; y < client.h; y += src.h)
                for (int x = 0; x < client.w; x += src.w) {
                    SDL_Rect d{client.x + x, client.y + y, src.w, src.h};
                    SDL_Rect seen;
                    if (!SDL_IntersectRect(&d, &strip, &seen)) continue;
                    ok = SDL_RenderCopy(g_Renderer, g_Texture, &src, &d) == 0 && ok;
                }
        } else {
            SDL_SetRenderDrawColor(g_Renderer, p.Strip[2], p.Strip[1], p.Strip[0], 255);
            ok = SDL_RenderFillRect(g_Renderer, &strip) == 0 && ok;
        }
        // Back to the client's clip, so that a Target reaching outside it cannot paint over the
        // black around it.
        SDL_RenderSetClipRect(g_Renderer, &client);
    }
    if (!p.SkipDrawing && p.SourceW && p.SourceH) {
        SDL_SetTextureScaleMode(g_Texture, p.Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_Rect dst = ToSdl(p.Target, f.Client.left, f.Client.top);
        ok = SDL_RenderCopy(g_Renderer, g_Texture, &src, &dst) == 0 && ok;
    }
    SDL_RenderSetClipRect(g_Renderer, nullptr);
    ok = DrawMovie(p, f) && ok;
    DrawOverlay(overlay, f, screenW, screenH);
    SDL_RenderPresent(g_Renderer);
    return ok;
}

void SdlPresentShutdown()
{
    // The renderer goes before the context, because the ImGui backend's shutdown needs the
    // context.
    SdlRendererDestroy();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    // The measuring functions work on the context just destroyed, so the menu and the text boxes
    // must let go of them.
    PlatMenuSetTextMeasure(nullptr);
    PlatTextBoxSetMeasure(nullptr);
    g_FontText.clear();
    if (g_FontLooked) FcFini();
    // Cleared along with the path, so that a later start searches for the face again.
    g_FontLooked = false;
    g_FontFile.clear();
}
