// The message window's records and layers: the start-up build of style 0,
// SelectMsgWnd's build of a style in the waiting states, the speaker name's
// drawing into the name frame, and the visibility pass.
#include "msg_window.h"

#include <cstring>
#include <string>

#include "clipboard_copy.h"
#include "../gfx/cg_file.h"
#include "../gfx/compositor.h"
#include "../gfx/data_pack.h"
#include "../gfx/msgwnd_layers.h"
#include "../gfx/text_font.h"
#include "../gfx/text_string.h"
#include "../gfx/transform.h"
#include "../gfx/wait_icon.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "choice.h"
#include "frame_commit.h"
#include "layer_rules.h"
#include "scenario_loader.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_state.h"

MsgTypeRec MsgTypeState;
// The context's drawer pointers point into this pool: 0 the message, 1 its Alt, 2 the name, 3 its
// Alt. The pool outlives the pointers, so FreeMsgWindows releases through the pool and then sets
// them to null.
TextDraw MsgDrawerPool[4];
TextDraw SelDrawer;

namespace {

const CpText MsgFrameLoadFailed("メッセージウインドウ枠画像の読み込みに失敗しました");
const CpText MsgNameFrameLoadFailed("メッセージウインドウ名前枠画像の読み込みに失敗しました");
const CpText MsgNameOverflow("メッセージウインドウキャラ名の文字が溢れました");
const CpText MsgFrameStretchLimit("ウインドウの引き延ばし限界値をオーバーしました");

// The name frame layer's blank picture: as wide as the name box can grow, as
// high as the frame picture, showing the frame's own size.
void MakeNameFramePicture(const MsgWndRec& m, ObjHalf& h)
{
    u16 fw = u16(CgWidth(m.NameFrameCg)), fh = u16(CgHeight(m.NameFrameCg));
    // NameFrameCg must be loaded or made before this, as its size is read above. With a frame 200
    // wide and NameLayerW 500, the picture has 300 more columns at the right, which DrawNameLayers
    // uncovers as it widens the frame.
    if (!CreateBlankCg(&h.Cg, m.NameLayerW, fh, true)) return;
    PlaceEnginePicture(h, m.NameFrameX, m.NameFrameY);
    // These rectangles replace the ones the placement has just set, so they must come after it;
    // otherwise the unused columns would count as part of the frame.
    h.SrcRect = Rect{0, 0, fw, fh};
    h.DestRect = Rect{m.NameFrameX, m.NameFrameY, m.NameFrameX + fw, m.NameFrameY + fh};
}

// A window layer's state reset for the new style; the screen area it
// covered is composed anew, so that nothing of the old style stays where
// the new one does not draw.
void ResetShownHalf(ObjHalf& h)
{
    // The redraw needs the area the old state covered, so it must run before the reset wipes that
    // state.
    RedrawHalf(h);
    ObjLayerHalfReset(&h);
}

// Makes two blank pictures of one size: the layer's own, which is placed on the screen, and the
// twin kept by the compositor, which has no position. The main drawer writes into the first and
// the Alt drawer into the second. The twin is made even if the first picture fails.
void MakeTextPictures(ObjHalf& h, CgBuffer* twin, u16 w, u16 ht, i32 x, i32 y)
{
    if (CreateBlankCg(&h.Cg, w, ht, true)) PlaceEnginePicture(h, x, y);
    CreateBlankCg(twin, w, ht, true);
}

// All four drawer pointers must be set and MsgLineAdvance must be known. A main drawer and its Alt
// get the same sizes, so that the same text breaks at the same places in both pictures. The name
// drawers take a line advance of 0.
void SetupDrawers(ScriptContext& ctx, const MsgWndRec& m, bool withAdvance)
{
    TextDrawSetup(ctx.MsgTextDraw, m.TextW, m.TextH, ctx.MsgLineAdvance, withAdvance);
    TextDrawSetup(ctx.MsgTextDrawAlt, m.TextW, m.TextH, ctx.MsgLineAdvance, withAdvance);
    TextDrawSetup(ctx.NameTextDraw, m.NameTextW, m.NameTextH, 0, withAdvance);
    TextDrawSetup(ctx.NameTextDrawAlt, m.NameTextW, m.NameTextH, 0, withAdvance);
}

// Style 0 into the Half[0] states, every layer hidden. Returns the
// messages of the frame pictures that could not be loaded (0, 1 or 2 bits).
u8 BuildStyleZero(ScriptContext& ctx)
{
    MsgWndRec& m = MsgWndTable[0];
    u8 failed = 0;
    // Held for the whole build, because the layers' pictures and the compositor's twins are
    // replaced one after another.
    CsHold render(RenderLock);
    Compositor& c = TheCompositor;
    if (ObjLayer* l = MsgWndLayer(kWndFrame)) {
        ObjHalf& h = l->Half[0];
        if (m.FrameFile[0]) {
            if (LoadStylePicture(&h.Cg, m.FrameFile)) {
                // The style keeps its own copy of the frame, apart from the layer's picture;
                // BuildMsgWndStyle copies from it when the style is selected again.
                CopyCg(&m.FrameCg, &h.Cg);
                PlaceEnginePicture(h, m.FrameX, m.FrameY);
            } else {
                failed |= 1;
            }
        } else if (CreateBlankCg(&h.Cg, 0, 0, false)) {
            CopyCg(&m.FrameCg, &h.Cg);
            PlaceEnginePicture(h, 0, 0);
        }
    } else if (m.FrameFile[0] && !LoadStylePicture(&m.FrameCg, m.FrameFile)) {
        // Even without a frame layer the file is loaded into the style, so a picture that fails to
        // load is reported here too.
        failed |= 1;
    }
    if (ObjLayer* l = MsgWndLayer(kWndBg); l && m.BgOn) MakeFilledPicture(ctx, l->Half[0], m.BgW, m.BgH, m.BgX, m.BgY);
    if (ObjLayer* l = MsgWndLayer(kWndText))
        MakeTextPictures(l->Half[0], &c.MsgWndCg[0], m.TextW, m.TextH, m.TextX, m.TextY);
    bool nameFrame = true;
    if (m.NameFrameFile[0]) nameFrame = LoadStylePicture(&m.NameFrameCg, m.NameFrameFile);
    else CreateBlankCg(&m.NameFrameCg, m.NameBoxW, m.NameBoxH, true);
    if (!nameFrame) failed |= 2;
    // This reads the size of NameFrameCg, so it has to follow the loading above; after a failed
    // load the layer gets no picture.
    if (ObjLayer* l = MsgWndLayer(kNameFrame); l && nameFrame) MakeNameFramePicture(m, l->Half[0]);
    if (ObjLayer* l = MsgWndLayer(kNameBg); l && m.NameBgOn)
        MakeFilledPicture(ctx, l->Half[0], m.NameLayerW, m.NameBoxH, m.NameBgX, m.NameBgY);
    if (ObjLayer* l = MsgWndLayer(kNameText))
        MakeTextPictures(l->Half[0], &c.MsgWndCg[1], m.NameTextW, m.NameTextH, m.NameTextX, m.NameTextY);
    for (u8 p = 0; p < kWndPartCount; ++p)
        if (ObjLayer* l = MsgWndLayer(p)) SetLayerShownNow(*l, u32(MsgWndLayerNo(p)), 0);
    // Failures go back as bits so that the caller can show its message boxes after RenderLock has
    // been released. A result of 3 means that both frame pictures failed.
    return failed;
}

void CreateFonts(ScriptContext& ctx)
{
    // The face name is copied first because each font created below takes it from the context.
    CopyCp932(ctx.FontFaceName, sizeof ctx.FontFaceName, SysConfig.FontFace, sizeof SysConfig.FontFace);
    for (GameFontRec& f : SysConfig.GameFontTable)
        if (f.Height != 0) RecreateGameFont(&f.Font, f.Height, f.Width, f.Weight, ctx.FontFaceName);
    // A start number outside the font table falls back to font 0. The line advance comes from the
    // chosen font, so this must run before SetupDrawers reads MsgLineAdvance.
    ctx.MsgFontNo = SysConfig.FontNoInit < kFontCount ? SysConfig.FontNoInit : 0;
    ctx.MsgLineAdvance = u16(GameFontAt(ctx.MsgFontNo)->Height);
}

void CopyColour(u8 dst[3], const u8 src[3]) { std::memcpy(dst, src, 3); }

// The frame pictures the styles loaded (none yet after system.dat is read).
void ReleaseStylePictures()
{
    for (MsgWndRec& m : MsgWndTable) {
        ReleaseCgBuffer(&m.FrameCg);
        ReleaseCgBuffer(&m.NameFrameCg);
    }
    for (SelWndRec& s : SelWndTable) {
        ReleaseCgBuffer(&s.FrameCg);
        ReleaseCgBuffer(&s.SelFrameCg);
        ReleaseCgBuffer(&s.FrameCgRead);
        ReleaseCgBuffer(&s.SelFrameCgRead);
    }
}

} // namespace

// The array is indexed by part, so its order must match the values of the part constants. The
// configured numbers are relative to the message window's range, and MsgWndRangeLayer turns them
// into layer numbers. An unknown part gives -1.
i32 MsgWndLayerNo(u8 part)
{
    const u16 rel[kWndPartCount] = {SysConfig.MsgWndBgLayer, SysConfig.MsgWndFrameLayer, SysConfig.MsgWndTextLayer,
                                    SysConfig.NameBgLayer,   SysConfig.NameFrameLayer,   SysConfig.NameTextLayer};
    return part < kWndPartCount ? MsgWndRangeLayer(rel[part]) : -1;
}

// Gives null for a part without a layer number or with one past LayerCount. Callers must test for
// it, and they leave that part out.
ObjLayer* MsgWndLayer(u8 part)
{
    i32 n = MsgWndLayerNo(part);
    return n >= 0 && u32(n) < TheCompositor.LayerCount ? &TheCompositor.LayerArray[n] : nullptr;
}

// A style number outside the table selects style 0, so the reference is always to a real entry. It
// is not const because BuildMsgWndStyle keeps loaded pictures in the record.
MsgWndRec& CurMsgWnd(const ScriptContext& ctx) { return MsgWndTable[ctx.MsgWndNo < kStyleCount ? ctx.MsgWndNo : 0]; }
SelWndRec& CurSelWnd(const ScriptContext& ctx) { return SelWndTable[ctx.SelWndNo < kStyleCount ? ctx.SelWndNo : 0]; }

// Never null: a number outside the table gives font 0.
GameFontRec* GameFontAt(u32 number) { return &SysConfig.GameFontTable[number < kFontCount ? number : 0]; }

bool LoadStylePicture(CgBuffer* cg, const char* file)
{
    // strnlen stops at the field's size, so a name without its terminator is turned down before it
    // is used as a C string.
    if (!file[0] || strnlen(file, kNameField) >= kNameField) return false;
    std::string path;
    u32 offset = 0, size = 0;
    ResolveDataPathInBase(PackFlags[kFolderCg] != 0, SysConfig.CgFolder, file, path, &offset, &size);
    // An empty path means that nothing was found. The offset and size tell LoadCgFile which part
    // of the file holds the picture.
    return !path.empty() && LoadCgFile(cg, path, offset, size);
}

// The fill carries just the colour. How far the scene shows through is set by the half's Opacity,
// which is written after the placement has set up the half. If the picture cannot be made, nothing
// is filled or placed.
void MakeFilledPicture(ScriptContext& ctx, ObjHalf& h, u16 w, u16 ht, i32 x, i32 y)
{
    if (!CreateBlankCg(&h.Cg, w, ht, false)) return;
    Rect all{0, 0, w, ht};
    FillCgRect(&h.Cg, &all, ColourWord(ctx.WndBgColor));
    PlaceEnginePicture(h, x, y);
    h.Opacity = ctx.WndBgAlpha;
}

// The picture must already be in h.Cg. The fresh state's DestRect is moved by x and y: 0, 0, 300,
// 80 moved by 20 and 400 becomes 20, 400, 320, 480. EFSTarget.Dest is copied afterwards so that it
// holds the moved position.
void PlaceEnginePicture(ObjHalf& h, i32 x, i32 y)
{
    SetFreshPictureState(h);
    h.DestRect.left += x;
    h.DestRect.right += x;
    h.DestRect.top += y;
    h.DestRect.bottom += y;
    h.EFSTarget.Dest = h.DestRect;
    h.CgSlotNo = kSlotRendered;
}

// The present, next and previous states all get the same value, so no change of visibility is left
// waiting for a commit. TopLayer is only raised: showing layer 52 lifts it from 40 to 52, while
// hiding leaves it alone.
void SetLayerShownNow(ObjLayer& l, u32 number, u8 shown)
{
    l.Shown = l.ShownNext = l.ShownBefore = shown;
    l.Dirty = 1;
    if (shown && number > TheCompositor.TopLayer) TheCompositor.TopLayer = number;
}

void BuildMsgWindows(ScriptContext& ctx)
{
    // The colour and alpha must be set before BuildStyleZero, whose filled backgrounds read them
    // from the context.
    CopyColour(ctx.WndBgColor, SysConfig.MsgWndBgColorInit);
    ctx.WndBgAlpha = SysConfig.MsgWndBgAlphaInit;
    ReleaseStylePictures();
    ctx.MsgWndNo = 0;
    ctx.SelWndNo = 0;
    u8 failed = BuildStyleZero(ctx);
    if (failed & 1) ScriptErrorBox(&ctx, MsgFrameLoadFailed.Cp());
    if (failed & 2) ScriptErrorBox(&ctx, MsgNameFrameLoadFailed.Cp());
    BuildChoiceRows(ctx, true);

    CreateFonts(ctx);
    ctx.MsgTextDraw = &MsgDrawerPool[0];
    ctx.MsgTextDrawAlt = &MsgDrawerPool[1];
    ctx.NameTextDraw = &MsgDrawerPool[2];
    ctx.NameTextDrawAlt = &MsgDrawerPool[3];
    // Needs the four pointers set just above and the line advance from CreateFonts.
    SetupDrawers(ctx, MsgWndTable[0], true);
    // The main drawers draw with a shadow and the Alt drawers without, so the layer's picture and
    // its twin hold the same text in two forms.
    TextDrawSetShadow(ctx.MsgTextDraw, 1);
    TextDrawSetShadow(ctx.NameTextDraw, 1);
    TextDrawSetShadow(ctx.MsgTextDrawAlt, 0);
    TextDrawSetShadow(ctx.NameTextDrawAlt, 0);

    ctx.NameState = 0;
    ctx.ColorOnSet = 0;
    CopyColour(ctx.DefaultTextColor, SysConfig.TxtDefaultColorInit);
    CopyColour(ctx.SpeakerColor, SysConfig.TxtDefaultColorInit);
    CopyColour(ctx.CurTextColor, SysConfig.TxtDefaultColorInit);
    CopyColour(ctx.NameTextColor, SysConfig.TxtDefaultColorInit);
    ctx.ColorLockOn = SysConfig.TxtColorLockInit;
    CopyColour(ctx.ColorLockColor, SysConfig.TxtColorLockColorInit);
    ctx.TextSpeed = SysConfig.TextSpeedInit;
    const MsgWndRec& m = MsgWndTable[0];
    // An empty page ends where it begins: no width, one line high. With TextX 100, TextY 420 and
    // an advance of 28 this is 100, 420, 100, 448, which ResumeMsgDrawersAtGlyphEnd turns into the
    // drawer position 0, 0.
    ctx.GlyphEndRect = Rect{m.TextX, m.TextY, m.TextX, m.TextY + ctx.MsgLineAdvance};
    ctx.MsgName[0] = 0;
    ctx.MsgText[0] = 0;
    ctx.MsgPageText[0] = 0;

    ctx.ScreenEffectPending = 0;
    ctx.PageFadeOn = SysConfig.TxtChengeFadeInit;
    ctx.GlyphFadeOn = SysConfig.TxtPutFadeInit;
    // Both message drawers follow GlyphFadeOn, so the setting has to be read from SysConfig first.
    TextDrawSetSubBuffer(ctx.MsgTextDraw, ctx.GlyphFadeOn);
    TextDrawSetSubBuffer(ctx.MsgTextDrawAlt, ctx.GlyphFadeOn);
    ctx.MsgRestart = 0;
    ctx.MsgPageNew = 1;
    ctx.MsgAfterPause = ctx.MsgInstant = ctx.ScriptClickPending = 0;
    ctx.MsgWaitState = kMsgWaitNone;
    ctx.SelShown = 0;
    ctx.SelEXActive = 0;
    ctx.SelEXflg = 0;
    ctx.SelEXSeen = 0xFFFF;
    ctx.SelNo = 0;
    MsgTypeState.MsgTypeSeen = 0xFFFF;
    MsgTypeState.MsgTypePc = 0xFFFFFFFF;
    MsgTypeState.MsgTypeStarted = 0;
    MsgTypeState.ClickKeyAdvance = 0;
    TextInstant = 0;
}

void FreeMsgWindows(ScriptContext& ctx)
{
    for (GameFontRec& f : SysConfig.GameFontTable) {
        DeleteGameFont(static_cast<GameFont*>(f.Font));
        f.Font = nullptr;
    }
    CsHold render(RenderLock);
    ReleaseStylePictures();
    for (TextDraw& td : MsgDrawerPool) TextDrawRelease(&td);
    TextDrawRelease(&SelDrawer);
    // The null pointers make a later RebuildMsgDrawers return at once instead of using released
    // drawers.
    ctx.MsgTextDraw = ctx.MsgTextDrawAlt = ctx.NameTextDraw = ctx.NameTextDrawAlt = nullptr;
    ctx.SelTextDraw = nullptr;
}

// Compares whole names, so "Ann" (3 bytes) does not match an entry "Anna" (4 bytes). Without a
// match neither NameState nor any colour changes. NameTextColor, which DrawNameLayers draws with,
// is not touched here.
void LookUpNameColor(ScriptContext& ctx, const char* name)
{
    const NameColorTableRec& t = SysConfig.NameColorTable;
    size_t len = strnlen(name, kNameField);
    for (size_t k = 0; k < kNameColorCount; ++k) {
        size_t entry = strnlen(t.Names[k], kNameColorNameSize);
        // The first empty entry ends the table; names after a gap are not reached.
        if (entry == 0) break;
        if (entry != len || std::memcmp(t.Names[k], name, len) != 0) continue;
        ctx.NameState = 2;
        CopyColour(ctx.SpeakerColor, t.Colors[k]);
        // The text follows the speaker's colour while ColorOnSet is 0; otherwise the current text
        // colour stays.
        if (ctx.ColorOnSet == 0) CopyColour(ctx.CurTextColor, t.Colors[k]);
        return;
    }
}

// Draws MsgName into the given half of the name layers and fits the background and frame to its
// width. False means that the name did not fit; without a name text layer there is nothing to draw
// and the result is true.
bool DrawNameLayers(ScriptContext& ctx, int half)
{
    const MsgWndRec& m = CurMsgWnd(ctx);
    Compositor& c = TheCompositor;
    UpdateFrameBytes(kFrameOpen, kFrameCommit);
    ObjLayer* text = MsgWndLayer(kNameText);
    if (!text) return true;
    ObjHalf& th = text->Half[half];
    TextDrawClear(ctx.NameTextDraw, &th.Cg);
    TextDrawClear(ctx.NameTextDrawAlt, &c.MsgWndCg[1]);
    text->Dirty = 1;
    GameFontRec* font = GameFontAt(m.NameFontNo);
    u32 colour = ColourWord(ctx.NameTextColor);
    TextExtent ext;
    // On overflow the twin, the background and the frame are left as they were. The caller reports
    // it, since a message box should wait until RenderLock is released.
    if (DrawTextGdip(ctx.NameTextDraw, &th.Cg, font, colour, ctx.MsgName, &ext) == kTextOverflow) return false;
    DrawTextGdip(ctx.NameTextDrawAlt, &c.MsgWndCg[1], font, colour, ctx.MsgName, nullptr);
    // With a fixed width the name adds nothing, and the box keeps its basic size.
    i32 w = m.NameFixedW ? 0 : ext.cx;
    if (ObjLayer* bg = MsgWndLayer(kNameBg); bg && HalfHasPicture(bg->Half[half])) {
        ObjHalf& h = bg->Half[half];
        // Never wider than the picture.
        i32 wide = m.NameBoxW + w, most = i32(CgWidth(h.Cg)) - h.SrcRect.left;
        // With NameBoxW 60 and a name 96 wide, 156 columns are wanted; if just 140 lie right of
        // SrcRect.left, 140 are shown. Both rectangles get the same width, so the picture is not
        // scaled.
        if (wide > most) wide = most;
        h.DestRect.right = h.DestRect.left + wide;
        h.SrcRect.right = h.SrcRect.left + wide;
        bg->Dirty = 1;
    }
    if (ObjLayer* fr = MsgWndLayer(kNameFrame)) {
        ObjHalf& h = fr->Half[half];
        // A half without a picture gets one here, because the stretched frame needs somewhere to
        // be drawn.
        if (!HalfHasPicture(h)) MakeNameFramePicture(m, h);
        if (HalfHasPicture(h) && m.NameFrameCg.Block) {
            i32 fw = i32(CgWidth(m.NameFrameCg));
            // The widened frame is the frame's width and the name's.
            i32 wide = StretchFrameOrReport(ctx, &h.Cg, &m.NameFrameCg, m.NameStretchCol, w, 0) != 0 ? fw + w : 0;
            // A frame 200 wide with a name of 96 shows 296 columns. If the stretch fails, both
            // rectangles get width 0 and the frame is not seen.
            h.DestRect.right = h.DestRect.left + wide;
            h.SrcRect.right = h.SrcRect.left + wide;
        }
        fr->Dirty = 1;
    }
    return true;
}

void ShowNameLayersNow(ScriptContext&, bool show)
{
    const u8 parts[3] = {kNameText, kNameFrame, kNameBg};
    for (u8 p : parts) {
        ObjLayer* l = MsgWndLayer(p);
        if (!l) continue;
        // A style without a name background has no picture there, so showing skips that layer;
        // hiding does not.
        if (show && p == kNameBg && !LayerHasPicture(*l)) continue;
        SetLayerShownNow(*l, u32(MsgWndLayerNo(p)), show ? 1 : 0);
    }
    NameFrameShown = show ? 1 : 0;
}

void RebuildMsgDrawers(ScriptContext& ctx)
{
    // The pointers are null until BuildMsgWindows has run and again after FreeMsgWindows.
    if (!ctx.MsgTextDraw || !ctx.MsgTextDrawAlt || !ctx.NameTextDraw || !ctx.NameTextDrawAlt) return;
    SetupDrawers(ctx, CurMsgWnd(ctx), true);
}

void ResumeMsgDrawersAtGlyphEnd(ScriptContext& ctx)
{
    const MsgWndRec& m = CurMsgWnd(ctx);
    for (TextDraw* td : {ctx.MsgTextDraw, ctx.MsgTextDrawAlt}) {
        if (!td) continue;
        // GlyphEndRect is in screen coordinates, while a drawer counts from the corner of the text
        // area: a left edge of 340 with TextX 100 gives 240. Both drawers are moved, so later text
        // lands at the same place in the layer and the twin.
        TextDrawSetPosX(td, ctx.GlyphEndRect.left - m.TextX);
        TextDrawSetPosY(td, ctx.GlyphEndRect.top - m.TextY);
        // Lines the page's later text breaks hang under the opening bracket
        // that began the page, as they would have without the load.
        TextDrawResumeText(td, GameFontAt(ctx.MsgFontNo), ctx.MsgText);
    }
}

void PutPageNameLayers(ScriptContext& ctx, bool named)
{
    bool windowShows = MsgWndHideState.load() == kWndShown && MsgWndObjShown.load() != 0;
    ShowNameLayersNow(ctx, named && windowShows);
    // ShowNameLayersNow has just stored whether the layers are visible now. This overwrites it
    // with whether the page has a name, so that MsgWndVisibilityPass can bring the name back when
    // a hidden window is shown again.
    NameFrameShown = named ? 1 : 0;
}

// Expects MsgWndNo to name the new style already; oldW and oldH are compared with its text area.
// The new pictures go into Half[1], where they wait for a commit.
void BuildMsgWndStyle(ScriptContext& ctx, u16 oldW, u16 oldH)
{
    MsgWndRec& m = CurMsgWnd(ctx);
    Compositor& c = TheCompositor;
    bool nameFits = true;
    {
        CsHold render(RenderLock);
        OpenDrawingBatch();
        // A style's frames are loaded when it is first selected and kept in its record, so later
        // selections skip the loading.
        if (!m.FrameCg.Block) {
            if (m.FrameFile[0]) LoadStylePicture(&m.FrameCg, m.FrameFile);
            else CreateBlankCg(&m.FrameCg, 0, 0, false);
        }
        if (!m.NameFrameCg.Block) {
            if (m.NameFrameFile[0]) LoadStylePicture(&m.NameFrameCg, m.NameFrameFile);
            else CreateBlankCg(&m.NameFrameCg, m.NameBoxW, m.NameBoxH, true);
        }
        if (ObjLayer* l = MsgWndLayer(kWndFrame)) {
            l->Dirty = 1;
            ResetShownHalf(l->Half[0]);
            ResetShownHalf(l->Half[1]);
            ObjHalf& h = l->Half[1];
            if (CopyCg(&h.Cg, &m.FrameCg)) {
                PlaceEnginePicture(h, m.FrameX, m.FrameY);
                // A style without a frame file has a picture of 0 by 0; empty rectangles keep it
                // from covering any area.
                if (CgWidth(h.Cg) == 0 || CgHeight(h.Cg) == 0) h.SrcRect = h.DestRect = Rect{};
            }
        }
        if (ObjLayer* l = MsgWndLayer(kWndBg)) {
            l->Dirty = 1;
            ResetShownHalf(l->Half[0]);
            ResetShownHalf(l->Half[1]);
            if (m.BgOn) MakeFilledPicture(ctx, l->Half[1], m.BgW, m.BgH, m.BgX, m.BgY);
        }
        if (ObjLayer* l = MsgWndLayer(kWndText)) {
            l->Dirty = 1;
            // Just the waiting half is reset here, as for the name frame and name text; Half[0]
            // keeps its picture until the commit.
            ResetShownHalf(l->Half[1]);
            // The twin has no waiting half, so the old one is released and replaced at once.
            ReleaseCgBuffer(&c.MsgWndCg[0]);
            MakeTextPictures(l->Half[1], &c.MsgWndCg[0], m.TextW, m.TextH, m.TextX, m.TextY);
        }
        if (ObjLayer* l = MsgWndLayer(kNameFrame)) {
            l->Dirty = 1;
            ResetShownHalf(l->Half[1]);
            if (!m.NameFrameFile[0]) CreateBlankCg(&m.NameFrameCg, m.NameBoxW, m.NameBoxH, true);
            MakeNameFramePicture(m, l->Half[1]);
        }
        if (ObjLayer* l = MsgWndLayer(kNameBg)) {
            l->Dirty = 1;
            ResetShownHalf(l->Half[0]);
            ResetShownHalf(l->Half[1]);
            if (m.NameBgOn) MakeFilledPicture(ctx, l->Half[1], m.NameLayerW, m.NameBoxH, m.NameBgX, m.NameBgY);
        }
        if (ObjLayer* l = MsgWndLayer(kNameText)) {
            l->Dirty = 1;
            ResetShownHalf(l->Half[1]);
            ReleaseCgBuffer(&c.MsgWndCg[1]);
            MakeTextPictures(l->Half[1], &c.MsgWndCg[1], m.NameTextW, m.NameTextH, m.NameTextX, m.NameTextY);
        }
        // With an unchanged text area the drawers keep their setup, and the current name is drawn
        // again into the new pictures. Another size, such as 600 by 120 becoming 600 by 160, needs
        // the drawers set up anew, and the name is not drawn here.
        if (m.TextW == oldW && m.TextH == oldH) {
            bool named = ctx.MsgName[0] != 0;
            if (named) {
                LookUpNameColor(ctx, ctx.MsgName);
                nameFits = DrawNameLayers(ctx, 1);
            }
            PutPageNameLayers(ctx, named);
        } else {
            SetupDrawers(ctx, m, false);
        }
    }
    // Reported outside the block above, so that RenderLock is not held while the message box is
    // open.
    if (!nameFits) ReportNameOverflow(ctx);
}

void ClearPageForNextCommit(ScriptContext& ctx)
{
    if (ObjLayer* l = MsgWndLayer(kWndText)) {
        // The cleared page waits in Half[1] for the next commit; the old text
        // stays on screen until then.
        ObjHalf& h1 = l->Half[1];
        ObjLayerHalfReset(&h1);
        CgBuffer cg{};
        // The copy gives the waiting half a picture of its own with the same size; its text is
        // wiped below. If copying fails, the half stays reset and the drawer is cleared without a
        // picture.
        if (CopyCg(&cg, &l->Half[0].Cg)) {
            h1 = l->Half[0];
            h1.Cg = cg;
            // The assignment above also copied Half[0]'s picture handles. Cg is replaced by the
            // copy and UnrotatedCg emptied, because otherwise both halves would own the same
            // memory and release it twice.
            h1.UnrotatedCg = CgBuffer{};
            h1.CgSlotNo = kSlotRendered;
            h1.UnrotatedSlotNo = kSlotOwned;
        }
        TextDrawClear(ctx.MsgTextDraw, HalfHasPicture(h1) ? &h1.Cg : nullptr);
        l->Dirty = 1;
    }
    // The twin is wiped at once, and also when there is no text layer.
    TextDrawClear(ctx.MsgTextDrawAlt, &TheCompositor.MsgWndCg[0]);
}

void ReportNameOverflow(ScriptContext& ctx) { ScriptErrorBox(&ctx, MsgNameOverflow.Cp()); }

i32 StretchFrameOrReport(ScriptContext& ctx, CgBuffer* dest, const CgBuffer* src, u16 k, i32 n, u8 centreMode)
{
    // The check comes before anything is drawn. A result of 0 tells the caller that dest holds no
    // stretched frame.
    if (!FrameStretchFits(dest, src, n)) {
        ScriptErrorBox(&ctx, MsgFrameStretchLimit.Cp());
        return 0;
    }
    return StretchWindowFrame(dest, src, k, n, centreMode);
}

void MsgWndVisibilityPass(ScriptContext& ctx, bool koeRule)
{
    Compositor& c = TheCompositor;
    u32 start = c.ObjStockRanges[2];
    // The range runs from start up to but not including end, and is cut at LayerCount so that the
    // loop stays inside LayerArray.
    u32 end = c.ObjStockRanges[3] < c.LayerCount ? c.ObjStockRanges[3] : c.LayerCount;
    const SysConfigRec& s = SysConfig;
    u8 hide = MsgWndHideState.load();
    bool objShown = MsgWndObjShown.load() != 0;
    bool nameShown = objShown && NameFrameShown.load() != 0;
    for (u32 n = start; n < end; ++n) {
        ObjLayer& l = c.LayerArray[n];
        if (!LayerHasPicture(l)) continue;
        u32 rel = n - start;
        bool hidden;
        if (rel >= s.SelLayerFirst && rel < s.SelLayerEnd) {
            u32 k = rel - s.SelLayerFirst;
            // k counts layers from the first choice row. If a row had 4 layers, k 6 would be layer
            // 2 of row 1, hidden unless SelShown is at least 2. The last layer of each row is kept
            // hidden by this pass.
            hidden = SelLayerCount.load() == 0 || k / kChoiceRowLayers >= ctx.SelShown ||
                     k % kChoiceRowLayers == kChoiceRowLayers - 1;
        } else if (rel == s.NameBgLayer || rel == s.NameFrameLayer || rel == s.NameTextLayer) {
            hidden = !nameShown;
        } else {
            hidden = !objShown;
        }
        // Compared as i64 because KoeRepeatObj can be -1 for no object, which must not match any
        // unsigned layer number.
        if (koeRule && i64(n) == KoeRepeatObj.load() && KoeRepeatShown.load() == 0) hidden = true;
        if (hide != kWndShown || hidden) {
            if (l.ShownNext) {
                // Just the next state is written, so the change shows with a later commit. Dirty
                // is set only on a real change, which keeps repeated passes from marking every
                // layer.
                l.ShownNext = 0;
                l.Dirty = 1;
            }
        } else if (!l.ShownNext && !(n == ClickObjLayer.load() && ClickObjMode.load() != 0)) {
            // Not reached for the click object's layer while ClickObjMode is not 0: this pass may
            // hide that layer but does not show it.
            l.ShownNext = 1;
            l.Dirty = 1;
        }
    }
    OpenDrawingBatch();
}

void RequestPageFrame()
{
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    ExpirePaintClock();
}

void CommitPendingBatch(ScriptContext& ctx, const CpText& message, bool expire)
{
    // Once RunOn is off, neither the message nor the commit happens.
    if (!RunOn.load()) return;
    ScriptErrorBox(&ctx, message.Cp());
    CommitLayerState(ctx, true);
    if (expire) ExpirePaintClock();
}

void DebugCurrentMessage(const char** speaker, const char** text)
{
    // ActiveScript is read once, so both texts come from the same context. With no active script
    // they are empty strings, not null. Otherwise they point into the context's own buffers and
    // change with the next message.
    ScriptContext* ctx = ActiveScript.load();
    *speaker = ctx ? ctx->MsgName : "";
    *text = ctx ? ctx->MsgText : "";
}
