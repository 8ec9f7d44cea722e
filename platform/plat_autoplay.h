// The autoplay runner: drives a run from a file of commands, one a line
// (wait-input, wait MS, click [X Y], rclick, wheel N, key/keydown/keyup NAME,
// move X Y, type TEXT (into the focused text box), pick FACE (in the open font
// list), answer yes|no|retry|cancel, shot FILE, save-state FILE,
// sound-capture FILE, menu N (system command N, as its menu item sends it),
// quit). A move waits until the window is shown or the game waits for the
// player, and ends once the input thread has the pointer's place, the
// buttons have been tested there and the hover labels the move started have
// had their passes (a click at X Y moves so before its press);
// a wait-input after a press or a move waits for the script to have seen it.
// In headless runs and in autoplay runs message boxes are printed and
// answered here.
#pragma once
#include "plat_msgbox.h"
#include "plat_types.h"

// What the runner asks of the engine; a missing hook makes its lines report
// that they are not available.
struct AutoplayHooks {
    bool (*InputWaiting)() = nullptr;       // the game waits for the player
    bool (*QuitSettled)() = nullptr;        // a close request has led as far as it will
    bool (*Shot)(const char* path) = nullptr;
    bool (*SaveState)(const char* path) = nullptr;
    Point (*GameToClient)(Point game) = nullptr;
    u32 (*InputPasses)() = nullptr;         // passes the input thread has made
    u32 (*ScriptPasses)() = nullptr;        // scheduler passes the script thread has made
    bool (*PointerTested)() = nullptr;      // the buttons tested at the pointer's place, the change shown
    // Writes what the mixer gave the device since the previous capture.
    bool (*SoundCapture)(const char* path) = nullptr;
};

void AutoplaySetHooks(const AutoplayHooks& hooks);

// Boxes are printed and answered by the runner (or take their default).
void AutoplaySetScriptedBoxes(bool scripted);
bool AutoplayScriptedBoxes();

// Reads the file and starts the runner; false when the file cannot be read.
bool AutoplayStart(const char* path);
// Ends the runner (shut-down); boxes asked later take their default.
void AutoplayStop();
// The engine has ended: waits of the runner return.
void AutoplayEngineEnded();

// Prints "message: TEXT" (UTF-8, line breaks as \n) to standard error and
// returns the runner's answer or the default. A Retry/Cancel box does not
// wait: it takes the answer of an "answer" line the runner is waiting in or
// of the file's next line, else its default (Cancel).
int AutoplayAnswerBox(const char* textUtf8, PlatBoxKind kind, int defaultAnswer);

// Start-up has made the main window and set the game size. The runner's
// lines wait for it (they map game points into the window), except that a
// box asked before it is answered.
void AutoplayWindowReady();

// Counts WM_CLOSE messages that reached the window procedure.
void AutoplayNoteClose();
