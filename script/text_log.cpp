// The debug text log: a ring of the last message records (script, line,
// voice, speaker, text) that the debug tools show and dump. Written by the
// message commands on the script thread; the tools read it between commands.
#include <cstring>

#include "clipboard_copy.h"
#include "../platform/plat_text.h"
#include "../base/dev_settings.h"
#include "msg_standins.h"
#include "script_context.h"
#include "script_state.h"

namespace {

const CpText kRecScene{"シナリオ番号：%04d\r\n行番号：%d\r\n"};
const CpText kRecVoice{"音声キャラ番号：%02d\r\n音声ファイル：%s\r\n"};
const CpText kRecNoVoice{"音声キャラ番号：\r\n音声ファイル：\r\n"};
const CpText kRecSpeaker{"キャラ名：%s\r\n"};
const CpText kRecText{"テキスト：%s\r\n"};

char* Slot(u32 index) { return TextLogRing.data() + size_t(index) * kTextLogSlotSize; }

bool RingReady() { return TextLogMax != 0 && TextLogRing.size() >= size_t(TextLogMax) * kTextLogSlotSize; }

} // namespace

void TextLogAdd(ScriptContext& context, const char* text)
{
    if (!RingReady()) return;
    if (Slot(TextLogPos)[0] != 0) TextLogPos = static_cast<u8>((TextLogPos + 1u) % TextLogMax);
    char* slot = Slot(TextLogPos);
    std::memset(slot, 0, kTextLogSlotSize);
    if (!text) return;
    AppendFormatCp932(slot, kTextLogSlotSize, kRecScene.Cp(), int(MainSeenNo.load()), int(context.MsgLineNo));
    if (TextLogKoeChara != -1) AppendFormatCp932(slot, kTextLogSlotSize, kRecVoice.Cp(), TextLogKoeChara, TextLogKoeFile);
    else AppendFormatCp932(slot, kTextLogSlotSize, "%s", kRecNoVoice.Cp());
    AppendFormatCp932(slot, kTextLogSlotSize, kRecSpeaker.Cp(), context.MsgName);
    AppendFormatCp932(slot, kTextLogSlotSize, kRecText.Cp(), text);
}

void TextLogAppend(const char* text)
{
    if (!RingReady() || !text) return;
    char* slot = Slot(TextLogPos);
    size_t n = strnlen(slot, kTextLogSlotSize);
    if (n > 2 && slot[n - 2] == '\r' && slot[n - 1] == '\n') slot[n - 2] = 0;
    AppendFormatCp932(slot, kTextLogSlotSize, "%s\r\n", text);
}
