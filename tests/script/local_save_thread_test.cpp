// Local saves made and loaded from C++ over a stepper's game on a test
// scene with its paint pass running: the header's fields at their offsets, the state a load restores
// (variables, layers with their pictures, the caller to return to, a long
// frame table, a running count, the backlog ring), a table of broken files
// each refused with the running game unchanged, and a write killed before
// it replaces the old slot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstring>

#include "gfx/compositor.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "script/local_save.h"
#include "script/local_save_image.h"
#include "script/processes.h"
#include "script/save_held.h"
#include "script/variables.h"
#include "tests/support/fake_clock.h"
#include "tests/support/save_game.h"

namespace {

// The main script calls @s and stands there, as a save screen does; its
// caller goes on at "ret".
const char* const kCallerScript = ".seen 0\n"
                                  "[] = Num DI[0], 7\n"
                                  "SetStr SI[1], \"abc\"\n"
                                  "LoadOBJ 1, \"red.cg\"\n"
                                  "ShowOBJ 1, 1\n"
                                  "Disp\n"
                                  "Call @s\n"
                                  "%ret:\n"
                                  "[] = Num DI[2], 1\n"
                                  "@back:\nGOTO @back\n"
                                  "@s:\n"
                                  "@park:\nGOTO @park\n";

// Brings the stepper's game to the point where the main process stands in @s with one caller on
// its stack. By then DI[0] is 7, SI[1] is "abc" and layer 1 shows red.cg, and the tests below take
// these as the state held by a fresh save.
struct CallerGame : SaveGame {
    CallerGame()
    {
        Stepper.Add(kCallerScript);
        Stepper.Load();
        Stepper.RunToPark();
    }
};

// Reads four little-endian bytes. The reader is told it has 4 bytes whatever the vector holds, so
// the caller must know that at + 4 lies within b; the same goes for the two bytes of U16At.
u32 U32At(const std::vector<u8>& b, size_t at) { return LeReader(b.data() + at, 4).U32(); }
u16 U16At(const std::vector<u8>& b, size_t at) { return LeReader(b.data() + at, 2).U16(); }
// Takes the bytes up to the first zero, so a terminator must follow within the vector. Message
// fields come out in CP932 and need Utf8FromCp932 before they are compared with a UTF-8 literal.
std::string TextAt(const std::vector<u8>& b, size_t at) { return std::string(reinterpret_cast<const char*>(b.data() + at)); }

TEST(LocalSave, HeaderFieldsAtTheirOffsets)
{
    CallerGame g;
    CopyCp932(g.Ctx().MsgName, sizeof g.Ctx().MsgName, CpText("語り手").Cp(), SIZE_MAX);
    CopyCp932(g.Ctx().MsgText, sizeof g.Ctx().MsgText, CpText("本文です").Cp(), SIZE_MAX);
    ASSERT_TRUE(g.Save("slot.sav", 16, 12));
    std::vector<u8> b = g.Bytes("slot.sav");
    // An ASSERT, so that a short file ends the test here and the reads at fixed offsets below do
    // not run past the vector.
    ASSERT_GT(b.size(), kSaveOffThumb + 80);
    EXPECT_EQ(TextAt(b, kSaveOffIdentity), "lvanu-test");
    // The save itself leaves the comment field zeroed; a comment is put in later by
    // WriteSaveComment on the finished file.
    for (size_t i = 0; i < kNameField; ++i) ASSERT_EQ(b[kSaveOffComment + i], 0) << i;
    // The fake clock's local time.
    EXPECT_EQ(U16At(b, kSaveOffTime), 2026);
    // The time is a row of 16-bit fields, so the offsets go in steps of two. The field at + 4 is
    // not checked.
    EXPECT_EQ(U16At(b, kSaveOffTime + 2), 12);
    EXPECT_EQ(U16At(b, kSaveOffTime + 6), 19);
    EXPECT_EQ(U16At(b, kSaveOffTime + 8), 12);
    EXPECT_EQ(Utf8FromCp932(TextAt(b, kSaveOffMsgName)), "語り手");
    EXPECT_EQ(Utf8FromCp932(TextAt(b, kSaveOffMsgText)), "本文です");
    // The thumbnail: a VANUCG00 block with raw 24-bit rows and no mask.
    u32 rows = CgRowBytes(16) * 12;
    // The size covers the whole block, headers and spare bytes included, and BodyStart relies on
    // that to find the first byte after the thumbnail. The 12 rows of 16 pixels hold 576 bytes of
    // colour at three bytes a pixel.
    EXPECT_EQ(U32At(b, kSaveOffThumbSize), kCgHeaderSize + kBitmapInfoSize + rows + kCgSpareBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + kSaveOffThumb), 8), "VANUCG00");
    EXPECT_EQ(U16At(b, kSaveOffThumb + kCgOffWidth), 16);
    EXPECT_EQ(U16At(b, kSaveOffThumb + kCgOffHeight), 12);
    EXPECT_EQ(U32At(b, kSaveOffThumb + kCgOffMaskBytes), 0u);
    // The header readers see the same fields.
    PlatLocalTime t;
    ASSERT_TRUE(ReadSaveTime(g.File("slot.sav"), t));
    EXPECT_EQ(t.Year, 2026);
    char text[kSaveMsgTextSize];
    ASSERT_TRUE(ReadSaveText(g.File("slot.sav"), text));
    EXPECT_EQ(Utf8FromCp932(text), "本文です");
}

TEST(LocalSave, LoadRestoresVariablesLayersAndTheCaller)
{
    CallerGame g;
    ASSERT_TRUE(g.Save("slot.sav"));
    // The running game moves on.
    Vars.DI[0] = 99;
    // Everything the save holds that is checked below is first changed or dropped, so a load that
    // skipped a part would leave the changed value to be found.
    SetStrVar(Vars.SI[1].Text, "changed");
    {
        // The paint pass reads the layers from its own side, so the change is made under the
        // render lock. The block ends before the load, which therefore runs without this hold.
        CsHold render(RenderLock);
        ObjLayer& l = TheCompositor.LayerArray[1];
        ObjLayerHalfReset(&l.Half[0]);
        l.Shown = l.ShownNext = 0;
    }
    // Drops the caller, so the depth of 1 found after the load can come only from the file.
    FreeCallStack(g.Ctx().ProcSlots[0]);
    ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("slot.sav")), 1);
    EXPECT_EQ(Vars.DI[0], 7);
    EXPECT_STREQ(Vars.SI[1].Text, "abc");
    ObjLayer& l = TheCompositor.LayerArray[1];
    // The load puts a shown layer's picture into its next state, Half[1] with ShownNext, and not
    // straight on the screen. It takes a commit to become visible, hence the Commit and the wait
    // before the pixel is read.
    EXPECT_EQ(l.ShownNext, 1);
    EXPECT_STREQ(l.Half[1].FileName, "red.cg");
    EXPECT_EQ(CgWidth(l.Half[1].Cg), 16u);
    // The caller to return to stands after its Call.
    ProcSlot& main = g.Ctx().ProcSlots[0];
    ASSERT_EQ(CallDepth(main), 1u);
    EXPECT_EQ(main.CallStack->Saved->Pc, g.Stepper.Place(0, "ret"));
    // The next commit shows the reloaded picture.
    g.Scene->Commit();
    WaitFrameCommit();
    EXPECT_EQ(g.Scene->At(3, 3), kSaveRed);
}

TEST(LocalSave, AnotherGamesSaveIsRefusedWithNothingChanged)
{
    CallerGame g;
    ASSERT_TRUE(g.Save("slot.sav"));
    std::vector<u8> b = g.Bytes("slot.sav");
    // One byte turns "lvanu-test" into "lxanu-test" while the rest of the file stays valid, so the
    // identity is the one reason for the refusal.
    b[kSaveOffIdentity + 1] = 'x';
    WriteBytesFile(g.File("other.sav"), b);
    Vars.DI[0] = 99;
    EXPECT_EQ(LoadLocalData(g.Ctx(), g.File("other.sav")), 0);
    EXPECT_EQ(Vars.DI[0], 99);
    EXPECT_EQ(CallDepth(g.Ctx().ProcSlots[0]), 1u);
    char comment[kNameField];
    // The header readers check the identity too: the comment is refused with 0, as the full load
    // is.
    EXPECT_EQ(ReadSaveComment(g.File("other.sav"), comment), 0);
}

// Offsets of the body of a save made by CallerGame (16 DI, 16 SI).
size_t BodyStart(const std::vector<u8>& b) { return kSaveOffThumb + U32At(b, kSaveOffThumbSize); }
// Walks the fixed parts of the body: 64 bytes of DI, 16 strings, 35 more bytes and the key table.
// The sum holds just for 16 DI and 16 SI; a field added ahead of the count must be added here, or
// the poke would hit other data.
size_t KeyStackCountAt(const std::vector<u8>& b)
{
    return BodyStart(b) + 16 * 4 + 16 * kStrVarSize + 6 * 4 + 7 + 4 + kSaveKeyTableSize;
}

TEST(LocalSave, BrokenFilesAreRefusedWithTheGameUnchanged)
{
    CallerGame g;
    ASSERT_TRUE(g.Save("slot.sav"));
    const std::vector<u8> good = g.Bytes("slot.sav");
    LocalSaveLimits limits = CurrentSaveLimits(g.Ctx());
    using Bytes = std::vector<u8>;
    // A change to the parsed save, written back as a file.
    auto edit = [&](void (*change)(LocalSaveImage&)) {
        // Going through the parsed image keeps the file well formed around the one bad value. The
        // serializer writes what it is given, so the bad value reaches the file and it is the
        // parser that must refuse it.
        LocalSaveImage img;
        EXPECT_EQ(ParseLocalSave(good.data(), good.size(), limits, img), SaveParse::Ok);
        change(img);
        Bytes out;
        SerializeLocalSave(img, limits, out);
        return out;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + std::min(n, good.size())); };
    auto poke = [&](size_t at, u32 v) {
        Bytes b = good;
        // Stores v low byte first, as the file does: 0xFFFFFFF0 becomes F0 FF FF FF.
        for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
        return b;
    };
    struct Case {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"header cut", cut(100)},
        {"thumbnail size cut", cut(kSaveOffThumbSize + 2)},
        {"cut in the body", cut(good.size() / 2)},
        {"last byte missing", cut(good.size() - 1)},
        {"cut inside the main caller", cut(good.size() - kSaveProcRecSize)},
        {"thumbnail longer than the file", poke(kSaveOffThumbSize, 0xFFFFFFF0u)},
        {"key-input stack longer than the file", poke(KeyStackCountAt(good), 0xFFFFFFFFu)},
        {"string variable without terminator",
         [&] {
             // Fills SI[0], which follows the 16 DI of four bytes each, to its last byte. A reader
             // looking for the zero would run on into SI[1].
             Bytes b = good;
             std::memset(b.data() + BodyStart(b) + 16 * 4, 'a', kStrVarSize);
             return b;
         }()},
        {"layer picture from a CG slot outside the table", edit([](LocalSaveImage& i) { i.Layers[1].Rec.CgSlotNo = 2; })},
        {"frame table above 1000", edit([](LocalSaveImage& i) { i.Layers[2].Rec.FrameCount = 1001; })},
        {"frame of a CG slot outside the table", edit([](LocalSaveImage& i) {
             // The count must be 1 for the entry to matter, since entries at or past FrameCount
             // are not read.
             i.Layers[2].Rec.FrameCount = 1;
             i.Layers[2].Rec.FrameTable[0].CgSlotNo = 5;
         })},
        {"file name without terminator",
         edit([](LocalSaveImage& i) { std::memset(i.Layers[1].Rec.FileName, 'a', kNameField); })},
        {"caller in a script that is not loaded", edit([](LocalSaveImage& i) { i.Procs[0].Stack[0].Rec.Seen = 42; })},
        {"caller at the script's end", edit([](LocalSaveImage& i) { i.Procs[0].Stack[0].Rec.Pc = 1u << 20; })},
        {"main process without a caller", edit([](LocalSaveImage& i) { i.Procs[0].Stack.clear(); })},
        {"locked by a process outside the table", edit([](LocalSaveImage& i) { i.Procs[3].LockedBy = 300; })},
        {"backlog as long as its ring", edit([](LocalSaveImage& i) {
             // A ring of 8 places holds at most 7 complete records, because the place at the head
             // is not one of them. A count of 8 is thus the first one too many, and 8 is also the
             // first head outside.
             i.BakLogHead = 0;
             i.BakLogCount = 8;
             i.BakLog.assign(8, SavedBakLog{});
         })},
        {"backlog head outside the ring", edit([](LocalSaveImage& i) { i.BakLogHead = 8; })},
        {"voice name over its field", edit([](LocalSaveImage& i) {
             i.BakLogHead = 1;
             i.BakLogCount = 1;
             i.BakLog.assign(1, SavedBakLog{});
             i.BakLog[0].Rec.VoiceFileMark = 1;
             std::memset(i.BakLog[0].VoiceFile, 'v', kBakLogVoiceNameSize);
         })},
        {"hovered button outside the table", edit([](LocalSaveImage& i) { i.CurButtons.Head.HoverNo = 4; })},
        {"chain entry outside the table", edit([](LocalSaveImage& i) {
             i.CurButtons.Head.ChainCount = 1;
             i.CurButtons.Chain[0] = 9;
         })},
        {"message window style outside the table", edit([](LocalSaveImage& i) { i.Msg.MsgWndNo = 20; })},
        {"CG slot of an unknown kind", edit([](LocalSaveImage& i) { i.Cg[0].Kind = 3; })},
        {"insertion of an unknown store", edit([](LocalSaveImage& i) { i.Msg.InsStrTable[0].Kind = 3; })},
    };
    ObjLayer& layer = TheCompositor.LayerArray[1];
    for (const Case& c : cases) {
        WriteBytesFile(g.File("bad.sav"), c.File);
        // Set anew for each file: the good save holds 7, so a load that wrote variables before it
        // found the fault would show here.
        Vars.DI[0] = 99;
        // The block's address is compared, not its pixels, which also catches a picture freed and
        // loaded again with the same content.
        const u8* picture = layer.Half[0].Cg.Block;
        u16 subs = g.Ctx().SubProcCount;
        EXPECT_EQ(LoadLocalData(g.Ctx(), g.File("bad.sav")), 0) << c.Name;
        EXPECT_EQ(Vars.DI[0], 99) << c.Name;
        EXPECT_EQ(layer.Half[0].Cg.Block, picture) << c.Name;
        EXPECT_EQ(layer.Shown, 1) << c.Name;
        EXPECT_EQ(CallDepth(g.Ctx().ProcSlots[0]), 1u) << c.Name;
        EXPECT_EQ(g.Ctx().SubProcCount, subs) << c.Name;
    }
    // The good file still loads.
    EXPECT_EQ(LoadLocalData(g.Ctx(), g.File("slot.sav")), 1);
    EXPECT_EQ(Vars.DI[0], 7);
}

TEST(LocalSave, FrameTablesBeyondTheFirst125EntriesComeBack)
{
    CallerGame g;
    // A picture the engine made: the save holds its pixels.
    g.Scene->Put(2, 0, 4, 4, kSaveBlue, 0, 0).CgSlotNo = kSlotRendered;
    {
        CsHold render(RenderLock);
        ObjHalf& h = TheCompositor.LayerArray[2].Half[0];
        h.FrameCount = 300;
        // Each field follows a different pattern, so a shifted or mixed entry shows. Entry 125,
        // for example, has duration 126, slot 1 and no skip.
        for (u32 i = 0; i < 300; ++i) h.FrameTable[i] = AniFrameEntry{i + 1, u16(i % 2), u8(i % 3 == 0), 0};
    }
    ASSERT_TRUE(g.Save("slot.sav"));
    {
        CsHold render(RenderLock);
        ObjHalf& h = TheCompositor.LayerArray[2].Half[0];
        // Clears the whole table, not just the count, so that old entries cannot pass for restored
        // ones.
        for (AniFrameEntry& e : h.FrameTable) e = AniFrameEntry{};
        h.FrameCount = 0;
    }
    ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("slot.sav")), 1);
    // A hidden layer keeps the restored state in its first state.
    const ObjHalf& h = TheCompositor.LayerArray[2].Half[0];
    ASSERT_EQ(PixelAt(h.Cg, 1, 1), kSaveBlue);
    ASSERT_EQ(h.FrameCount, 300);
    // The two ends of the table and both sides of the border at 125 entries, where the stored
    // table goes on in another place.
    for (u32 i : {0u, 124u, 125u, 299u}) {
        EXPECT_EQ(h.FrameTable[i].Duration, i + 1) << i;
        EXPECT_EQ(h.FrameTable[i].CgSlotNo, i % 2) << i;
        EXPECT_EQ(h.FrameTable[i].SkipAfterWrap, i % 3 == 0) << i;
    }

    // A shorter table's reserved bytes are not read, whatever they hold.
    std::vector<u8> b = g.Bytes("slot.sav");
    LocalSaveLimits limits = CurrentSaveLimits(g.Ctx());
    LocalSaveImage img;
    ASSERT_EQ(ParseLocalSave(b.data(), b.size(), limits, img), SaveParse::Ok);
    // Entries 100 to 299 stay set in the image. Entry 200 would come back with duration 201 if it
    // were carried over; the 0 below shows that it is not.
    img.Layers[2].Rec.FrameCount = 100;
    std::vector<u8> shorter;
    SerializeLocalSave(img, limits, shorter);
    LocalSaveImage back;
    ASSERT_EQ(ParseLocalSave(shorter.data(), shorter.size(), limits, back), SaveParse::Ok);
    EXPECT_EQ(back.Layers[2].Rec.FrameTable[99].Duration, 100u);
    EXPECT_EQ(back.Layers[2].Rec.FrameTable[200].Duration, 0u);
}

TEST(LocalSave, ACountGoesOnFromItsOwnValueAfterALoad)
{
    CallerGame g;
    FakeClock& clock = g.Scene->Window.Clock;
    ProcRecord& caller = *g.Ctx().ProcSlots[0].CallStack->Saved;
    caller.CountState = 1;
    TimerSetValue(caller.CountTimer, 1500.0);
    TimerSetRate(caller.CountTimer, 2.0);
    ASSERT_TRUE(g.Save("slot.sav"));
    // The loading record's wait has nothing to do with the count.
    ProcRecord& running = g.Stepper.Main();
    TimerSetMs(running.WaitTimer, 5000);
    ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("slot.sav")), 1);
    // Fetched again from the slot, since the record that stood there before the load need not be
    // the one that stands there now.
    ProcRecord& restored = *g.Ctx().ProcSlots[0].CallStack->Saved;
    EXPECT_EQ(restored.CountState, 1);
    EXPECT_TRUE(TimerRunning(restored.CountTimer));
    // Exact equality holds because the fake clock has not moved since the value was set. After 100
    // ms at rate 2.0 it is 1500 + 2 * 100 = 1700.
    EXPECT_DOUBLE_EQ(TimerGetValue(restored.CountTimer), 1500.0);
    clock.AdvanceMs(100);
    EXPECT_DOUBLE_EQ(TimerGetValue(restored.CountTimer), 1700.0);
}

TEST(LocalSave, AWrappedBacklogComesBackToItsRingPlaces)
{
    CallerGame g;
    ScriptContext& ctx = g.Ctx();
    ASSERT_EQ(ctx.BakLogTable.size(), 8u);
    u32 size = FindSeen(ctx, 0)->Size;
    // With head 3 and count 7 the complete records run from place 4 through 7 and on from 0 to 2,
    // so the ring wraps and place 3 is the one left out.
    ctx.BakLogHead = 3;
    ctx.BakLogCount = 7;
    for (u32 i = 0; i < 8; ++i) {
        BakLogRec& r = ctx.BakLogTable[i];
        r.Seen = 0;
        r.TextPos = i32(2 + i);
        r.NamePos = i == 5 ? 1 : -1;
        r.HasVoiceFile = i % 2;
        r.VoiceChara = u16(i);
        std::snprintf(r.VoiceFile, sizeof r.VoiceFile, "%s", i % 2 ? "voice.ogg" : "");
    }
    // A record whose place lies outside its script (a save of other
    // scripts) comes back empty; the load goes on.
    ctx.BakLogTable[6].TextPos = i32(size);
    ASSERT_TRUE(g.Save("slot.sav"));
    // Copied after the last change and before the clearing, so it holds what went into the file.
    std::vector<BakLogRec> before = ctx.BakLogTable;
    ClearBakLog(ctx);
    ASSERT_EQ(LoadLocalData(ctx, g.File("slot.sav")), 1);
    EXPECT_EQ(ctx.BakLogHead, 3u);
    EXPECT_EQ(ctx.BakLogCount, 7u);
    // Every complete record is back; the head record is not one.
    for (u32 i = 0; i < 8; ++i) {
        if (i == 3) continue;
        const BakLogRec& r = ctx.BakLogTable[i];
        if (i == 6) {
            EXPECT_EQ(r.TextPos, -1);
            // The record is emptied as a whole: its voice number, 6 when saved, is gone along with
            // the text position.
            EXPECT_EQ(r.VoiceChara, kBakLogNoVoice);
            continue;
        }
        EXPECT_EQ(r.TextPos, before[i].TextPos) << i;
        EXPECT_EQ(r.NamePos, before[i].NamePos) << i;
        EXPECT_EQ(r.VoiceChara, before[i].VoiceChara) << i;
        EXPECT_EQ(r.HasVoiceFile, before[i].HasVoiceFile) << i;
        EXPECT_STREQ(r.VoiceFile, before[i].VoiceFile) << i;
    }
}

TEST(LocalSave, BacklogRingIndexIsANonNegativeRemainder)
{
    // The index is Head - Count + I, brought into 0 to Max - 1. For head 0 and count 7 that is -7,
    // and adding 8 gives place 1, the oldest record.
    struct Case {
        u32 Head, Count, I, Max, Want;
    } cases[] = {
        {3, 7, 0, 8, 4}, {0, 7, 0, 8, 1}, {5, 5, 0, 8, 0}, {2, 7, 6, 8, 1}, {0, 0, 0, 8, 0}, {7, 7, 6, 8, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BakLogRingIndex(c.Head, c.Count, c.I, c.Max), c.Want) << c.Head << " " << c.Count << " " << c.I;
}

TEST(LocalSave, AWriteKilledBeforeItReplacesTheSlotLeavesTheOldOne)
{
    // This style starts the program anew for the child, where a plain fork would carry over just
    // the calling thread and leave the other threads' locks as they stood.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The killed writer is a child that runs this test again up to the
    // statement; the slot lies in a folder both name after the parent.
    bool child = testing::internal::InDeathTestChild();
    std::string dir = "/tmp/vanu-killed-save-" + std::to_string(child ? getppid() : getpid());
    ASSERT_TRUE(PlatCreateFolders(dir));
    std::string slot = dir + "/slot.sav";
    CallerGame g;
    std::vector<u8> old;
    ASSERT_TRUE(g.Save("first.sav"));
    // The child reaches the statement by running the test from its top, so it must skip this block
    // or it would itself replace the slot the parent has prepared.
    if (!child) {
        ASSERT_TRUE(CopySaveSnapshot(g.Ctx(), slot));
        // The comment sets the old file apart from the new bytes, whose comment field is empty;
        // without it the two could be equal and the comparison below would prove nothing.
        ASSERT_TRUE(WriteSaveComment(slot, "old"));
        ASSERT_TRUE(PlatReadFile(slot, old));
        Vars.DI[0] = 1234;
    }
    // The death test takes the standard error stream for itself.
    testing::internal::GetCapturedStderr();
    // Kept in step with the capture: the flag is false while the death test holds the stream and
    // true again once the capture has been restarted.
    g.Stepper.Capturing = false;
    // The hook is set inside the statement, so it exists in the child alone and the parent's later
    // file work is not hit. SIGKILL cannot be caught, so no cleanup runs in the child and the
    // temporary file stays behind to be examined.
    EXPECT_EXIT(
        {
            PlatBeforeReplaceHook = [](const std::string&) { std::raise(SIGKILL); };
            CopySaveSnapshot(g.Ctx(), slot);
        },
        testing::KilledBySignal(SIGKILL), "");
    testing::internal::CaptureStderr();
    g.Stepper.Capturing = true;
    // The new bytes were written whole and never replaced the slot.
    std::vector<u8> written, now;
    ASSERT_TRUE(PlatReadFile(slot + ".tmp~", written));
    EXPECT_EQ(written.size(), old.size());
    ASSERT_TRUE(PlatReadFile(slot, now));
    EXPECT_EQ(now, old);
    char comment[kNameField];
    ASSERT_EQ(ReadSaveComment(slot, comment), 1);
    EXPECT_STREQ(comment, "old");
    // The old slot is still a loadable save: DI[0] goes from the 1234 set above back to 7.
    EXPECT_EQ(LoadLocalData(g.Ctx(), slot), 1);
    EXPECT_EQ(Vars.DI[0], 7);
    std::filesystem::remove_all(dir);
}

} // namespace
