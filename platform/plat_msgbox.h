// Message boxes. Texts are CP932. In headless runs and in any run driven by an
// autoplay file a box is printed to standard error as "message: TEXT" and
// answered by the autoplay runner, or takes its default answer.
#pragma once
#include "plat_types.h"

enum class PlatBoxKind : u8 { Ok, OkCancel, YesNo, RetryCancel };

// Answers, numbered as the Windows ones.
constexpr int IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7;

// Shows a modal box and returns the answer. From a thread other than the main
// thread the box is a request to the main thread, and the caller waits.
int PlatMessageBox(const char* textCp932, const char* captionCp932, PlatBoxKind kind, int defaultAnswer);
