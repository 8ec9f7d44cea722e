// Message boxes. Texts are CP932. In headless runs and in any run driven by an
// autoplay file a box is printed to standard error as "message: TEXT" and
// answered by the autoplay runner, or takes its default answer.
#pragma once
#include "plat_types.h"

enum class PlatBoxKind : u8 { Ok, OkCancel, YesNo, RetryCancel };

// Answers, numbered as the Windows ones.
constexpr int IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7;

// Shows a modal box and returns the answer; the caller waits. Over a real
// window the window is served meanwhile (its paints, requests and close), and
// presses on it are not the game's.
int PlatMessageBox(const char* textCp932, const char* captionCp932, PlatBoxKind kind, int defaultAnswer);
// The answer of Escape and of the box's own close button: No, Cancel or OK.
int PlatBoxEscapeAnswer(PlatBoxKind kind);
// Any thread: whether a box is up.
bool PlatMessageBoxOpen();
// The engine ends: every open box gives its escape answer now, and a box
// asked later its default answer at once.
void PlatEndMessageBoxes();
// Main thread, from a box's own wait: serves the window once (device events,
// requests, posted messages, a paint); false when the box is to end (the
// loop ends or the engine does).
bool PlatServeWindowDuringBox();
