// The debug clipboard copy.
#include "clipboard_copy.h"

#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../base/dev_settings.h"
#include "trace.h"

// Builds one text block in a fixed local buffer, in the order position, optional message, voice,
// current text, and hands it to the clipboard; the voice globals are only read here.
i32 TextLogKoeChara = -1;
char TextLogKoeFile[kNameField] = {};

namespace {

// The block holds the position and the message whole; the current text may be cut.
static_assert(kTracePosSize + kMessageBufSize + 2 * sizeof "\r\n" <= kDebugCopySize);

const CpText kSpeakerOpen{"【"}, kSpeakerClose{"】"};

} // namespace

bool CopyDebugMessage(const char* message)
{
    if (!IsDebugMode()) return false;
    const char* speaker = "";
    const char* text = "";
    DebugCurrentMessage(&speaker, &text);
    // Zeroed so that the first append finds an empty string to extend.
    char block[kDebugCopySize] = {};
    AppendFormatCp932(block, sizeof block, "%s\r\n", TracePos);
    if (message) AppendFormatCp932(block, sizeof block, "%s\r\n", message);
    // Only -1 means no voice: 0 still prints, as 00, and 3 as 03.
    if (TextLogKoeChara != -1)
        AppendFormatCp932(block, sizeof block, "VoiceNo:%02d   VoiceFile:\"%s\"\r\n", TextLogKoeChara, TextLogKoeFile);
    else
        AppendFormatCp932(block, sizeof block, "VoiceNo:   VoiceFile:\r\n");
    // Appended last, so a full block cuts this text first; an empty speaker drops the brackets
    // too.
    if (speaker[0])
        AppendFormatCp932(block, sizeof block, "%s%s%s%s\r\n", kSpeakerOpen.Cp(), speaker, kSpeakerClose.Cp(), text);
    else AppendFormatCp932(block, sizeof block, "%s\r\n", text);
    PlatSetClipboardText(block);
    return true;
}
