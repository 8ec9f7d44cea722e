// What SEL and the extended choices share of the choice rows: the layers of
// a row, the row layout, a row's text, the pick record rule, the arrow-key
// edges and the skip stop.
#pragma once
#include "../../platform/plat_types.h"

struct ScriptContext;
struct SelWndRec;
struct ObjLayer;
struct ObjHalf;

ObjLayer& RowLayer(u32 row, u8 part);
// Modes 0, 1 and 2 fit each frame to its text; the others keep the frame's width.
bool WidensFrames(u8 mode);
// The common x of n rows (into *x), their SelRowX and SelRowY, and SEL's
// offset of each row (into offsets) from SelWidenMax and SelRowWiden.
void LayOutRows(ScriptContext& context, const SelWndRec& style, u32 n, i32 fw, i32 fh, i32* x, i32* offsets);
// The half drawn at (x, y) with its source rectangle's size.
void MoveHalfTo(ObjHalf& half, i32 x, i32 y);
// A width kept inside the half's picture from its source's left edge.
i32 ClampWidth(i32 w, const ObjHalf& half);
// SelEXflg records a pick in the script's SelKidokuTable.
bool RecordsPick(u8 flag);
// Draws a choice text into the row's text picture (under RenderLock) and
// keeps its SelRowWiden; true when it did not fit.
bool DrawRowText(ScriptContext& context, u32 row, const char* text);
// SelWidenMax of n rows; rows that overflowed do not count.
void SetWidenMax(ScriptContext& context, u32 n, const bool* overflow);
// Skip stopped by the choice goes on when the choice ends
// (SkipResumeAfterSel).
void ResumeSkipAfterChoice();
// The key was just pressed or repeats (KeyPushState 2 or 4).
bool KeyJustPushed(u8 key);
// The row the up and down keys move to from row (kNoRow none): up from none
// or the first to the last, down from none to the first, both wrapping.
u8 RowAfterArrowKeys(u8 row, u8 last);
// Skip stops (SkipKeyHeld, SkipRequest, SkipActive 0).
void StopSkip();
