// The script engine's own texts (Japanese only, as the engine's script
// messages are), and the small helper that formats one into a buffer.
#pragma once
#include "../platform/plat_text.h"

extern const CpText MsgScenarioReadFailed;  // no script found
extern const CpText MsgScriptKeyMismatch;   // [%s] a refused script
extern const CpText MsgJumpSeenMissing;     // seen%04d
extern const CpText MsgJumpLabelMissing;    // seen%04d, label
extern const CpText MsgScriptEnd;           // seen%04d: a program counter at or past the end
extern const CpText MsgReturnUnknown;
extern const CpText MsgUnwrittenCommand;    // 0x%04X
extern const CpText MsgVarIndexRange;       // %d
extern const CpText MsgOperandKind;         // %d: the tag
extern const CpText MsgModuloByZero;
extern const CpText MsgDivideByZero;
extern const CpText MsgRangeAcrossStores;   // HenSetRange
extern const CpText MsgFormatMismatch;      // %s: StrPrintf or StrPrintfZ
extern const CpText MsgLayerRange;          // %d: the 16-bit layer number
extern const CpText MsgPictureLoadFailed;   // %s: the file as the script gave it
extern const CpText MsgResetInSubProcess;
extern const CpText MsgObjStockRanges;
// CG buffers and the layer transforms.
extern const CpText MsgCgbRange;            // %d: the 16-bit slot number
extern const CpText MsgCgbEmpty;            // %d: the slot
extern const CpText MsgCgbEmptyOrFormat;    // %d: the slot, empty or not held by the image library
extern const CpText MsgObjEmptyOrFormat;    // %d: the layer, empty or not held by the image library
extern const CpText MsgSpinNoPicture;       // %d: the layer
extern const CpText MsgEffectMaskRange;     // %d: the 16-bit mask number
extern const CpText MsgMaskSlotRange;       // %s: the command, %d: the mask number
extern const CpText MsgMaskLoadFailed;      // %s: the slot's file name
// Text-input boxes.
extern const CpText MsgTextBoxRange;
// Program effects.
extern const CpText MsgProgEFNotOn;         // %d: the leader
extern const CpText MsgProgEFNeedsDisp;     // %s: the command named in the reminder

// A file operand is read with room past the longest file name, so that a
// longer name is reported whole, as the script gave it; it is the longest
// text a message carries.
constexpr size_t kFileOperandSize = 2 * kNameField;
// The words of the longest message format.
constexpr size_t kMessageWordsSize = 256;
// Any message whole: its words and the longest text it carries.
constexpr size_t kMessageBufSize = kFileOperandSize + kMessageWordsSize;

// snprintf of a CpText format into buf, never cut inside a character.
void FormatMessageV(char (&buf)[kMessageBufSize], const char* formatCp932, ...);
template <class... Args> void FormatMessage(char (&buf)[kMessageBufSize], const CpText& format, Args... args)
{
    FormatMessageV(buf, format.Cp(), args...);
}
