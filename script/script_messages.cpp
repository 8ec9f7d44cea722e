// Texts of the script engine.
#include "script_messages.h"

#include <cstdarg>
#include <cstdio>

// Fixed CP932 texts of the script engine, most of them printf formats. A caller passes one with
// its values to FormatMessage, which unwraps the CpText and hands it to FormatMessageV to fill a
// buffer. The values travel as C varargs, so their number, order and types must match the
// conversions in the text; changing a conversion means changing its callers too.
const CpText MsgScenarioReadFailed{"テキストデータの読み込みに失敗しました"};
const CpText MsgScriptKeyMismatch{"[%s] キーコード不一致のため読み込みに失敗しました"};
const CpText MsgJumpSeenMissing{"ジャンプ先テキストデータが見つかりません　『seen%04d』"};
// The number comes before the label: 12 and "A" give seen0012 "A".
const CpText MsgJumpLabelMissing{"ジャンプ先ラベルが見つかりません　『seen%04d \"%s\"』"};
const CpText MsgScriptEnd{"テキストデータの終端をポイントしました　『seen%04d』"};
const CpText MsgReturnUnknown{"『return』命令の帰り先が不明です"};
const CpText MsgUnwrittenCommand{"未実装の命令です　0x%04X"};
const CpText MsgVarIndexRange{"変数番号「%d」が範囲外です"};
const CpText MsgOperandKind{"引数の種類が違います　タグ「%d」"};
const CpText MsgModuloByZero{"剰余演算の除数が０です"};
const CpText MsgDivideByZero{"除算の除数が０です"};
const CpText MsgRangeAcrossStores{"「HenSetRange」の始点と終点が違う種類の変数です"};
const CpText MsgFormatMismatch{"「%s」の書式と引数が合いません"};
const CpText MsgLayerRange{"指定レイヤー番号「%d」が範囲外です"};
const CpText MsgPictureLoadFailed{"画像ファイルが読み込めません　『%s』"};
const CpText MsgResetInSubProcess{"システムリセットをサブプロセスから実行することはできません"};
const CpText MsgObjStockRanges{"「MenuObjStock()」でエラー"};
const CpText MsgCgbRange{"指定ＣＧバッファ番号「%d」が範囲外です"};
const CpText MsgCgbEmpty{"ＣＧバッファ「No.%d」空のバッファを参照しました"};
const CpText MsgCgbEmptyOrFormat{"ＣＧバッファ「No.%d」空のバッファ又は対応していない形式データを参照しました"};
const CpText MsgObjEmptyOrFormat{"空のオブジェクト又は対応していない形式データを参照しました　『No:%d』"};
const CpText MsgSpinNoPicture{"画像の設定されていないレイヤー「%d」に対して回転処理を実行しました"};
const CpText MsgEffectMaskRange{"指定エフェクトマスク番号『%d』が範囲外です"};
const CpText MsgMaskSlotRange{"%s：　指定エフェクトマスク番号『%d』が範囲外です"};
const CpText MsgMaskLoadFailed{"マスクファイルが読み込めません　『%s』"};
const CpText MsgTextBoxRange{"テキストボックス番号が範囲外です"};
// Program effects. The words name one command in every leader check and in
// ProgEFWait's reminder, as the game scripts' authors know them.
const CpText MsgProgEFNotOn{"「ProgSetMsk」 オブジェクト番号「%d」はプログラムエフェクトに設定されていません "};
const CpText MsgProgEFNeedsDisp{"「%s」の前に「Disp」が必要です"};

// The array reference keeps the buffer's size in its type, so sizeof buf is the full
// kMessageBufSize and not a pointer's size.
void FormatMessageV(char (&buf)[kMessageBufSize], const char* formatCp932, ...)
{
    va_list args;
    va_start(args, formatCp932);
    // The formatter appends to what buf already holds, so an uninitialised buffer must first
    // become an empty string.
    buf[0] = 0;
    AppendFormatCp932V(buf, sizeof buf, formatCp932, args);
    va_end(args);
}
