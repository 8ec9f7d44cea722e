// The game's configuration, system.dat: three blocks read whole at start-up
// into the records below, which live for the whole run. Every engine table is
// sized from them once.
#pragma once
#include <string>
#include <vector>

#include "byte_io.h"
#include "cg_record.h"

constexpr size_t kSysConfigSize = 8596;
constexpr size_t kMsgWndRecSize = 716;
constexpr size_t kSelWndRecSize = 1364;
constexpr size_t kStyleCount = 20;
constexpr size_t kSystemDatSize = kSysConfigSize + kStyleCount * (kMsgWndRecSize + kSelWndRecSize);
constexpr size_t kFontCount = 50;
constexpr size_t kNameColorCount = 50;
constexpr size_t kNameColorNameSize = 50;

struct GameFontRec {
    i32 Height = 0; // 0: an empty slot; its low 16 bits are the size for line heights
    i32 Width = 0;
    i32 Weight = 0;
    i32 ShadowX = 0;
    i32 ShadowY = 0;
    u8 ShadowAlpha = 0;      // percent
    u8 ShadowColor[3] = {};  // B, G, R
    void* Font = nullptr;    // run-time font handle; the stored 4 bytes are ignored
};

struct GameEndHandlerRec {
    u8 GameEndAsk = 0; // 1: the close box asks the exit question first
    u16 SeenNo = 0;
    char Label[kNameField] = {};
};

struct HandlerRec {
    i32 SeenNo = 0; // -1: none; the low 16 bits are used
    char Label[kNameField] = {};
};

struct NameColorTableRec {
    char Names[kNameColorCount][kNameColorNameSize] = {}; // ends at the first empty name
    u8 Colors[kNameColorCount][3] = {};
};

struct SysConfigRec {
    u32 SaveStamp = 0;
    u32 SysModeNo = 0;
    u8 SysLanguage = 0; // 0 Japanese, any other value English
    char GameTitle[kNameField] = {};
    char GameIdText[kNameField] = {};
    u16 GameScreenW = 0;
    u16 GameScreenH = 0;
    u32 DIKazu = 0, DGKazu = 0, DTKazu = 0;
    u32 SIKazu = 0, SGKazu = 0, STKazu = 0;
    u32 ObjKazu = 0;
    u32 MskKazu = 0;
    u32 CgbKazu = 0;
    u32 ButtonKazu = 0;
    u32 TextBoxKazu = 0;
    u32 BakLogKazuMax = 0;
    u32 ObjStockB = 0;
    u32 ObjStockC = 0;
    char ScenarioFolder[kNameField] = {};
    char CgFolder[kNameField] = {};
    char MskFolder[kNameField] = {};
    char BgmFolder[kNameField] = {};
    char KoeFolder[kNameField] = {};
    char SeFolder[kNameField] = {};
    char AniFolder[kNameField] = {};
    char VideoFolder[kNameField] = {};
    char SaveFolderName[kNameField] = {};
    char GlobalDataName[kNameField] = {};
    GameEndHandlerRec GameEndHandler;
    HandlerRec FullScreenHandler;
    HandlerRec WindowModeHandler;
    char FontFace[kNameField] = {};
    GameFontRec GameFontTable[kFontCount];
    NameColorTableRec NameColorTable;
    u8 TxtDefaultColorInit[3] = {};
    u8 TxtColorLockInit = 0;
    u8 TxtColorLockColorInit[3] = {};
    u8 MsgWndBgColorInit[3] = {};
    u8 MsgWndBgAlphaInit = 0;
    u8 TxtChengeFadeInit = 0;
    u8 TxtPutFadeInit = 0;
    u16 TextSpeedInit = 0;
    u16 FontNoInit = 0;
    u16 MsgWndBgLayer = 0; // this and the next seven are relative to ObjStockB
    u16 MsgWndFrameLayer = 0;
    u16 MsgWndTextLayer = 0;
    u16 NameBgLayer = 0;
    u16 NameFrameLayer = 0;
    u16 NameTextLayer = 0;
    u16 SelLayerFirst = 0;
    u16 SelLayerEnd = 0;
    u16 SoundChannelKazu = 0;
    u16 BgmChannelNo = 0;
    u16 KoeChannelNo = 0;
    u16 KoeVolumeKazu = 0;
    char KeyCode[kNameField] = {}; // unscrambled at start-up
};

// A message-window style (block B). Positions are game-screen pixels. The
// two pictures at the end are the run-time frame pictures, loaded once; the
// file's bytes there are ignored.
constexpr size_t kCgBufferStoredSize = 72;

struct MsgWndRec {
    u8 BgOn = 0;
    i16 FrameX = 0, FrameY = 0;
    i16 TextX = 0, TextY = 0;
    u16 TextW = 0, TextH = 0;
    i16 BgX = 0, BgY = 0;
    u16 BgW = 0, BgH = 0;
    char FrameFile[kNameField] = {}; // "" = no frame picture
    u16 NameFontNo = 0;
    u8 NameBgOn = 0;
    i16 NameFrameX = 0, NameFrameY = 0;
    i16 NameTextX = 0, NameTextY = 0;
    u16 NameTextW = 0, NameTextH = 0;
    i16 NameBgX = 0, NameBgY = 0;
    u16 NameBoxW = 0, NameBoxH = 0;
    u16 NameLayerW = 0;     // the widest the name box can grow
    u16 NameStretchCol = 0; // the name frame's column repeated to widen it
    u8 NameFixedW = 0;
    char NameFrameFile[kNameField] = {}; // "" = a blank NameBoxW x NameBoxH frame
    CgBuffer FrameCg;
    CgBuffer NameFrameCg;
};

// A choice-window style (block C).
struct SelWndRec {
    u8 LayoutMode = 0; // 0..5
    u16 FontNo = 0;
    u8 TextColor[3] = {}; // B, G, R
    u8 BgOn = 0;
    i16 TextOffsetX = 0, TextOffsetY = 0;
    u16 TextW = 0, TextH = 0;
    i16 BgOffsetX = 0, BgOffsetY = 0;
    u16 RowBoxW = 0, RowBoxH = 0;
    u16 RowLayerW = 0; // the widest a row can grow
    u16 StretchCol = 0;
    i16 RowGap = 0;
    i16 AnchorX = 0, AnchorY = 0;
    char FrameFile[kNameField] = {};
    char SelFrameFile[kNameField] = {};
    char FrameFileRead[kNameField] = {};
    char SelFrameFileRead[kNameField] = {};
    CgBuffer FrameCg, SelFrameCg, FrameCgRead, SelFrameCgRead;
};

template <class S> constexpr void XferMsgWndRec(S& s, MsgWndRec& m, i32 k)
{
    auto n = [k](const char* member) { return FieldName("MsgWndTable", k, member); };
    s.Field(n("BgOn"), m.BgOn);
    s.Pad(1);
    s.Field(n("FrameX"), m.FrameX);
    s.Field(n("FrameY"), m.FrameY);
    s.Field(n("TextX"), m.TextX);
    s.Field(n("TextY"), m.TextY);
    s.Field(n("TextW"), m.TextW);
    s.Field(n("TextH"), m.TextH);
    s.Field(n("BgX"), m.BgX);
    s.Field(n("BgY"), m.BgY);
    s.Field(n("BgW"), m.BgW);
    s.Field(n("BgH"), m.BgH);
    s.Text(n("FrameFile"), m.FrameFile);
    s.Field(n("NameFontNo"), m.NameFontNo);
    s.Field(n("NameBgOn"), m.NameBgOn);
    s.Pad(1);
    s.Field(n("NameFrameX"), m.NameFrameX);
    s.Field(n("NameFrameY"), m.NameFrameY);
    s.Field(n("NameTextX"), m.NameTextX);
    s.Field(n("NameTextY"), m.NameTextY);
    s.Field(n("NameTextW"), m.NameTextW);
    s.Field(n("NameTextH"), m.NameTextH);
    s.Field(n("NameBgX"), m.NameBgX);
    s.Field(n("NameBgY"), m.NameBgY);
    s.Field(n("NameBoxW"), m.NameBoxW);
    s.Field(n("NameBoxH"), m.NameBoxH);
    s.Field(n("NameLayerW"), m.NameLayerW);
    s.Field(n("NameStretchCol"), m.NameStretchCol);
    s.Field(n("NameFixedW"), m.NameFixedW);
    s.Text(n("NameFrameFile"), m.NameFrameFile);
    s.Pad(1);
    s.Pad(2 * kCgBufferStoredSize); // FrameCg, NameFrameCg
}

template <class S> constexpr void XferSelWndRec(S& s, SelWndRec& r, i32 k)
{
    auto n = [k](const char* member) { return FieldName("SelWndTable", k, member); };
    s.Field(n("LayoutMode"), r.LayoutMode);
    s.Pad(1);
    s.Field(n("FontNo"), r.FontNo);
    s.Colour(n("TextColor"), r.TextColor);
    s.Field(n("BgOn"), r.BgOn);
    s.Field(n("TextOffsetX"), r.TextOffsetX);
    s.Field(n("TextOffsetY"), r.TextOffsetY);
    s.Field(n("TextW"), r.TextW);
    s.Field(n("TextH"), r.TextH);
    s.Field(n("BgOffsetX"), r.BgOffsetX);
    s.Field(n("BgOffsetY"), r.BgOffsetY);
    s.Field(n("RowBoxW"), r.RowBoxW);
    s.Field(n("RowBoxH"), r.RowBoxH);
    s.Field(n("RowLayerW"), r.RowLayerW);
    s.Field(n("StretchCol"), r.StretchCol);
    s.Field(n("RowGap"), r.RowGap);
    s.Field(n("AnchorX"), r.AnchorX);
    s.Field(n("AnchorY"), r.AnchorY);
    s.Text(n("FrameFile"), r.FrameFile);
    s.Text(n("SelFrameFile"), r.SelFrameFile);
    s.Text(n("FrameFileRead"), r.FrameFileRead);
    s.Text(n("SelFrameFileRead"), r.SelFrameFileRead);
    s.Pad(2);
    s.Pad(4 * kCgBufferStoredSize); // FrameCg, SelFrameCg, FrameCgRead, SelFrameCgRead
}

// Block A in stored order. Colours go through s.Colour, text through s.Text.
template <class S> constexpr void XferGameFont(S& s, GameFontRec& f, i32 i)
{
    s.Field(FieldName("GameFontTable", i, "Height"), f.Height);
    s.Field(FieldName("GameFontTable", i, "Width"), f.Width);
    s.Field(FieldName("GameFontTable", i, "Weight"), f.Weight);
    s.Field(FieldName("GameFontTable", i, "ShadowX"), f.ShadowX);
    s.Field(FieldName("GameFontTable", i, "ShadowY"), f.ShadowY);
    s.Field(FieldName("GameFontTable", i, "ShadowAlpha"), f.ShadowAlpha);
    s.Colour(FieldName("GameFontTable", i, "ShadowColor"), f.ShadowColor);
    s.Pad(4); // the run-time font handle
}

template <class S> constexpr void XferSysConfig(S& s, SysConfigRec& c)
{
    s.Field("SaveStamp", c.SaveStamp);
    s.Field("SysModeNo", c.SysModeNo);
    s.Field("SysLanguage", c.SysLanguage);
    s.Text("GameTitle", c.GameTitle);
    s.Text("GameIdText", c.GameIdText);
    s.Pad(1);
    s.Field("GameScreenW", c.GameScreenW);
    s.Field("GameScreenH", c.GameScreenH);
    s.Pad(2);
    s.Field("DIKazu", c.DIKazu);
    s.Field("DGKazu", c.DGKazu);
    s.Field("DTKazu", c.DTKazu);
    s.Field("SIKazu", c.SIKazu);
    s.Field("SGKazu", c.SGKazu);
    s.Field("STKazu", c.STKazu);
    s.Field("ObjKazu", c.ObjKazu);
    s.Field("MskKazu", c.MskKazu);
    s.Field("CgbKazu", c.CgbKazu);
    s.Field("ButtonKazu", c.ButtonKazu);
    s.Field("TextBoxKazu", c.TextBoxKazu);
    s.Field("BakLogKazuMax", c.BakLogKazuMax);
    s.Field("ObjStockB", c.ObjStockB);
    s.Field("ObjStockC", c.ObjStockC);
    s.Text("ScenarioFolder", c.ScenarioFolder);
    s.Text("CgFolder", c.CgFolder);
    s.Text("MskFolder", c.MskFolder);
    s.Text("BgmFolder", c.BgmFolder);
    s.Text("KoeFolder", c.KoeFolder);
    s.Text("SeFolder", c.SeFolder);
    s.Text("AniFolder", c.AniFolder);
    s.Text("VideoFolder", c.VideoFolder);
    s.Text("SaveFolderName", c.SaveFolderName);
    s.Text("GlobalDataName", c.GlobalDataName);
    s.Field("GameEndAsk", c.GameEndHandler.GameEndAsk);
    s.Pad(1);
    s.Field("GameEndHandler.SeenNo", c.GameEndHandler.SeenNo);
    s.Text("GameEndHandler.Label", c.GameEndHandler.Label);
    s.Field("FullScreenHandler.SeenNo", c.FullScreenHandler.SeenNo);
    s.Text("FullScreenHandler.Label", c.FullScreenHandler.Label);
    s.Field("WindowModeHandler.SeenNo", c.WindowModeHandler.SeenNo);
    s.Text("WindowModeHandler.Label", c.WindowModeHandler.Label);
    s.Text("FontFace", c.FontFace);
    for (i32 i = 0; i < static_cast<i32>(kFontCount); ++i) XferGameFont(s, c.GameFontTable[i], i);
    for (i32 i = 0; i < static_cast<i32>(kNameColorCount); ++i)
        s.Text(FieldName("NameColorTable.Names", i), c.NameColorTable.Names[i]);
    for (i32 i = 0; i < static_cast<i32>(kNameColorCount); ++i)
        s.Colour(FieldName("NameColorTable.Colors", i), c.NameColorTable.Colors[i]);
    s.Colour("TxtDefaultColorInit", c.TxtDefaultColorInit);
    s.Field("TxtColorLockInit", c.TxtColorLockInit);
    s.Colour("TxtColorLockColorInit", c.TxtColorLockColorInit);
    s.Colour("MsgWndBgColorInit", c.MsgWndBgColorInit);
    s.Field("MsgWndBgAlphaInit", c.MsgWndBgAlphaInit);
    s.Field("TxtChengeFadeInit", c.TxtChengeFadeInit);
    s.Field("TxtPutFadeInit", c.TxtPutFadeInit);
    s.Pad(1);
    s.Field("TextSpeedInit", c.TextSpeedInit);
    s.Field("FontNoInit", c.FontNoInit);
    s.Field("MsgWndBgLayer", c.MsgWndBgLayer);
    s.Field("MsgWndFrameLayer", c.MsgWndFrameLayer);
    s.Field("MsgWndTextLayer", c.MsgWndTextLayer);
    s.Field("NameBgLayer", c.NameBgLayer);
    s.Field("NameFrameLayer", c.NameFrameLayer);
    s.Field("NameTextLayer", c.NameTextLayer);
    s.Field("SelLayerFirst", c.SelLayerFirst);
    s.Field("SelLayerEnd", c.SelLayerEnd);
    s.Field("SoundChannelKazu", c.SoundChannelKazu);
    s.Field("BgmChannelNo", c.BgmChannelNo);
    s.Field("KoeChannelNo", c.KoeChannelNo);
    s.Field("KoeVolumeKazu", c.KoeVolumeKazu);
    s.Text("KeyCode", c.KeyCode);
}

extern SysConfigRec SysConfig;
extern MsgWndRec MsgWndTable[kStyleCount];
extern SelWndRec SelWndTable[kStyleCount];

// Parses a system.dat image; a short one leaves the rest zero.
void ParseSystemDat(const u8* data, size_t size, SysConfigRec& config, MsgWndRec* msgWnd, SelWndRec* selWnd);
// Builds a system.dat image from the records (the tools write with it).
void BuildSystemDat(const SysConfigRec& config, const MsgWndRec* msgWnd, const SelWndRec* selWnd,
                    std::vector<u8>& out);
// Reads the file into the globals; false when it cannot be opened.
bool ReadSystemDat(const std::string& path);
// Unscrambles KeyCode in place.
void UnscrambleKeyCode(SysConfigRec& config);
