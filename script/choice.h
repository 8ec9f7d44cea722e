// The choice window: the rows of the current choice style, each four layers
// of the message-window range (background, frame, text, selected frame),
// their layout around the style's anchor, and the engine-wide state of the
// one choice that waits at a time.
#pragma once
#include <atomic>

#include "../base/hover_input.h"
#include "../platform/plat_types.h"

struct ScriptContext;
struct SelWndRec;
struct ObjLayer;

constexpr u16 kOpSEL = 0x0E02, kOpSelEXLoop = 0x0E1D;
constexpr u32 kChoiceRowLayers = 4;
constexpr u8 kRowBg = 0, kRowFrame = 1, kRowText = 2, kRowSelFrame = 3;
constexpr u8 kNoRow = 0xFF;
constexpr u32 kChoiceMarkBits = 32; // a choice point's mark of options taken

// A choice row is selected while a choice waits (read by the button hover thread).
extern HoverInput<u8> SelWaiting;

// The engine-wide state of SEL (script threads).
struct SelStateRec {
    u8 SelCurRow = kNoRow, SelPrevRow = kNoRow;
    i32 SelMousePos[2] = {-1, -1}; // the mouse position of the last turn
    // The integer variable that receives the number of the row picked, by
    // store and index (SelResultSet 0: a bad operand, nothing receives it).
    u8 SelResultSet = 0, SelResultKind = 0;
    u32 SelResultIndex = 0;
    u32 SelStartPc = 0, SelNextPc = 0;
    u16 SelProc = 0, SelSeen = 0;  // the process and script that showed the choice
    // The extended choices: the rows on screen are theirs (built by process
    // ExProc), the row under the cursor and the row last marked, the mouse
    // position of the last turn.
    u8 ExRows = 0;
    u16 ExProc = 0;
    u8 SelEXCurRow = kNoRow, SelEXPrevRow = kNoRow;
    i32 SelEXMousePos[2] = {-1, -1};
};
extern SelStateRec SelState;

// The process whose choice is on screen: the builder of extended rows, else
// the process of the SEL.
u16 ChoiceOwner();

// Extended rows stand in their process while it is taken into a call
// between two commands (a key call or a requested call, the game-end or a
// window handler): the call is marked (0: no rows stood). A choice that
// process asks inside the call sets the rows aside, and the call's return
// gives them back as they were, offered afresh: shown, nothing marked,
// waiting again for a pick.
u32 MarkStandingChoice(const ScriptContext& context, u16 proc);
// Before a choice command of the running process builds its rows: that
// process's extended rows standing under a marked call are set aside, their
// layers hidden at once (SelShown 0). True when they were. Under no lock.
bool SetChoiceAside(ScriptContext& context);
// The call marked `mark` of process proc has returned: rows set aside in it
// come back (a choice the call left on screen goes). Waits for the frame.
void GiveChoiceBack(ScriptContext& context, u16 proc, u32 mark);
// Extended rows built by process proc (rebuilt: rows of that process stood
// and are built again as one choice, keeping the call they stand under).
void NoteNewExRows(u16 proc, bool rebuilt);
// A load or a reset: nothing set aside comes back.
void ForgetChoicesAside();

// The choice on screen waits for the player: a SEL's rows, or extended
// choices that SelEXLoop shows (built rows alone do not wait).
bool ChoiceWaitsForPlayer(const ScriptContext& context);

// Extended choices: row r counts as taken before (its mark in script
// SelEXSeen's SelKidokuTable entry SelNo, or SelEXflg 4 or 5, never with 2 or
// 3); the mark word itself (null when the script or entry does not exist).
u32* SelExMark(ScriptContext& context);
bool SelExTakenBefore(ScriptContext& context, u32 row);
// The frame and selected-frame layers of row r get fresh copies of the
// style's pictures by that rule, drawn at their present places. Under
// RenderLock.
void SetSelExFrames(ScriptContext& context, u32 row);

// A choice layer hidden at once, its screen area repainted when it was
// shown. Under RenderLock.
void HideChoiceLayerNow(ObjLayer& layer);

// Layer number of a part of row r (below SelRows): counted from the start
// of the message-window range as it stands now.
u32 ChoiceRowLayer(u32 row, u8 part);
// The rows that can be offered now: those of SelRows (fixed at start-up, as
// the saves' layout is) whose four layers lie inside the message-window
// range and the layer array as they stand now.
u32 ChoiceRowsNow(const ScriptContext& context);

// The rows of the current choice style: pictures loaded (at start-up the
// failures are reported), every row's four layers built hidden, the choice
// drawer set up, SelShown 0. At start-up also SelRows, kept to the rows whose
// layers lie inside the message-window range and the layer array.
void BuildChoiceRows(ScriptContext& context, bool startup);
// The pictures the engine draws a row into, made again where the row's
// layers hold none (a load gives back hidden rows without them, a script
// may have released them): the background (when the style has one) and the
// text. Under RenderLock.
void EnsureRowPictures(ScriptContext& context, u32 row);
// Fills the background of every choice row with the window's background
// colour (MsgWndBgColor). Under RenderLock.
void RecolourChoiceRows(ScriptContext& context);

// Hides the layers of every choice row on screen and waits until the
// paint pass has taken the frame (ReleaseCallStack of the main process).
void HideChoiceLayers(ScriptContext& context);
