// The message window: its six layers in the message-window layer range
// (background, frame and text, and the same three for the speaker name),
// built from the system.dat styles at start-up and by SelectMsgWnd, the
// engine-wide typing state of the message text, the text drawers, and the
// passes that show and hide the window's layers.
//
// Layers, pictures and drawers change only under RenderLock, on the script
// thread (or the sub-process thread while the main process sits in a box).
#pragma once
#include <atomic>

#include "../effects/effects.h"
#include "../gfx/layer.h"
#include "../gfx/text_draw.h"
#include "../base/config.h"
#include "../platform/plat_text.h"
#include "../base/timer.h"
#include "script_context.h"

constexpr size_t kMsgNameSize = 256;
constexpr size_t kMsgTextSize = 512;
constexpr size_t kMsgPageTextSize = 1000;
constexpr size_t kMsgTypeTextSize = 260;

// MsgWaitState.
constexpr u8 kMsgWaitNone = 0, kMsgWaitPage = 1, kMsgWaitPause = 2, kMsgWaitChoice = 3;
// MsgWndHideState.
constexpr u8 kWndClosed = 0, kWndHidden = 1, kWndShown = 2;

// The six window layers, in the order of their SysConfig fields.
enum MsgWndPart : u8 { kWndBg, kWndFrame, kWndText, kNameBg, kNameFrame, kNameText, kWndPartCount };

// Layer number of a window part: the message-window range's start as it
// stands now plus the part's SysConfig number; -1 when that lies outside the
// range or the layer array (such a layer is never touched).
i32 MsgWndLayerNo(u8 part);
// The layer of a window part, or null. Under RenderLock.
ObjLayer* MsgWndLayer(u8 part);

// The typing state, one set for the whole engine: one message is typed at a
// time, whatever process runs it (script threads).
struct MsgTypeRec {
    u16 MsgTypeSeen = 0xFFFF;      // script of the MSGWNDTEXT being typed
    u32 MsgTypePc = 0xFFFFFFFF;    // its opcode position
    u32 MsgTypeNextPc = 0;         // the position after its text
    u32 MsgTypeIndex = 0;          // next byte of MsgTypeText
    u8 MsgTypeResult = 0;          // result of the last glyph drawn
    char MsgTypeText[kMsgTypeTextSize] = {};
    u8 MsgTypeFast = 0;            // skip ran at the page start or began during it, or a Click
    u8 MsgTypeStarted = 0;         // the command has had its first turn
    Timer MsgTypeTimer;            // step TextSpeed
    u8 ClickKeyAdvance = 0;        // a held click key completed the text; the next R advances
};
extern MsgTypeRec MsgTypeState;
// TextInstant (MsgInstant's engine-wide mirror) is declared with the
// effects, which end on it.

// The drawers the context's drawer pointers point at.
extern TextDraw MsgDrawerPool[4];
extern TextDraw SelDrawer;

// A stored colour (blue, green, red) as the word FillCgRect and
// DrawTextGdip take.
inline u32 ColourWord(const u8 bgr[3]) { return u32(bgr[0]) | u32(bgr[1]) << 8 | u32(bgr[2]) << 16; }

// The current styles; the style numbers are kept below kStyleCount.
MsgWndRec& CurMsgWnd(const ScriptContext& context);
SelWndRec& CurSelWnd(const ScriptContext& context);
// The game font of a number from system.dat or checked by the command:
// numbers outside the table draw with font 0.
GameFontRec* GameFontAt(u32 number);

// What the scenario loader sets up for the message and choice windows: the
// colours, the layers of message style 0 and the choice rows of choice style
// 0, the fonts, the drawers and the start values of the message state.
void BuildMsgWindows(ScriptContext& context);
// Releases the frame pictures of every style, the fonts and the drawers.
void FreeMsgWindows(ScriptContext& context);

// A picture file of the CG folder (packs first) into cg; false when the name
// is empty, too long or the file cannot be loaded.
bool LoadStylePicture(CgBuffer* cg, const char* file);
// Puts a picture made by the engine into a layer state at (x, y), drawn
// whole. Under RenderLock.
void PlaceEnginePicture(ObjHalf& half, i32 x, i32 y);
// A w x h picture of the engine filled with the window's background colour
// (WndBgColor) at its opacity (WndBgAlpha), placed at (x, y). Under
// RenderLock.
void MakeFilledPicture(ScriptContext& context, ObjHalf& half, u16 w, u16 h, i32 x, i32 y);
// Shows or hides a layer at once (Shown, ShownNext, ShownBefore), marked
// dirty; a shown layer raises TopLayer. Under RenderLock.
void SetLayerShownNow(ObjLayer& layer, u32 number, u8 shown);

// The message and name drawers made again for the current style with the
// line advance MsgLineAdvance, as a load leaves the settings; they start at
// the top-left. Under RenderLock.
void RebuildMsgDrawers(ScriptContext& context);
// Both message drawers go on after the last glyph drawn (GlyphEndRect): a
// page restored by a load continues where its text stands. Under
// RenderLock.
void ResumeMsgDrawersAtGlyphEnd(ScriptContext& context);

// SelectMsgWnd's build of a style (the new MsgWndNo is set).
void BuildMsgWndStyle(ScriptContext& context, u16 oldTextW, u16 oldTextH);
// The visibility pass of SetMsgWndMode, MsgWndShow (koeRule) and
// MsgWndObjShow; leaves the drawing batch open. Under RenderLock.
void MsgWndVisibilityPass(ScriptContext& context, bool koeRule);

// The NameColorTable lookup of a speaker name: NameState 2, SpeakerColor
// and (without an explicit colour) CurTextColor from the entry that matches.
void LookUpNameColor(ScriptContext& context, const char* name);
// Draws MsgName into the name layers' state half (0 or 1) as MSGWNDNAME does:
// the text, the widened background and frame. False when the name did not
// fit (the caller reports it, RenderLock released). Under RenderLock.
bool DrawNameLayers(ScriptContext& context, int half);
// The name layers shown at once (with a name and the window shown) or
// hidden at once; NameFrameShown follows. Under RenderLock.
void ShowNameLayersNow(ScriptContext& context, bool show);

// The name layers of a page with or without a name: shown at once with a
// name while the window shows (its state 2 and its objects shown), else
// hidden at once; NameFrameShown keeps whether the page has a name, so that
// showing the window again brings the name plate back. Under RenderLock.
void PutPageNameLayers(ScriptContext& context, bool named);

// The text layer's page cleared for the next commit: Half[1] becomes a
// cleared copy of Half[0] (the old text stays on screen until the commit),
// both message drawers start again at the top-left. Under RenderLock.
void ClearPageForNextCommit(ScriptContext& context);

// The frame of a page step: FrameOpen and FrameCommit 1, the paint clock
// expired. Under RenderLock; the caller waits with WaitFrameCommit after
// releasing it.
void RequestPageFrame();
// A page's or a choice's pending drawing batch (RunOn): reported with the
// message given, then committed as Disp does, without waiting; expire marks
// the paint clock expired too. RenderLock not held.
void CommitPendingBatch(ScriptContext& context, const CpText& message, bool expire);
// "メッセージウインドウキャラ名の文字が溢れました". RenderLock not held.
void ReportNameOverflow(ScriptContext& context);
// A name or choice frame widened by StretchWindowFrame; one that does not
// fit its picture is reported ("ウインドウの引き延ばし限界値をオーバーしました")
// and gives 0.
i32 StretchFrameOrReport(ScriptContext& context, CgBuffer* dest, const CgBuffer* src, u16 k, i32 n, u8 centreMode);
