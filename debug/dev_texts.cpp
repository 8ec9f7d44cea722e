// The developer texts and the dump files.
#include "dev_texts.h"

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "../gfx/compositor.h"
#include "../media/sound_manager.h"
#include "../platform/plat_file.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../script/script_state.h"
#include "../script/variables.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "../base/locks.h"
#include "sound_seam.h"

namespace {

// Gathers the text log ring, the layers, the sound channels and the script variables into readable
// CP932 text. A text begins with DevTextStart, and its pieces then pass through AppendPiece, which
// alone decides what still fits. The Dump functions rebuild the standing buffers in place, while
// DumpFileText composes the similar file versions in a temporary buffer and WriteDumpFile saves
// them. Layers are read under RenderLock, but no lock is taken here for the script state; the
// debug commands hold it around WriteDumpFile.
constexpr size_t kPieceSize = 1000;

const CpText kTextLogHead{"\r\n-----------------------------------------------\r\n■テキストログ情報\r\n\r\n"
                          "-----------------------------------------------\r\n"};
const CpText kRecordSep{"\r\n\r\n--------------------------------------\r\n"};
const CpText kNoTextLog{"\r\n\r\nテキストログ情報がありません。\r\n"};
const CpText kNoData{"No DATA\r\n"};
const CpText kBenchMark{"\r\nBenchMark = %d\r\n\r\n\r\n"};
const CpText kRealTimeHead{"\r\n\r\n-----------------------------------------------\r\n■リアルタイムシステム情報\r\n\r\n"
                           "-----------------------------------------------\r\n\r\n"};
const CpText kSysDataNote{"\r\n※『テキストログ情報』はテキストクリック待ち時点のデバッグ情報\r\n"
                          "　『システム情報』は現在のデバッグ情報\r\n\r\n"};
const CpText kSysDataHead{"\r\n\r\n-----------------------------------------------\r\n■システム情報\r\n\r\n"
                          "-----------------------------------------------\r\n\r\n"};
const CpText kSceneLine{"□シナリオ番号\r\n　%04d\r\n"};
const CpText kCgHead{"\r\n□CG\r\n"};
const CpText kCgHiddenHead{"\r\n□CG(HIDE)\r\n"};
const CpText kCgLine{"　%s： %s (x%d, y%d, 表示=%d)\r\n"};
const CpText kSoundLine{"　%s： %s (再生中=%d)\r\n"};
const CpText kVoiceHead{"\r\n□Voice\r\n"}, kBgmHead{"\r\n□BGM\r\n"}, kSeHead{"\r\n□SE\r\n"},
    kBgVoiceHead{"\r\n□BGVoice\r\n"}, kBgSeHead{"\r\n□BGSE\r\n"};
const CpText kFlagHead{"\r\n-----------------------------------------------\r\n■フラグ情報\r\n\r\n"
                       "-----------------------------------------------\r\n\r\n"};

// Ties a list of named entries to the kind of variable their numbers refer to.
struct FlagList {
    u32 List;
    u8 Kind;
    CpText Head;
};
// The order here is the order in the output. Local flags and DI variables are separate lists of
// names over the same kVarDI variables, and global flags share kVarDG in the same way.
FlagList kFlagLists[] = {
    {kListFlgLocal, kVarDI, CpText{"\r\n\r\n--- フラグ（個別セーブファイル） -----------------------------\r\n"}},
    {kListFlgGlobal, kVarDG, CpText{"\r\n\r\n--- フラグ（ゲーム全体） -------------------------------------\r\n"}},
    {kListDI, kVarDI, CpText{"\r\n\r\n--- ローカル数値変数(DI) -------------------------------------\r\n"}},
    {kListDG, kVarDG, CpText{"\r\n\r\n--- グローバル数値変数(DG) -----------------------------------\r\n"}},
    {kListDT, kVarDT, CpText{"\r\n\r\n--- テンポラリ数値変数(DT) -----------------------------------\r\n"}},
    {kListSI, kVarSI, CpText{"\r\n\r\n--- ローカル文字列変数(SI) -----------------------------------\r\n"}},
    {kListSG, kVarSG, CpText{"\r\n\r\n--- グローバル文字列変数(SG) ---------------------------------\r\n"}},
    {kListST, kVarST, CpText{"\r\n\r\n--- テンポラリ文字列変数(ST) ---------------------------------\r\n"}},
};

// Must hold before a slot is read or an index is taken modulo TextLogMax, which would otherwise
// divide by zero.
bool RingReady() { return TextLogMax != 0 && TextLogRing.size() >= size_t(TextLogMax) * kTextLogSlotSize; }
// The index must be below TextLogMax. It is widened first so that the product is not computed in
// 32 bits.
const char* Slot(u32 index) { return TextLogRing.data() + size_t(index) * kTextLogSlotSize; }
bool SlotUsed(u32 index) { return Slot(index)[0] != 0; }

// A slot's text, bounded by the slot.
void AppendSlot(DevText& t, u32 index)
{
    // The extra zero byte ends the text even when a record fills its slot completely.
    char piece[kTextLogSlotSize + 1] = {};
    std::memcpy(piece, Slot(index), kTextLogSlotSize);
    DevTextAppend(t, piece);
}

// One entry of the obj list: its layer's active picture state, or no line.
void AppendLayerLine(DevText& t, const DebugDefineEntry& e, bool shown)
{
    if (e.Number >= SysConfig.ObjKazu || !TheCompositor.LayerArray) return;
    // Held to the end of the function, because l and h point into the live layer while the line is
    // formatted.
    CsHold render(RenderLock);
    const ObjLayer& l = TheCompositor.LayerArray[e.Number];
    if ((l.Shown != 0) != shown) return;
    // Half 1 is preferred, and half 0 is used only when half 1 has no picture. With neither, the
    // layer gets no line.
    const ObjHalf* h = HalfHasPicture(l.Half[1]) ? &l.Half[1] : HalfHasPicture(l.Half[0]) ? &l.Half[0] : nullptr;
    if (!h) return;
    DevTextFormat(t, kCgLine.Cp(), e.Name, h->FileName, h->DestRect.left, h->DestRect.top, int(l.Shown));
}

void AppendSoundList(DevText& t, u32 list, const CpText& head)
{
    // An empty list leaves out its heading too. A list with entries keeps the heading even if none
    // of them yields a line.
    if (DebugDefineList[list].empty()) return;
    DevTextAppend(t, head.Cp());
    for (const DebugDefineEntry& e : DebugDefineList[list]) {
        if (e.Number >= SysConfig.SoundChannelKazu) continue;
        bool playing = IsChannelPlaying(e.Number);
        std::string name;
        DebugChannelName(e.Number, name);
        bool played = e.Number < SePlayedFlags.size() && SePlayedFlags[e.Number] != 0;
        // A channel that has stopped is still listed, with 0, if its played flag is set. One
        // without a name is left out.
        if (name.empty() || !(playing || played)) continue;
        DevTextFormat(t, kSoundLine.Cp(), e.Name, name.c_str(), playing ? 1 : 0);
    }
}

// Composes into a buffer of the given size and returns the text.
template <class Fill> std::string Compose(size_t size, Fill fill)
{
    // The size counts the terminator, so the text returned has at most size - 1 bytes.
    std::vector<char> buf(size, 0);
    DevText t;
    DevTextStart(t, buf.data(), buf.size());
    fill(t);
    return std::string(buf.data(), t.Len);
}

} // namespace

// The buffer is borrowed, so it must outlive t. A size of zero is allowed: nothing is written
// then, and AppendPiece drops whatever follows.
void DevTextStart(DevText& t, char* buf, size_t size)
{
    t.Buf = buf;
    t.Size = size;
    t.Len = 0;
    if (size) buf[0] = 0;
}

namespace {

// A piece of n bytes; only a piece that does not fit is measured for its cut.
void AppendPiece(DevText& t, const char* piece, size_t n)
{
    // Written as an addition because Size - 1 would wrap around for a size of zero.
    if (t.Len + 1 >= t.Size) return;
    size_t room = t.Size - 1 - t.Len;
    // A double-byte character is not split. With Size 10 and Len 7 there is room for 2 bytes, so a
    // piece of one single-byte and one double-byte character gives only the first. Composing is
    // not stopped by a cut: a later, shorter piece can still fill the byte left over.
    size_t fit = n <= room ? n : Cp932FitLength(piece, n, room);
    std::memcpy(t.Buf + t.Len, piece, fit);
    t.Len += fit;
    t.Buf[t.Len] = 0;
}

// "  %8d   = %s\r\n" (value, name), composed by hand: the flag text has
// tens of thousands of these.
void AppendFlagLine(DevText& t, i32 value, const char* name)
{
    char piece[kPieceSize];
    // Enough for the longest i32, which has 11 characters with its sign. to_chars writes no
    // terminator, so the length comes from the returned pointer.
    char digits[16];
    size_t n = size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    size_t len = 0;
    piece[len++] = ' ';
    piece[len++] = ' ';
    // Right-aligns to 8 columns: 42 gets six spaces here, after the two fixed ones. A longer value
    // gets none and pushes the rest of the line to the right.
    for (size_t pad = n; pad < 8; ++pad) piece[len++] = ' ';
    std::memcpy(piece + len, digits, n);
    len += n;
    std::memcpy(piece + len, "   = ", 5);
    len += 5;
    // The name is read no further than its field, so it need not be terminated.
    size_t nameLen = strnlen(name, kNameField);
    // Keeps space for the line end, so a long name is shortened but the line still closes. For the
    // value 42, len is 15 here and the name may take 982 bytes.
    nameLen = Cp932FitLength(name, nameLen, sizeof piece - len - 3);
    std::memcpy(piece + len, name, nameLen);
    len += nameLen;
    piece[len++] = '\r';
    piece[len++] = '\n';
    AppendPiece(t, piece, len);
}

} // namespace

void DevTextAppend(DevText& t, const char* piece) { AppendPiece(t, piece, std::strlen(piece)); }

void DevTextFormat(DevText& t, const char* format, ...)
{
    char piece[kPieceSize];
    // The formatter appends to the text already in the buffer, so the scratch must start as an
    // empty string.
    piece[0] = 0;
    va_list args;
    va_start(args, format);
    // Output beyond the scratch is lost before AppendPiece sees it, even when the target has room.
    // A very long string variable thus loses its closing quote and line end.
    size_t n = AppendFormatCp932V(piece, sizeof piece, format, args);
    va_end(args);
    AppendPiece(t, piece, n);
}

bool AppendTextLogRecords(DevText& t)
{
    if (!RingReady()) return false;
    // In a full ring the slot after the current one is the oldest. In a part-filled ring the next
    // loop steps over empty slots: with 4 slots, position 1 and only 0 and 1 used, start goes 2,
    // 3, 0 and the records come out as 0, 1. The bound on n ends the search when the whole ring is
    // empty.
    u32 start = (TextLogPos + 1u) % TextLogMax;
    for (u32 n = 0; n < TextLogMax && !SlotUsed(start); ++n) start = (start + 1) % TextLogMax;
    bool any = false;
    for (u32 n = 0; n < TextLogMax; ++n) {
        u32 i = (start + n) % TextLogMax;
        // Empty slots after the start are passed over, so they leave no bare separators.
        if (!SlotUsed(i)) continue;
        DevTextAppend(t, kRecordSep.Cp());
        AppendSlot(t, i);
        any = true;
    }
    return any;
}

void AppendCurrentRecord(DevText& t)
{
    if (RingReady() && SlotUsed(TextLogPos)) AppendSlot(t, TextLogPos);
    else DevTextAppend(t, kNoData.Cp());
}

void AppendSystemBody(DevText& t)
{
    DevTextFormat(t, kSceneLine.Cp(), int(MainSeenNo.load()));
    if (!DebugDefineList[kListObj].empty()) {
        DevTextAppend(t, kCgHead.Cp());
        // Two passes over the same list, first the shown layers and then the hidden ones. The lock
        // is released between entries, so a layer that changes meanwhile can appear under both
        // headings or neither.
        for (const DebugDefineEntry& e : DebugDefineList[kListObj]) AppendLayerLine(t, e, true);
        DevTextAppend(t, kCgHiddenHead.Cp());
        for (const DebugDefineEntry& e : DebugDefineList[kListObj]) AppendLayerLine(t, e, false);
    }
    AppendSoundList(t, kListVoice, kVoiceHead);
    AppendSoundList(t, kListBgm, kBgmHead);
    AppendSoundList(t, kListSe, kSeHead);
    AppendSoundList(t, kListBgVoice, kBgVoiceHead);
    AppendSoundList(t, kListBgSe, kBgSeHead);
}

void AppendFlagBody(DevText& t)
{
    DevTextAppend(t, kFlagHead.Cp());
    for (const FlagList& f : kFlagLists) {
        const std::vector<DebugDefineEntry>& list = DebugDefineList[f.List];
        u32 size = VarCount(f.Kind);
        // A list with more names than there are variables of its kind is left out whole, heading
        // included.
        if (list.empty() || list.size() > size) continue;
        DevTextAppend(t, f.Head.Cp());
        for (const DebugDefineEntry& e : list) {
            if (t.Len + 1 >= t.Size) return; // full: nothing more fits
            // The integer lookup is tried first and the string lookup only when it gives null. If
            // both give null, the entry has no line.
            if (const i32* v = IntVar(f.Kind, e.Number)) AppendFlagLine(t, *v, e.Name);
            else if (const char* s = StrVar(f.Kind, e.Number)) DevTextFormat(t, "  %s\r\n      \"%s\"\r\n", e.Name, s);
        }
    }
}

void DumpTextLog()
{
    // The buffer's size is the room for the text, so an empty one means there is nowhere to write.
    if (TextLogText.empty()) return;
    DevText t;
    DevTextStart(t, TextLogText.data(), TextLogText.size());
    DevTextAppend(t, kTextLogHead.Cp());
    if (!AppendTextLogRecords(t)) DevTextAppend(t, kNoTextLog.Cp());
}

void DumpSystemInfo()
{
    if (SysInfoText.empty()) return;
    DevText t;
    DevTextStart(t, SysInfoText.data(), SysInfoText.size());
    DevTextFormat(t, kBenchMark.Cp(), int(TheCompositor.FrameTimeAvg.load()));
    DevTextAppend(t, kTextLogHead.Cp());
    DevTextAppend(t, "\r\n");
    // Only the current record goes in here, not the whole log under that heading.
    AppendCurrentRecord(t);
    DevTextAppend(t, kRealTimeHead.Cp());
    AppendSystemBody(t);
}

void DumpFlagInfo()
{
    if (FlagInfoText.empty()) return;
    DevText t;
    DevTextStart(t, FlagInfoText.data(), FlagInfoText.size());
    AppendFlagBody(t);
}

const char* DumpFileName(u32 command)
{
    // The null for other commands is what makes WriteDumpFile refuse them.
    switch (command) {
    case 1102: return "TextLog.txt";
    case 1103: return "SysData.txt";
    case 1104: return "FlgData.txt";
    default: return nullptr;
    }
}

std::string DumpFileText(u32 command)
{
    switch (command) {
    case 1102:
        return Compose(kTextLogTextSize, [](DevText& t) {
            DevTextAppend(t, kTextLogHead.Cp());
            DevTextAppend(t, "\r\n");
            // The order of the tests matters, as the last one writes the records while answering.
            // Unlike DumpTextLog, the file reports no log when the current slot is empty, even if
            // older slots hold records.
            if (!RingReady() || !SlotUsed(TextLogPos) || !AppendTextLogRecords(t)) DevTextAppend(t, kNoTextLog.Cp());
        });
    case 1103:
        return Compose(kSysInfoTextSize, [](DevText& t) {
            DevTextAppend(t, kSysDataNote.Cp());
            DevTextAppend(t, kTextLogHead.Cp());
            DevTextAppend(t, "\r\n");
            AppendCurrentRecord(t);
            DevTextAppend(t, kSysDataHead.Cp());
            AppendSystemBody(t);
        });
    case 1104: return Compose(kFlagInfoTextSize, [](DevText& t) { AppendFlagBody(t); });
    default: return {};
    }
}

bool WriteDumpFile(u32 command, std::string& path)
{
    const char* name = DumpFileName(command);
    // path is filled before the file is written, so it can hold a name although the result is
    // false.
    if (!name || DebugFolder.empty() || !ResolveGamePath(DebugFolder, name, path, false)) return false;
    std::string text = DumpFileText(command);
    return PlatWriteFileSafe(path, text.data(), text.size(), false);
}
