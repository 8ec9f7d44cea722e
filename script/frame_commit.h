// The commit of the drawing batch: the pending show and hide requests of
// every layer applied, the snapshot a whole-screen transition starts from,
// and the effect gate opened so that every effect prepared since the last
// commit starts on one clock time. Disp and DispWait commit and ask for a
// paint; the message and choice commands commit a batch they find still
// open and paint it with their own drawing.
#pragma once

struct ScriptContext;

// Steps of the commit before its frame request: TopLayer and the shown
// flags, the program-effect clocks that wait for a commit (resetTimers),
// the whole-screen effect kind and its snapshot, RunOn 0, EffectStartTime
// and EffectGate 1. Takes RenderLock (the caller may hold it already).
void CommitLayerState(ScriptContext& context, bool resetTimers);

// The whole commit of Disp: the steps above, one paint requested, and the
// wait until the paint pass has taken it.
void CommitFrame(ScriptContext& context, bool resetTimers);

// A drawing batch is open: a drawing command ran and no commit has been
// asked for since.
bool DrawingBatchOpen();

// Before a wait for the player: the batch the executing process holds open
// is committed as Disp commits it (no input is taken while a batch is open,
// and the page the player answers must be on screen). A batch of another
// process is left to it.
void CommitOwnBatch(ScriptContext& context);
// A batch is open and it is the executing process's (a process keeps the
// turn while its batch is open, so one of unknown opener is its too).
bool OwnBatchOpen(const ScriptContext& context);
