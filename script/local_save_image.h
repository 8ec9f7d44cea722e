// A local save as the engine holds it between the file and its records: the
// header, the thumbnail and every body row, parsed and checked as a whole
// before anything of the running game changes, or gathered from the running
// game before anything is written. One transfer function describes the body
// for both directions.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "../gfx/cg_buffer.h"
#include "save_layout.h"
#include "variables.h"

// A picture of the save: owned (read from a file, or made for the save),
// or the engine's own picture that a save writes from.
struct SavedCg {
    CgBuffer Owned;
    const CgBuffer* Ref = nullptr;

    SavedCg() = default;
    ~SavedCg() { ReleaseCgBuffer(&Owned); }
    SavedCg(SavedCg&& o) noexcept : Owned(o.Owned), Ref(o.Ref) { o.Owned = CgBuffer{}; }
    SavedCg& operator=(SavedCg&& o) noexcept
    {
        if (this != &o) {
            ReleaseCgBuffer(&Owned);
            Owned = o.Owned;
            Ref = o.Ref;
            o.Owned = CgBuffer{};
        }
        return *this;
    }
    SavedCg(const SavedCg&) = delete;
    SavedCg& operator=(const SavedCg&) = delete;

    const CgBuffer& Pic() const { return Ref ? *Ref : Owned; }
    bool Has() const { return Pic().Block != nullptr; }
    // Hands the owned picture over; the record is left empty.
    CgBuffer Take()
    {
        CgBuffer c = Owned;
        Owned = CgBuffer{};
        return c;
    }
};

struct SavedName {
    char Text[kNameField] = {};
};

// Body row 4.
struct SavedInputFlags {
    u8 ClickOnRelease = 0, MouseCaptured = 0, MouseOn = 1, SkipOff = 0, MsgWndHideState = 0, MsgWndObjShown = 1,
       NameFrameShown = 0;
};

// Body rows 9 to 12 and 15: the message window, the choice rows, colours,
// the cursor file, the insertion table, the wait icon and the voice repeat.
struct SavedMsgState {
    u16 MsgWndNo = 0, SelWndNo = 0;
    u8 SelShown = 0;
    u32 SelNo = 0;
    u8 SelEXflg = 0;
    std::vector<f32> SelRowX, SelRowY;
    std::vector<i32> SelRowWiden;
    i32 SelWidenMax = 0;
    u16 SelEXSeen = 0xFFFF;
    u16 MsgFontNo = 0, MsgLineAdvance = 0;
    char FontFaceName[kNameField] = {};
    u8 NameState = 0;
    u8 WndBgColor[3] = {};
    u8 WndBgAlpha = 0;
    u8 ColorOnSet = 0;
    u8 DefaultTextColor[3] = {}, SpeakerColor[3] = {}, CurTextColor[3] = {};
    u8 ColorLockOn = 0;
    u8 ColorLockColor[3] = {};
    u8 InsKeyOn = 1;
    Rect GlyphEndRect;
    char MsgName[kSaveMsgNameSize] = {};
    char MsgText[kSaveMsgTextSize] = {};
    char CursorFile[kNameField] = {};
    InsStrSlot InsStrTable[kInsStrSlots];
    u8 MsgWaitState = 0;
    u16 ClickObjLayer = 0;
    u8 ClickObjMode = 0;
    i32 ClickObjX = 0, ClickObjY = 0;
    u8 ClickObjShown = 0;
    i32 KoeRepeatObj = -1, KoeRepeatBtn = -1;
    u16 KoeRepeatChara = 0;
    char KoeRepeatFile[kNameField] = {};
    u8 KoeRepeatShown = 0;
};

struct SavedBakLog {
    BakLogRecStored Rec;
    char VoiceFile[kBakLogVoiceNameSize] = {};
};

struct SavedButtonSet {
    ButtonSetHeadStored Head;
    std::vector<ButtonRecStored> Buttons; // ButtonKazu
    std::vector<u32> Chain;               // ButtonKazu
};

constexpr u8 kCgSlotSavedEmpty = 0, kCgSlotSavedFile = 1, kCgSlotSavedPicture = 2;

struct SavedCgSlot {
    u8 Kind = kCgSlotSavedEmpty;
    char FileName[kNameField] = {};
    SavedCg Pic;
};

struct SavedLayer {
    SavedLayerRec Rec;
    SavedCg Pic;       // when Rec.CgSlotNo is -2
    SavedCg Unrotated; // when Rec.SpinAngle is not 0 and Rec.UnrotatedSlotNo is -2
};

struct SavedCall {
    SavedCallNode Node;
    SavedProcRec Rec;
};

struct SavedProcSlot {
    i32 LockedBy = -1;
    u8 HasRec = 0;          // slots 1..255
    SavedProcRec Rec;
    std::vector<SavedCall> Stack; // newest first
};

struct LocalSaveImage {
    LocalDataHeader Header;
    SavedCg Thumb;
    std::vector<i32> DI;
    std::vector<StrVarRec> SI;
    u32 ObjStockRanges[6] = {};
    SavedInputFlags Input;
    u32 SkipReleaseLockDepth = 0;
    KeyTableStored KeyTable;
    std::vector<KeyTableStored> KeyInputStack; // newest first
    u32 SelLayerCount = 0;
    SavedMsgState Msg;
    u8 BgColor[3] = {};
    u32 BakLogHead = 0, BakLogCount = 0;
    u8 BakLogOn = 1;
    std::vector<SavedBakLog> BakLog; // the complete records, oldest first
    u8 AllCountState = 0;
    f64 AllCountValue = 0.0, AllCountRate = 1.0;
    std::vector<SavedButtonSet> PushedButtonSets; // newest first
    SavedButtonSet CurButtons;
    std::vector<SavedCgSlot> Cg;
    std::vector<SavedName> Msk;
    std::vector<SavedLayer> Layers;
    u8 MsgShadow = 1;
    SavedCg MsgWndCg[2]; // [0] message, [1] name, as the compositor numbers them
    std::vector<SavedChannelRec> Channels;
    SavedProcSlot Procs[kProcCount];
};

// The table sizes of the running game that every count, index and name of
// a save is checked against.
struct LocalSaveLimits {
    u32 DIKazu = 0, SIKazu = 0;
    u32 CgCount = 0, MskCount = 0, LayerCount = 0;
    u32 ButtonKazu = 0, BakLogKazuMax = 0, ChannelCount = 0;
    u32 SelRows = 0; // the choice rows the game built
    std::string Identity; // "l" and GameIdText
    // The size of the first loaded script of that number; 0 when none is.
    std::function<u32(u16)> ScriptSize;
};

enum class SaveParse : u8 { Ok, Identity, Bad };

// Parses a whole save. Identity: the file belongs to another game (nothing
// else is looked at); Bad: anything else wrong (a short file, a count, an
// index or a size outside its table, a text without its terminator, a
// script that is not loaded or a position past its end, a broken picture).
SaveParse ParseLocalSave(const u8* data, size_t size, const LocalSaveLimits& limits, LocalSaveImage& out);
// The file's bytes; the thumbnail and every picture in form 0.
void SerializeLocalSave(const LocalSaveImage& image, const LocalSaveLimits& limits, std::vector<u8>& out);

// The identity a save of this game carries: the prefix and GameIdText.
std::string SaveIdentity(char prefix);
// The limits of the running game.
LocalSaveLimits CurrentSaveLimits(const ScriptContext& context);

// A picture as a VANUCG00 block (header, bitmap info, rows, the spare bytes,
// an 8-bit mask), whatever its backing; nothing for an empty picture.
void AppendCgBlock(LeWriter& w, const CgBuffer& cg);
size_t CgBlockSize(const CgBuffer& cg);
// A picture in either form of the body: form 0 a VANUCG00 block, form 1 a
// picture held by the image library (made block-backed here).
bool ReadSavedPicture(LeReader& r, CgBuffer* out);
// u32 N and a VANUCG00 block of N bytes (N 0: no picture).
bool ReadSavedBlock(LeReader& r, CgBuffer* out);
void WriteSavedBlock(LeWriter& w, const CgBuffer& cg);
