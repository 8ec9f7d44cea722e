// The stored records of local saves: the header the save screens read, the
// layer, sound-channel, process and call-stack records, the button records
// and sets, the backlog record, the key-assignment table and the entries of
// the insertion table. Each is described once by its transfer function over
// its fields in stored order (base/byte_io.h); its stored size is checked
// below. Fields the engine does not keep are reserved bytes: written as 0,
// skipped when read. Offsets follow the 32-bit layout the files were first
// written with: each field at a multiple of its own size, at most 4.
#pragma once
#include <algorithm>
#include <cstring>
#include <iterator>

#include "../gfx/layer.h"
#include "../platform/plat_clock.h"
#include "../base/byte_io.h"
#include "script_context.h"
#include "script_state.h"

// Header.
constexpr size_t kSaveHeaderSize = 1308;
constexpr size_t kSaveMsgNameSize = 256;
constexpr size_t kSaveMsgTextSize = 512;
constexpr size_t kSaveOffIdentity = 4, kSaveOffComment = 264, kSaveOffTime = 524, kSaveOffMsgName = 540,
                 kSaveOffMsgText = 796, kSaveOffThumbSize = 1308, kSaveOffThumb = 1312;
constexpr size_t kSaveTimeSize = 16;
constexpr char kLocalIdPrefix = 'l';
constexpr char kGlobalIdPrefix = 'g';

// The SYSTEMTIME of the save, in its stored order.
template <class S, class T> constexpr void XferSaveTime(S& s, T& t)
{
    s.Field("Year", t.Year);
    s.Field("Month", t.Month);
    s.Field("DayOfWeek", t.DayOfWeek);
    s.Field("Day", t.Day);
    s.Field("Hour", t.Hour);
    s.Field("Minute", t.Minute);
    s.Field("Second", t.Second);
    s.Field("Milliseconds", t.Milliseconds);
}

struct LocalDataHeader {
    u32 SaveStamp = 0;
    char Identity[kNameField] = {};
    char Comment[kNameField] = {};
    PlatLocalTime Time = {};
    char MsgName[kSaveMsgNameSize] = {};
    char MsgText[kSaveMsgTextSize] = {};
};

template <class S, class H> constexpr void XferLocalDataHeader(S& s, H& h)
{
    s.Field("SaveStamp", h.SaveStamp);
    s.Text("Identity", h.Identity);
    s.Text("Comment", h.Comment);
    XferSaveTime(s, h.Time);
    s.Text("MsgName", h.MsgName);
    s.Text("MsgText", h.MsgText);
}

// Picture forms in the body: 0 a VANUCG00 block, 1 a picture held by the
// image library (its 84 bytes of header, bitmap info and spare bytes, rows,
// then its 24-bit mask rows).
constexpr u8 kSavePicBlock = 0, kSavePicImage = 1;
constexpr size_t kSavePicImageHead = 84;

// The layer record: the state a layer shows next, with its effect targets
// where effects still run.
constexpr size_t kSaveLayerRecSize = 9456;
constexpr size_t kSaveFrameEntries = 125;      // the entries the record was made for
constexpr size_t kSaveFrameEntrySize = 8;
constexpr size_t kSaveFrameReserved = 7000;    // entries 125..999 in our saves
static_assert((kFrameTableSize - kSaveFrameEntries) * kSaveFrameEntrySize == kSaveFrameReserved);

struct SavedLayerRec {
    u8 Shown = 0, Joined = 0, AniSkip = 0, AniPlayMode = 0;
    u16 AniFrame = 0;
    AniFrameEntry FrameTable[kFrameTableSize];
    u16 FrameCount = 0;
    u8 AniWrapped = 0;
    char FileName[kNameField] = {};
    u8 SourceIsAnim = 0;
    i16 CgSlotNo = kSlotOwned, UnrotatedSlotNo = kSlotOwned;
    Rect DestRect, SrcRect;
    u8 Smooth = 0;
    f64 SpinAngle = 0.0;
    u8 Opacity = 255;
    i16 Colour[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
    u8 AniMoveMode = 0;
    u32 AniMoveFrame = 0;
    u8 AniMoveLooped = 0;
    u32 PlayRepeats[kPlaylistSize] = {};
    char Playlist[kPlaylistSize][kPlaylistNameSize] = {};
    u8 PlayIndex = 0, PlayOrder = 0;
    u32 PlayCount = 0;
    i32 AniMoveSpeedAdd = 0;
    f64 AniMoveSpeed = 1.0;
    f64 Xspeed = 1.0;
    u8 Pouse = 0;
    TransWindow Trans;
    u8 TransSmooth = kDefaultTransSmooth;
};

template <class S, class R> constexpr void XferRect(S& s, const char* name, R& r)
{
    s.Field(FieldName(name, -1, "left"), r.left);
    s.Field(FieldName(name, -1, "top"), r.top);
    s.Field(FieldName(name, -1, "right"), r.right);
    s.Field(FieldName(name, -1, "bottom"), r.bottom);
}

template <class S, class L> constexpr void XferSavedLayer(S& s, L& l)
{
    s.Field("Shown", l.Shown);
    s.Field("Joined", l.Joined);
    s.Field("AniSkip", l.AniSkip);
    s.Field("AniPlayMode", l.AniPlayMode);
    s.Field("AniFrame", l.AniFrame);
    s.Pad(2);
    // Entries past the first 125 lie in what was reserved space.
    for (size_t i = 0; i < kFrameTableSize; ++i) {
        s.Field(FieldName("FrameTable", i32(i), "Duration"), l.FrameTable[i].Duration);
        s.Field(FieldName("FrameTable", i32(i), "CgSlotNo"), l.FrameTable[i].CgSlotNo);
        s.Field(FieldName("FrameTable", i32(i), "SkipAfterWrap"), l.FrameTable[i].SkipAfterWrap);
        s.Field(FieldName("FrameTable", i32(i), "Spare"), l.FrameTable[i].Spare);
    }
    s.Field("FrameCount", l.FrameCount);
    s.Field("AniWrapped", l.AniWrapped);
    s.Text("FileName", l.FileName);
    s.Field("SourceIsAnim", l.SourceIsAnim);
    s.Field("CgSlotNo", l.CgSlotNo);
    s.Field("UnrotatedSlotNo", l.UnrotatedSlotNo);
    XferRect(s, "DestRect", l.DestRect);
    XferRect(s, "SrcRect", l.SrcRect);
    s.Field("Smooth", l.Smooth);
    s.Pad(3);
    s.Field("SpinAngle", l.SpinAngle);
    s.Field("Opacity", l.Opacity);
    s.Pad(1);
    for (size_t i = 0; i < kColourParams; ++i) s.Field(FieldName("Colour", i32(i)), l.Colour[i]);
    s.Field("AniMoveMode", l.AniMoveMode);
    s.Pad(3);
    s.Field("AniMoveFrame", l.AniMoveFrame);
    s.Field("AniMoveLooped", l.AniMoveLooped);
    s.Pad(3);
    for (size_t i = 0; i < kPlaylistSize; ++i) s.Field(FieldName("PlayRepeats", i32(i)), l.PlayRepeats[i]);
    for (size_t i = 0; i < kPlaylistSize; ++i) s.Text(FieldName("Playlist", i32(i)), l.Playlist[i]);
    s.Field("PlayIndex", l.PlayIndex);
    s.Field("PlayOrder", l.PlayOrder);
    s.Pad(2);
    s.Field("AniMoveSpeedAdd", l.AniMoveSpeedAdd);
    s.Field("AniMoveSpeed", l.AniMoveSpeed);
    s.Field("Xspeed", l.Xspeed);
    s.Field("Pouse", l.Pouse);
    s.Pad(3);
    s.Field("TransX", l.Trans.X);
    s.Field("TransY", l.Trans.Y);
    s.Field("TransW", l.Trans.W);
    s.Field("TransH", l.Trans.H);
    // The playing entry's finished plays lie in what was reserved space; a
    // save that holds any count there finishes the entry no later than its
    // repeats say.
    s.Field("PlayCount", l.PlayCount);
    s.Field("TransAngle", l.Trans.Angle);
    s.Field("TransSmooth", l.TransSmooth);
    s.Pad(7);
}

// A sound channel as the save keeps it.
constexpr size_t kSaveChannelRecSize = 552;
constexpr u32 kRepeatEndless = 0xFFFFFFFFu;

struct SavedChannelRec {
    u8 Playing = 0;
    char File[kNameField] = {};
    char DisplayName[kNameField] = {};
    u32 PackOffset = 0, Size = 0;
    u32 Repeat = 0;
    i32 FadeInTicks = 0, FadeOutTicks = 0;
    u8 FadeMode = 0;
    i32 CrossFadeStartVolume = 0;
};

template <class S, class C> constexpr void XferSavedChannel(S& s, C& c)
{
    s.Field("Playing", c.Playing);
    s.Text("File", c.File);
    s.Text("DisplayName", c.DisplayName);
    s.Pad(3);
    s.Field("PackOffset", c.PackOffset);
    s.Field("Size", c.Size);
    s.Field("Repeat", c.Repeat);
    s.Field("FadeInTicks", c.FadeInTicks);
    s.Field("FadeOutTicks", c.FadeOutTicks);
    s.Field("FadeMode", c.FadeMode);
    s.Pad(3);
    s.Field("CrossFadeStartVolume", c.CrossFadeStartVolume);
}

// A process record as stored; the timers are kept as values.
constexpr size_t kSaveProcRecSize = 280;
constexpr size_t kSaveTimerImageSize = 104;

struct SavedProcRec {
    u16 Seen = 0;
    u32 Pc = 0;
    i32 DebugMarker = 0;
    u8 IfState = 0, Waiting = 0;
    u8 CountState = 0;
    u8 DispWaitFlag = 0;
    u32 WaitMs = 0;
    f64 CountValue = 0.0, CountRate = 1.0;
    u32 ButtonValue = 0;
};

template <class S, class P> constexpr void XferSavedProc(S& s, P& p)
{
    s.Field("Seen", p.Seen);
    s.Pad(2);
    s.Pad(4); // the script pointer; the reader finds the script by number
    s.Field("Pc", p.Pc);
    s.Field("DebugMarker", p.DebugMarker);
    s.Field("IfState", p.IfState);
    s.Field("Waiting", p.Waiting);
    s.Pad(6);
    s.Pad(kSaveTimerImageSize);
    s.Field("CountState", p.CountState);
    s.Pad(7);
    s.Pad(kSaveTimerImageSize);
    s.Field("DispWaitFlag", p.DispWaitFlag);
    s.Pad(3);
    s.Field("WaitMs", p.WaitMs);
    s.Pad(8);
    s.Field("CountValue", p.CountValue);
    s.Field("CountRate", p.CountRate);
    s.Field("ButtonValue", p.ButtonValue);
    s.Pad(4);
}

// A call-stack node: its link says whether an older node follows.
constexpr size_t kSaveCallNodeSize = 12;

struct SavedCallNode {
    u32 Link = 0;
    u8 Kind = 0;
};

template <class S, class N> constexpr void XferSavedCallNode(S& s, N& n)
{
    s.Pad(4);
    s.Field("Link", n.Link);
    s.Field("Kind", n.Kind);
    s.Pad(3);
}

// A button record.
constexpr size_t kSaveButtonRecSize = 824;

struct ButtonRecStored {
    u16 OwnerProc = 0;
    u8 Kind = 0; // 0 inactive, 1 shaped by a layer, 2 rectangle
    u16 HoverProc = 0;
    u16 Layer = 0;
    Rect Area;
    u8 ClickMode = 0; // 0 jump, 1 call
    i32 ClickSeen = -1;
    char ClickLabel[kNameField] = {};
    i32 HoverSeen = -1;
    char HoverLabel[kNameField] = {};
    i32 LeaveSeen = -1;
    char LeaveLabel[kNameField] = {};
    u32 Value = 0;
};

template <class S, class B> constexpr void XferButtonRec(S& s, B& b)
{
    s.Field("OwnerProc", b.OwnerProc);
    s.Field("Kind", b.Kind);
    s.Pad(1);
    s.Field("HoverProc", b.HoverProc);
    s.Field("Layer", b.Layer);
    XferRect(s, "Area", b.Area);
    s.Field("ClickMode", b.ClickMode);
    s.Pad(3);
    s.Field("ClickSeen", b.ClickSeen);
    s.Text("ClickLabel", b.ClickLabel);
    s.Field("HoverSeen", b.HoverSeen);
    s.Text("HoverLabel", b.HoverLabel);
    s.Field("LeaveSeen", b.LeaveSeen);
    s.Text("LeaveLabel", b.LeaveLabel);
    s.Field("Value", b.Value);
}

// The head of a button set (its two table pointers are not significant).
constexpr size_t kSaveButtonSetHeadSize = 32;

struct ButtonSetHeadStored {
    u8 Stopped = 0;
    u32 ButtonCount = 0, ChainCount = 0;
    i32 HoverNo = -1, ShownHoverNo = -1;
    u32 SelDepth = 0;
};

template <class S, class B> constexpr void XferButtonSetHead(S& s, B& b)
{
    s.Field("Stopped", b.Stopped);
    s.Pad(3);
    s.Field("ButtonCount", b.ButtonCount);
    s.Field("ChainCount", b.ChainCount);
    s.Pad(8);
    s.Field("HoverNo", b.HoverNo);
    s.Field("ShownHoverNo", b.ShownHoverNo);
    s.Field("SelDepth", b.SelDepth);
}

// A backlog record; a name of at most 29 bytes and its terminator follows
// when the voice-file mark is not 0.
constexpr size_t kSaveBakLogRecSize = 20;
constexpr size_t kBakLogVoiceNameSize = 30;
constexpr u16 kNoVoiceChara = 0xFFFF;

struct BakLogRecStored {
    u16 Seen = 0;
    i32 NamePos = -1, TextPos = -1;
    u16 VoiceChara = kNoVoiceChara;
    u32 VoiceFileMark = 0;
};

template <class S, class B> constexpr void XferBakLogRec(S& s, B& b)
{
    s.Field("Seen", b.Seen);
    s.Pad(2);
    s.Field("NamePos", b.NamePos);
    s.Field("TextPos", b.TextPos);
    s.Field("VoiceChara", b.VoiceChara);
    s.Pad(2);
    s.Field("VoiceFileMark", b.VoiceFileMark);
}

// The key assignments: the four columns back to back. A node of the
// key-input stack adds 2 reserved bytes and a link that is not significant.
constexpr size_t kSaveKeyTableSize = 38690;
constexpr size_t kSaveKeyStackNodeSize = 38696;

struct KeyTableStored {
    u8 Roles[kKeyCount] = {};
    u16 Proc[kKeyCount] = {};
    u16 Seen[kKeyCount] = {};
    char Label[kKeyCount][kNameField] = {};
};

template <class S, class K> constexpr void XferKeyTable(S& s, K& k)
{
    for (size_t i = 0; i < kKeyCount; ++i) s.Field(FieldName("Roles", i32(i)), k.Roles[i]);
    for (size_t i = 0; i < kKeyCount; ++i) s.Field(FieldName("Proc", i32(i)), k.Proc[i]);
    for (size_t i = 0; i < kKeyCount; ++i) s.Field(FieldName("Seen", i32(i)), k.Seen[i]);
    for (size_t i = 0; i < kKeyCount; ++i) s.Text(FieldName("Label", i32(i)), k.Label[i]);
}

// An entry of the insertion table.
constexpr size_t kSaveInsStrEntrySize = 8;

template <class S, class E> constexpr void XferInsStrEntry(S& s, E& e)
{
    s.Field("Kind", e.Kind);
    s.Pad(3);
    s.Field("Index", e.Index);
}

// Stored sizes, counted over the transfer functions.
template <class R> constexpr size_t StoredSize(void (*xfer)(LeSizer&, R&))
{
    LeSizer s;
    R r{};
    xfer(s, r);
    return s.Size;
}

static_assert(StoredSize<LocalDataHeader>(XferLocalDataHeader) == kSaveHeaderSize);
static_assert(StoredSize<PlatLocalTime>(XferSaveTime) == kSaveTimeSize);
static_assert(StoredSize<SavedLayerRec>(XferSavedLayer) == kSaveLayerRecSize);
static_assert(StoredSize<SavedChannelRec>(XferSavedChannel) == kSaveChannelRecSize);
static_assert(StoredSize<SavedProcRec>(XferSavedProc) == kSaveProcRecSize);
static_assert(StoredSize<SavedCallNode>(XferSavedCallNode) == kSaveCallNodeSize);
static_assert(StoredSize<ButtonRecStored>(XferButtonRec) == kSaveButtonRecSize);
static_assert(StoredSize<ButtonSetHeadStored>(XferButtonSetHead) == kSaveButtonSetHeadSize);
static_assert(StoredSize<BakLogRecStored>(XferBakLogRec) == kSaveBakLogRecSize);
static_assert(StoredSize<InsStrSlot>(XferInsStrEntry) == kSaveInsStrEntrySize);
static_assert(StoredSize<KeyTableStored>(XferKeyTable) == kSaveKeyTableSize);
static_assert(kSaveKeyStackNodeSize == kSaveKeyTableSize + 2 + 4);

// The fields a layer state and its stored record share, copied either way.
template <class D, class S> void CopyLayerStateFields(D& d, const S& s)
{
    d.AniPlayMode = s.AniPlayMode;
    d.AniFrame = s.AniFrame;
    std::copy(std::begin(s.FrameTable), std::end(s.FrameTable), std::begin(d.FrameTable));
    d.FrameCount = s.FrameCount;
    d.AniWrapped = s.AniWrapped;
    std::memcpy(d.FileName, s.FileName, kNameField);
    d.SourceIsAnim = s.SourceIsAnim;
    d.CgSlotNo = s.CgSlotNo;
    d.UnrotatedSlotNo = s.UnrotatedSlotNo;
    d.DestRect = s.DestRect;
    d.SrcRect = s.SrcRect;
    d.Smooth = s.Smooth;
    d.SpinAngle = s.SpinAngle;
    d.Opacity = s.Opacity;
    std::copy(std::begin(s.Colour), std::end(s.Colour), std::begin(d.Colour));
    d.AniMoveMode = s.AniMoveMode;
    d.AniMoveFrame = s.AniMoveFrame;
    d.AniMoveLooped = s.AniMoveLooped;
    std::copy(std::begin(s.PlayRepeats), std::end(s.PlayRepeats), std::begin(d.PlayRepeats));
    std::memcpy(d.Playlist, s.Playlist, sizeof d.Playlist);
    d.PlayIndex = s.PlayIndex;
    d.PlayOrder = s.PlayOrder;
    d.PlayCount = s.PlayCount;
    d.AniMoveSpeedAdd = s.AniMoveSpeedAdd;
    d.AniMoveSpeed = s.AniMoveSpeed;
    d.Xspeed = s.Xspeed;
    d.Pouse = s.Pouse;
    d.Trans = s.Trans;
    d.TransSmooth = s.TransSmooth;
}
