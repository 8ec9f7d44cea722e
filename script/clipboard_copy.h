// The debug clipboard copy: the trace position, a message, the voice and the
// current message text, as the developer pastes them into a report.
#pragma once
#include "../platform/plat_types.h"

constexpr size_t kDebugCopySize = 1000; // the clipboard block, terminator included

// The voice of the current message as the debug tools show it; the voice
// commands set it in debug mode, and the page ends reset it.
extern i32 TextLogKoeChara;             // -1: none
extern char TextLogKoeFile[kNameField]; // empty: none

// Puts the trace position, the message (none for null), the voice and the
// current message on the clipboard as text. Nothing outside debug mode.
bool CopyDebugMessage(const char* message);

// The speaker and the text of the current message (MsgName, MsgText) for the
// copy; the message commands keep them.
void DebugCurrentMessage(const char** speaker, const char** text);
