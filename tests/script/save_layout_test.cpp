// The stored records of local saves: fields land at the offsets of the
// 32-bit layout the files were first written with.
#include <gtest/gtest.h>

#include <cstring>

#include "script/save_layout.h"

namespace {

// Fills each record of a local save with known values, passes it through its Xfer function into a
// little-endian byte writer and compares the result with fixed offsets. One helper does the
// writing and comparing for the six record kinds, guided by a list of offset, value and width
// triples. Bytes outside those lists, padding among them, are not compared; they count only
// through the total size and the offsets after them.
struct At {
    size_t Offset;
    // Zero-extended from Width bytes, so a negative field is given as its unsigned pattern: -2 in
    // two bytes is 0xFFFE, -7 in four is 0xFFFFFFF9.
    u64 Value;
    size_t Width;
};

// Each Offset + Width must stay within size, which is the length of the buffer being indexed.
template <class R, class X> void ExpectAt(const char* name, const R& rec, X xfer, size_t size, std::initializer_list<At> fields)
{
    LeWriter w;
    xfer(w, rec);
    // Stops before any indexing when the length is off, so a short buffer is not read past its
    // end. It leaves only this helper; the test goes on with the next record.
    ASSERT_EQ(w.Out.size(), size) << name;
    for (const At& f : fields) {
        u64 v = 0;
        // Rebuilds the number from its highest byte down: 0x0102 is stored as 02 01, so i = 1
        // gives 0x01 and i = 0 gives 0x0102.
        for (size_t i = f.Width; i-- > 0;) v = v << 8 | w.Out[f.Offset + i];
        EXPECT_EQ(v, f.Value) << name << " at " << f.Offset;
    }
}

TEST(SaveLayout, FieldsAtTheirOffsets)
{
    ButtonRecStored b;
    b.OwnerProc = 0x0102;
    b.Kind = 2;
    b.HoverProc = 0x0304;
    b.Layer = 0x0506;
    b.Area = Rect{7, 8, 9, 10};
    b.ClickMode = 1;
    b.ClickSeen = 11;
    // Only the first letter of a label is looked up, which fixes where the text begins; the next
    // field fixes its room: 32 + 260 = 292 for HoverSeen.
    std::strcpy(b.ClickLabel, "c");
    b.HoverSeen = 12;
    std::strcpy(b.HoverLabel, "h");
    b.LeaveSeen = 13;
    std::strcpy(b.LeaveLabel, "l");
    b.Value = 14;
    ExpectAt("ButtonRec", b, [](LeWriter& w, const ButtonRecStored& r) { XferButtonRec(w, r); }, kSaveButtonRecSize,
             {{0, 0x0102, 2}, {2, 2, 1}, {4, 0x0304, 2}, {6, 0x0506, 2}, {8, 7, 4}, {20, 10, 4}, {24, 1, 1}, {28, 11, 4},
              {32, 'c', 1}, {292, 12, 4}, {296, 'h', 1}, {556, 13, 4}, {560, 'l', 1}, {820, 14, 4}});

    BakLogRecStored k;
    k.Seen = 3;
    k.NamePos = 100;
    k.TextPos = 200;
    k.VoiceChara = 7;
    k.VoiceFileMark = 1;
    ExpectAt("BakLogRec", k, [](LeWriter& w, const BakLogRecStored& r) { XferBakLogRec(w, r); }, kSaveBakLogRecSize,
             {{0, 3, 2}, {4, 100, 4}, {8, 200, 4}, {12, 7, 2}, {16, 1, 4}});

    ButtonSetHeadStored h;
    h.Stopped = 1;
    h.ButtonCount = 2;
    h.ChainCount = 3;
    h.HoverNo = 4;
    h.ShownHoverNo = 5;
    h.SelDepth = 6;
    ExpectAt("ButtonSet", h, [](LeWriter& w, const ButtonSetHeadStored& r) { XferButtonSetHead(w, r); },
             kSaveButtonSetHeadSize, {{0, 1, 1}, {4, 2, 4}, {8, 3, 4}, {20, 4, 4}, {24, 5, 4}, {28, 6, 4}});

    SavedProcRec p;
    p.Seen = 9;
    p.Pc = 0x1234;
    p.DebugMarker = -1;
    p.IfState = 1;
    p.Waiting = 1;
    p.CountState = 2;
    p.DispWaitFlag = 1;
    p.WaitMs = 500;
    p.CountValue = 1.5;
    p.CountRate = 2.0;
    p.ButtonValue = 77;
    // Doubles are compared by their bit patterns, since At holds an integer. The pattern of 2.0
    // serves the layer's SpinAngle and Trans below as well.
    u64 one5, two;
    std::memcpy(&one5, &p.CountValue, 8);
    std::memcpy(&two, &p.CountRate, 8);
    ExpectAt("ProcRecord", p, [](LeWriter& w, const SavedProcRec& r) { XferSavedProc(w, r); }, kSaveProcRecSize,
             {{0, 9, 2}, {8, 0x1234, 4}, {12, 0xFFFFFFFF, 4}, {16, 1, 1}, {17, 1, 1}, {128, 2, 1}, {240, 1, 1},
              {244, 500, 4}, {256, one5, 8}, {264, two, 8}, {272, 77, 4}});

    SavedChannelRec c;
    c.Playing = 1;
    std::strcpy(c.File, "f");
    std::strcpy(c.DisplayName, "d");
    c.PackOffset = 5;
    c.Size = 6;
    c.Repeat = kRepeatEndless;
    c.FadeInTicks = 7;
    c.FadeOutTicks = -1;
    c.FadeMode = 1;
    c.CrossFadeStartVolume = 20;
    ExpectAt("channel", c, [](LeWriter& w, const SavedChannelRec& r) { XferSavedChannel(w, r); }, kSaveChannelRecSize,
             {{0, 1, 1}, {1, 'f', 1}, {261, 'd', 1}, {524, 5, 4}, {528, 6, 4}, {532, kRepeatEndless, 4}, {536, 7, 4},
              {540, 0xFFFFFFFF, 4}, {544, 1, 1}, {548, 20, 4}});

    auto layer = std::make_unique<SavedLayerRec>();
    SavedLayerRec& l = *layer;
    l.Shown = 1;
    l.Joined = 1;
    l.AniSkip = 1;
    l.AniPlayMode = 2;
    l.AniFrame = 3;
    l.FrameTable[0] = AniFrameEntry{100, 1, 1, 0};
    // A late entry checks the stride: 8 bytes each puts it at 8 + 125 * 8 = 1008. FrameCount at
    // 8008 leaves room for 1000 entries, however few are in use.
    l.FrameTable[125] = AniFrameEntry{125, 1, 0, 0};
    l.FrameCount = 126;
    l.AniWrapped = 1;
    std::strcpy(l.FileName, "bg");
    l.SourceIsAnim = 1;
    l.CgSlotNo = -2;
    l.UnrotatedSlotNo = 4;
    l.DestRect = Rect{1, 2, 3, 4};
    l.SrcRect = Rect{5, 6, 7, 8};
    l.Smooth = 1;
    l.SpinAngle = 2.0;
    l.Opacity = 128;
    l.Colour[0] = -5;
    l.AniMoveMode = 2;
    l.AniMoveFrame = 9;
    l.AniMoveLooped = 1;
    l.PlayRepeats[0] = 3;
    // The second entry, so that its offset depends on the size of the first as well as on the
    // start of the list.
    std::strcpy(l.Playlist[1], "p");
    l.PlayIndex = 1;
    l.PlayOrder = 5;
    l.AniMoveSpeedAdd = -7;
    l.Trans = TransWindow{10, 11, 12, 13, 2.0};
    l.TransSmooth = 3;
    l.Pouse = 1;
    ExpectAt("layer", l, [](LeWriter& w, const SavedLayerRec& r) { XferSavedLayer(w, r); }, kSaveLayerRecSize,
             {{0, 1, 1},       {1, 1, 1},        {2, 1, 1},       {3, 2, 1},       {4, 3, 2},       {8, 100, 4},
              {12, 1, 2},      {14, 1, 1},       {1008, 125, 4},  {8008, 126, 2},  {8010, 1, 1},    {8011, 'b', 1},
              {8271, 1, 1},    {8272, 0xFFFE, 2}, {8274, 4, 2},   {8276, 1, 4},    {8292, 5, 4},    {8308, 1, 1},
              {8312, two, 8},  {8320, 128, 1},   {8322, 0xFFFB, 2}, {8340, 2, 1},  {8344, 9, 4},    {8348, 1, 1},
              {8352, 3, 4},    {8492, 'p', 1},   {9392, 1, 1},    {9393, 5, 1},    {9396, 0xFFFFFFF9, 4},
              {9416, 1, 1},    {9420, 10, 4},    {9432, 13, 4},   {9440, two, 8},  {9448, 3, 1}});
}

} // namespace
