// Save and load commands: the global data file, the temporary local save
// and its copy into a slot, loading a slot, and the header of a slot read
// or changed for the save screens. File names are relative to the save
// folder.
#include <cstring>
#include <string>

#include "../../gfx/compositor.h"
#include "../../gfx/text_font.h"
#include "../../platform/plat_file.h"
#include "../../platform/plat_path.h"
#include "../../platform/plat_text.h"
#include "../../base/start_state.h"
#include "../global_data.h"
#include "../layer_rules.h"
#include "../local_save.h"
#include "../save_layout.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../text_object.h"
#include "../variables.h"
#include "commands.h"

namespace {

// Each command reports every failure with one text, so a name that SaveFilePath refuses and a file
// step that fails look the same to the player.
const CpText MsgGlobalSaveFailed("グローバルデータのセーブに失敗しました");
const CpText MsgGlobalLoadFailed("グローバルデータのロードに失敗しました");
const CpText MsgSaveCreateFailed("ローカルデータのセーブ情報構築に失敗しました");
const CpText MsgLocalSaveFailed("ローカルデータのセーブに失敗しました");
const CpText MsgLocalLoadFailed("ローカルデータのロードに失敗しました");
const CpText MsgCommentSetFailed("ローカルセーブデータのコメント設定に失敗しました");
const CpText MsgCommentReadFailed("ローカルセーブデータのコメント読み込みに失敗しました");
const CpText MsgTimeReadFailed("ローカルセーブデータのセーブ時間読み込みに失敗しました");
const CpText MsgThumbReadFailed("ローカルセーブデータのサムネイル読み込みに失敗しました");
const CpText MsgHeadReadFailed("ローカルセーブデータのセーブ情報読み込みに失敗しました");
const CpText MsgBufferThumbFailed("ローカルセーブデータバッファのサムネイル読み込みに失敗しました");
const CpText MsgTextReadFailed("ローカルセーブデータのテキスト読み込みに失敗しました");

// Returns void so that a command can leave with "return Report(...)" in one statement.
void Report(ScriptContext& ctx, const CpText& msg) { ScriptErrorBox(&ctx, msg.Cp()); }

// CmdLocalSaveCreate writes to this path and CmdGetSaveBuffCG reads its thumbnail from it, so both
// must get it from here.
std::string TempSavePathOf() { return JoinPath(SaveFolder, kTempSaveName); }

// Pointers to the six script variables that receive a time, in the order year, month, day, hour,
// minute, second.
struct TimeVars {
    i32* V[6];
};

// Takes six operands but writes nothing. Callers store through the pointers only after ArgsBad has
// passed and the file step has succeeded, so a failure leaves the script's variables as they were.
TimeVars ReadTimeVars(ScriptContext& ctx)
{
    TimeVars t;
    for (i32*& v : t.V) v = ReadArgIntRef(ctx);
    return t;
}

// The indexes must follow the operand order in which ReadTimeVars filled V.
void StoreTime(const TimeVars& t, const PlatLocalTime& time)
{
    *t.V[0] = time.Year;
    *t.V[1] = time.Month;
    *t.V[2] = time.Day;
    *t.V[3] = time.Hour;
    *t.V[4] = time.Minute;
    *t.V[5] = time.Second;
}

// Copies a stored text without its line-break escapes.
void DropLineBreaks(const char* text, size_t size, char* out)
{
    size_t o = 0;
    // Stops at the terminator or after size bytes, whichever comes first.
    for (size_t i = 0; i < size && text[i];) {
        // Stepping by whole units keeps a double-byte character whose second byte is a backslash
        // from being taken for the start of an escape.
        size_t n = TextUnitLength(text + i);
        // The n == 2 test comes first, so text[i + 1] is looked at only when it belongs to the
        // unit. The four characters A, \, r, B come out as AB; other escapes are copied unchanged.
        bool lineBreak = n == 2 && text[i] == '\\' && (text[i + 1] == 'R' || text[i + 1] == 'r');
        if (!lineBreak)
            for (size_t k = 0; k < n && i + k < size; ++k) out[o++] = text[i + k];
        i += n;
    }
    out[o] = 0;
}

// GetSaveTextNameOBJ and GetSaveTextOBJ: the stored speaker name or
// message text drawn into a layer as the text object commands draw.
void SaveTextIntoLayer(ScriptContext& ctx, bool speakerName)
{
    // The reads down to the font face follow the script's operand order. Each one takes the next
    // operand, so none can be moved or skipped.
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u16 w = static_cast<u16>(ReadArgInt(ctx));
    u16 h = static_cast<u16>(ReadArgInt(ctx));
    u8 rules = static_cast<u8>(ReadArgInt(ctx));
    u8 colour[3];
    // Colours are stored back to front: the first of the three operands goes to index 2 and the
    // last to index 0. The shadow colour below does the same.
    colour[2] = static_cast<u8>(ReadArgInt(ctx));
    colour[1] = static_cast<u8>(ReadArgInt(ctx));
    colour[0] = static_cast<u8>(ReadArgInt(ctx));
    GameFontRec style;
    style.Height = ReadArgInt(ctx);
    style.Width = ReadArgInt(ctx);
    style.Weight = ReadArgInt(ctx);
    style.ShadowX = ReadArgInt(ctx);
    style.ShadowY = ReadArgInt(ctx);
    style.ShadowAlpha = static_cast<u8>(ReadArgInt(ctx));
    style.ShadowColor[2] = static_cast<u8>(ReadArgInt(ctx));
    style.ShadowColor[1] = static_cast<u8>(ReadArgInt(ctx));
    style.ShadowColor[0] = static_cast<u8>(ReadArgInt(ctx));
    char face[kNameField];
    ReadArgStr(ctx, face, sizeof face);
    // Checked once, after the whole list has been read and before any file or layer is touched.
    if (ArgsBad(ctx)) return;
    // Zero-filled because the name branch overwrites only the first kSaveMsgNameSize bytes.
    char stored[kSaveMsgTextSize] = {};
    std::string path;
    bool read = SaveFilePath(name, path);
    if (read && speakerName) {
        char nameText[kSaveMsgNameSize];
        read = ReadSaveTextName(path, nameText) != 0;
        // Copies the whole name field, so kSaveMsgNameSize must not be larger than
        // kSaveMsgTextSize.
        if (read) std::memcpy(stored, nameText, sizeof nameText);
    } else if (read) {
        read = ReadSaveText(path, stored) != 0;
    }
    if (!read) return Report(ctx, MsgTextReadFailed);
    char text[kSaveMsgTextSize];
    DropLineBreaks(stored, sizeof stored, text);
    // Created only once the text has been read, so the early returns above have no font to free.
    GameFont* font = CreateGameFont(style.Height, style.Width, style.Weight, face);
    style.Font = font;
    // A layer that fails the check skips only the drawing; control still reaches DeleteGameFont.
    if (CheckLayer(ctx, layer)) DrawTextObject(layer, w, h, rules, colour, style, text);
    DeleteGameFont(font);
}

} // namespace

void CmdGlobalSave(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    if (ArgsBad(ctx)) return;
    std::string path;
    // The || order matters: WriteGlobalData runs only when SaveFilePath has filled path. The other
    // commands chain their steps the same way.
    if (!SaveFilePath(name, path) || !WriteGlobalData(ctx, path)) Report(ctx, MsgGlobalSaveFailed);
}

void CmdGlobalLoad(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !ReadGlobalData(ctx, path, var)) Report(ctx, MsgGlobalLoadFailed);
}

void CmdLocalSaveCreate(ScriptContext& ctx)
{
    // Width and height keep their low 16 bits, so 65536 becomes 0.
    u16 w = static_cast<u16>(ReadArgInt(ctx));
    u16 h = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    // There is no name operand, as the target is the fixed temporary save. CmdLocalSave puts it
    // into a named slot later.
    if (!CreateLocalSave(ctx, TempSavePathOf(), w, h)) Report(ctx, MsgSaveCreateFailed);
}

void CmdLocalSave(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    if (ArgsBad(ctx)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !CopySaveSnapshot(ctx, path)) Report(ctx, MsgLocalSaveFailed);
}

void CmdLocalSaveEx(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    TimeVars t = ReadTimeVars(ctx);
    if (ArgsBad(ctx)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !CopySaveSnapshot(ctx, path)) return Report(ctx, MsgLocalSaveFailed);
    // The time comes from ctx.SaveTime, not from reading the new slot back, and is stored only
    // after the copy has succeeded.
    StoreTime(t, ctx.SaveTime);
}

void CmdLocalLoad(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    if (ArgsBad(ctx)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !LoadLocalData(ctx, path)) Report(ctx, MsgLocalLoadFailed);
}

void CmdSetSaveComment(ScriptContext& ctx)
{
    char name[kNameField], comment[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    ReadArgStr(ctx, comment, sizeof comment);
    if (ArgsBad(ctx)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !WriteSaveComment(path, comment)) Report(ctx, MsgCommentSetFailed);
}

void CmdGetSaveComment(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    char* var = ReadArgStrRef(ctx);
    if (ArgsBad(ctx)) return;
    std::string path;
    // Read into a local buffer first, so a failed read leaves the script's variable unchanged.
    char comment[kNameField];
    if (!SaveFilePath(name, path) || !ReadSaveComment(path, comment)) return Report(ctx, MsgCommentReadFailed);
    SetStrVar(var, comment);
}

void CmdGetSaveTime(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    TimeVars t = ReadTimeVars(ctx);
    if (ArgsBad(ctx)) return;
    std::string path;
    PlatLocalTime time;
    if (!SaveFilePath(name, path) || !ReadSaveTime(path, time)) return Report(ctx, MsgTimeReadFailed);
    StoreTime(t, time);
}

void CmdGetSaveCG(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    u16 layer = LayerOperand(ReadArgInt(ctx));
    // CheckLayer is reached only with good operands. If it refuses the layer, the command ends
    // without the thumbnail message.
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    std::string path;
    if (!SaveFilePath(name, path) || !LoadSaveThumb(path, layer)) Report(ctx, MsgThumbReadFailed);
}

void CmdGetSaveHeadAll(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    char* var = ReadArgStrRef(ctx);
    TimeVars t = ReadTimeVars(ctx);
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    std::string path;
    char comment[kNameField];
    PlatLocalTime time;
    // One call fetches comment, time and thumbnail. Comment and time wait in locals until it
    // succeeds, while the layer is passed straight in.
    if (!SaveFilePath(name, path) || !ReadSaveHeadAll(path, comment, time, layer)) return Report(ctx, MsgHeadReadFailed);
    SetStrVar(var, comment);
    StoreTime(t, time);
}

void CmdSaveFileChk(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    // A folder of that name counts as well as a file. A name that SaveFilePath refuses gives 0
    // without an error box, so scripts can probe freely.
    std::string path;
    *var = SaveFilePath(name, path) && (PlatFileExists(path) || PlatFolderExists(path)) ? 1 : 0;
}

void CmdGetSaveBuffCG(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    // Shows the thumbnail of the temporary save, before or without any copy into a slot.
    if (!LoadSaveThumb(TempSavePathOf(), layer)) Report(ctx, MsgBufferThumbFailed);
}

void CmdGetSaveTextNameOBJ(ScriptContext& ctx) { SaveTextIntoLayer(ctx, true); }

void CmdGetSaveTextOBJ(ScriptContext& ctx) { SaveTextIntoLayer(ctx, false); }
