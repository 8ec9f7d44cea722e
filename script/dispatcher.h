// The command dispatcher: RunScriptCommand runs exactly one command of one
// process inside the frame every command shares (the engine-end check, the
// per-pass input step, the fetch, the dispatch through the command table,
// and the epilogue with key calls and jumps, process requests, the watch
// window's notice and the end-of-script check), and the conventions the
// commands follow to block, to report and to end the engine.
#pragma once
#include "../base/window_state.h"
#include "../platform/plat_msgbox.h"
#include "script_context.h"
#include "script_state.h"

// The key assignments: per virtual key the process whose script a key call
// (role 10) or key jump (role 11) redirects, and its target; the roles are
// KeyRoles (base/input.h). Under InputLock.
struct KeyJumpTableRec {
    u16 Proc[kKeyCount] = {};
    u16 Seen[kKeyCount] = {};
    char Label[kKeyCount][kNameField] = {}; // "" = the start of the script
};
extern KeyJumpTableRec KeyJumpTable;

// The player's close waits to be taken by the main process (the exit
// question or the game-end handler): the schedulers give it the turn.
bool ClosePending();

// A requested call or jump is pending and its process takes it at its next
// turn (it runs, and no hold on interrupts stands in the way).
bool RequestTakeable(const ScriptContext& context);

// The opcode a process record stands on (0 when none).
u16 OpcodeAt(const ProcRecord& rec);

// Dispatcher bookkeeping (script threads).
extern u16 LastPassProc; // process of the previous input step
extern u32 KeyPressTime; // EffectClock ms of the latest key-press edge

u16 RunScriptCommand(ScriptContext& context, u16 process);

// Ends the engine at the next turn; a fatal script error also makes the run
// end with status 1.
void EndEngine(ScriptContext& context, bool fatal);
// The engine is ending: the script ended it, or the window's end has begun
// (a forced exit, the quit protocol). Nothing more is reported then.
bool EngineEnding(const ScriptContext& context);

// The blocking convention: the command stands on its own opcode again and
// gives up its turn; it runs again, operands included, on the process's next
// turn. The main process counts as waiting meanwhile.
void CmdWaitAgain(ScriptContext& context);

// Sends a request to the main window (when it exists).
void SendWindowCommand(u32 id);

// A modal question of the running command. For the main process the
// sub-processes run on their own thread while it is open; the command's
// frame and CurProc are the same afterwards.
int AskScriptQuestion(ScriptContext& context, const char* textCp932, PlatBoxKind kind, int defaultAnswer);

// The exit question ("%s を終了しますか？"): true for Yes. No restores the
// input state (also the skip state with clearSkip).
bool AskExitQuestion(ScriptContext& context, bool clearSkip);
