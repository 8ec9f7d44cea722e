// The global data file: its layout, a write and read back of the variables
// and the read flags, another game's file (nothing applied), a file written
// before a game update (applied as far as it goes), settings out of range,
// the one-byte file of the system menu, and the start-up read of its head.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "platform/plat_file.h"
#include "script/global_data.h"
#include "script/local_save_image.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/settings.h"
#include "base/start_state.h"
#include "base/timer.h"
#include "tests/support/script_stepper.h"

namespace {

// Gives the game four voice volumes. The file holds them twice, one byte each, so the two "+ 4"
// steps in the layout test's offsets depend on this number.
const char* const kGlobalLines = "KoeVolumeKazu = 4\n";

// Two scripts with 3 and 2 read flags and 1 and 2 choice points.
void AddTwoScripts(ScriptStepper& s)
{
    // The script added first is stored first, so script 0's flags precede script 5's in the file.
    // With both scripts the tail is 3 + 2 flag bytes, then 1 + 2 choice words of 4 bytes, 17 bytes
    // in all.
    s.Add(".seen 0\n.kidoku 3\n.selkidoku 1\n@park:\nGOTO @park\n");
    s.Add(".seen 5\n.kidoku 2\n.selkidoku 2\nGOTO @x\n@x:\n");
}

// Dereferences the table entry unchecked, so the script must have been added and Load must have
// run before this is called.
SeenNode& Script(ScriptStepper& s, u16 n) { return *s.Ctx->SeenByNumber[n]; }

void MarkFlags(ScriptStepper& s)
{
    Script(s, 0).KidokuTable = {1, 0, 1};
    Script(s, 0).SelKidokuTable = {0x80000001u};
    Script(s, 5).KidokuTable = {0, 1};
    Script(s, 5).SelKidokuTable = {2, 0xFFFFFFFFu};
}

// Checks the written bytes at computed offsets first, then clears part of the state and reads the
// same file back, so a mistake made alike by writer and reader still fails on the layout.
TEST(GlobalData, LayoutInStoredOrder)
{
    ScriptStepper s(kGlobalLines);
    AddTwoScripts(s);
    s.Load();
    MarkFlags(s);
    Vars.DG[0] = 0x01020304;
    SetStrVar(Vars.SG[1].Text, "sg");
    s.Ctx->KoeVolumes = {10, 20, 30, 40};
    s.Ctx->TextSpeed = 77;
    std::string path = s.Game / "global.dat";
    ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
    std::vector<u8> b;
    ASSERT_TRUE(PlatReadFile(path, b));
    // Each offset is the previous block's start plus its size: 16 DG values of 4 bytes, 16 SG
    // records, 4 volumes, the message settings, the 4 volumes again, then the flags up to the
    // file's end.
    size_t sg = kGlobalOffDG + 16 * 4, koe = sg + 16 * kStrVarSize, msg = koe + 4, again = msg + kGlobalMsgSettingsSize,
           flags = again + 4;
    ASSERT_EQ(b.size(), flags + 3 + 2 + 4 + 8);
    EXPECT_EQ(b[0], DirectXMode.load());
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + kGlobalOffIdentity), "gvanu-test");
    EXPECT_EQ(LeReader(b.data() + kGlobalOffDG, 4).U32(), 0x01020304u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + sg + kStrVarSize), "sg");
    EXPECT_EQ(std::vector<u8>(b.begin() + koe, b.begin() + koe + 4), (std::vector<u8>{10, 20, 30, 40}));
    EXPECT_EQ(LeReader(b.data() + msg + 4, 4).U32(), 77u); // TextSpeed
    EXPECT_EQ(std::vector<u8>(b.begin() + again, b.begin() + again + 4), (std::vector<u8>{10, 20, 30, 40}));
    // The read flags in load order, then the choice marks in load order.
    EXPECT_EQ(std::vector<u8>(b.begin() + flags, b.begin() + flags + 5), (std::vector<u8>{1, 0, 1, 0, 1}));
    EXPECT_EQ(LeReader(b.data() + flags + 5, 4).U32(), 0x80000001u);
    EXPECT_EQ(LeReader(b.data() + flags + 9, 4).U32(), 2u);
    EXPECT_EQ(LeReader(b.data() + flags + 13, 4).U32(), 0xFFFFFFFFu);

    // Read back into a fresh state.
    Vars.DG[0] = 0;
    Vars.SG[1] = StrVarRec{};
    // The tables are zeroed at their declared sizes, not emptied, so the values compared below can
    // come from nowhere but the file.
    Script(s, 0).KidokuTable.assign(3, 0);
    Script(s, 5).SelKidokuTable.assign(2, 0);
    // Starts at a value other than the expected 2, so a read that never stores through the pointer
    // is noticed.
    i32 fullScreen = -1;
    ASSERT_EQ(ReadGlobalData(*s.Ctx, path, &fullScreen), 1);
    EXPECT_EQ(Vars.DG[0], 0x01020304);
    EXPECT_STREQ(Vars.SG[1].Text, "sg");
    EXPECT_EQ(Script(s, 0).KidokuTable, (std::vector<u8>{1, 0, 1}));
    EXPECT_EQ(Script(s, 5).SelKidokuTable, (std::vector<u32>{2, 0xFFFFFFFFu}));
    EXPECT_EQ(fullScreen, 2); // never switched
}

// A single changed identity byte must make the read refuse the whole file. The settings lie before
// the identity in the file, so applying them while reading on would already be wrong.
TEST(GlobalData, AnotherGamesFileChangesNothing)
{
    ScriptStepper s(kGlobalLines);
    AddTwoScripts(s);
    s.Load();
    std::string path = s.Game / "global.dat";
    Vars.DG[0] = 5;
    ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
    std::vector<u8> b;
    ASSERT_TRUE(PlatReadFile(path, b));
    b[kGlobalOffIdentity + 1] = 'x';
    // Changes the lowest byte of a little-endian 4-byte field; its upper bytes stay as saved.
    b[1] = 33; // FrameInterval
    b[16] = 2; // GameSpeedLevel
    WriteBytesFile(path, b);
    u32 interval = FrameInterval.load(), speed = GameSpeedLevel.load();
    // Differs from the 5 in the file, so a DG block applied by mistake is visible.
    Vars.DG[0] = 9;
    EXPECT_EQ(ReadGlobalData(*s.Ctx, path, nullptr), 0);
    EXPECT_EQ(FrameInterval.load(), interval);
    EXPECT_EQ(GameSpeedLevel.load(), speed);
    EXPECT_EQ(Vars.DG[0], 9);
    EXPECT_EQ(ReadStartupFlags(path), 1);
    EXPECT_EQ(FrameInterval.load(), interval);
}

// A game update changes the scripts the read flags are for. A file of the
// same game is applied, its read flags as far as it holds them, and the next
// save keeps what it held; another game's file, or one cut inside its fixed
// part, changes nothing.
TEST(GlobalData, AGameUpdateKeepsThePlayersData)
{
    // Holds the files outside the steppers' own game folders, since each stepper here is gone
    // before the next one reads what it wrote.
    TempDir keep;
    std::string one = keep / "one.dat", two = keep / "two.dat", next = keep / "next.dat";
    // The main script loads the file; the second is the one an update adds.
    auto addScripts = [](ScriptStepper& s, bool two) {
        // The load runs as a script command, so its failure message is tested together with the
        // data it brings.
        s.Add(".seen 0\n.kidoku 3\n.selkidoku 1\nGlobalLoad \"global.dat\", DI[0]\n@park:\nGOTO @park\n");
        if (two) s.Add(".seen 5\n.kidoku 2\n.selkidoku 2\nGOTO @x\n@x:\n");
    };
    {
        ScriptStepper s(kGlobalLines);
        addScripts(s, false);
        s.Load();
        Script(s, 0).KidokuTable = {1, 1, 0};
        Script(s, 0).SelKidokuTable = {0x80000001u};
        Vars.DG[3] = 42;
        SetStrVar(Vars.SG[0].Text, "kept");
        ASSERT_EQ(WriteGlobalData(*s.Ctx, one), 1);
    }
    {
        ScriptStepper s(kGlobalLines);
        addScripts(s, true);
        s.Load();
        MarkFlags(s);
        Vars.DG[3] = 44;
        SetStrVar(Vars.SG[0].Text, "both");
        ASSERT_EQ(WriteGlobalData(*s.Ctx, two), 1);
    }
    // No file here holds a 9 or 0x55, so a table left alone can be told from one that was
    // overwritten or zeroed.
    const std::vector<u8> kMarked = {9, 9, 9};
    const std::vector<u32> kMarkedSel = {0x55u};
    struct Case {
        const char* Name;
        const std::string& File;
        bool TwoScripts; // the game now
        // The tail of one.dat is 3 flag bytes and one 4-byte word. Cutting 7 therefore removes
        // just the flags and the load still succeeds, while cutting 8 takes a byte of the fixed
        // part and the load must fail.
        size_t Cut;      // bytes taken off the file's end
        bool OtherGame;
        u8 Result; // 0: the load reports its failure
        i32 DG3;
        const char* SG0;
        // Expected tables after the load. Where the file has nothing for a flag the result is 0,
        // not the earlier mark: with a script added, script 5 goes from {9, 9} to {0, 0}.
        std::vector<u8> Kidoku0, Kidoku5;
        std::optional<std::vector<u32>> Sel0, Sel5; // none: not held apart from the flags
    } cases[] = {
        {"a script added", one, true, 0, false, 1, 42, "kept", {1, 1, 0}, {0, 0}, {{0x80000001u}}, {{0, 0}}},
        {"no flags at all", one, true, 7, false, 1, 42, "kept", {0, 0, 0}, {0, 0}, {{0}}, {{0, 0}}},
        {"the same scripts, the run cut", two, true, 4, false, 1, 44, "both", {1, 0, 1}, {0, 1}, {{0x80000001u}},
         {{2, 0}}},
        {"a script taken out", two, false, 0, false, 1, 44, "both", {1, 0, 1}, {}, std::nullopt, std::nullopt},
        {"another game's file", one, true, 0, true, 0, 7, "", kMarked, {9, 9}, kMarkedSel, {{0x55u, 0x55u}}},
        {"cut inside the fixed part", one, true, 8, false, 0, 7, "", kMarked, {9, 9}, kMarkedSel, {{0x55u, 0x55u}}},
    };
    for (const Case& c : cases) {
        std::vector<u8> b;
        ASSERT_TRUE(PlatReadFile(c.File, b)) << c.Name;
        b.resize(b.size() - c.Cut);
        if (c.OtherGame) b[kGlobalOffIdentity + 1] = 'x';
        std::string path = keep / "global.dat";
        WriteBytesFile(path, b);

        ScriptStepper s(kGlobalLines);
        addScripts(s, c.TwoScripts);
        SaveFolder = keep.Path;
        s.Load();
        // What this run had read before the load.
        Vars.DG[3] = 7;
        // The marks go in after Load, which provides the script nodes, and before RunToPark, which
        // executes the GlobalLoad. In any other order they would be missing or would hide the
        // loaded values.
        Script(s, 0).KidokuTable = kMarked;
        Script(s, 0).SelKidokuTable = kMarkedSel;
        if (c.TwoScripts) {
            Script(s, 5).KidokuTable = {9, 9};
            Script(s, 5).SelKidokuTable = {0x55u, 0x55u};
        }
        s.RunToPark();
        std::vector<std::string> failed;
        if (c.Result == 0) failed.push_back("グローバルデータのロードに失敗しました");
        EXPECT_EQ(s.TakeMessages(), failed) << c.Name;
        EXPECT_EQ(Vars.DG[3], c.DG3) << c.Name;
        EXPECT_STREQ(Vars.SG[0].Text, c.SG0) << c.Name;
        EXPECT_EQ(Script(s, 0).KidokuTable, c.Kidoku0) << c.Name;
        if (c.Sel0) {
            EXPECT_EQ(Script(s, 0).SelKidokuTable, *c.Sel0) << c.Name;
        }
        if (c.TwoScripts) {
            EXPECT_EQ(Script(s, 5).KidokuTable, c.Kidoku5) << c.Name;
            if (c.Sel5) {
                EXPECT_EQ(Script(s, 5).SelKidokuTable, *c.Sel5) << c.Name;
            }
        }

        // The next save writes back what the load brought.
        ASSERT_EQ(WriteGlobalData(*s.Ctx, next), 1) << c.Name;
        std::vector<u8> saved;
        ASSERT_TRUE(PlatReadFile(next, saved)) << c.Name;
        GlobalDataImage g;
        ASSERT_EQ(ParseGlobalData(saved.data(), saved.size(), CurrentGlobalLimits(), g), GlobalParse::Ok) << c.Name;
        EXPECT_EQ(g.DG[3], c.DG3) << c.Name;
        EXPECT_STREQ(g.SG[0].Text, c.SG0) << c.Name;
        // Joins the flags in stored order. Kidoku5 is empty when the second script is absent and
        // then adds nothing.
        std::vector<u8> kidoku = c.Kidoku0;
        kidoku.insert(kidoku.end(), c.Kidoku5.begin(), c.Kidoku5.end());
        // Guards the range built below, which would run past the end of a shorter Flags.
        ASSERT_GE(g.Flags.size(), kidoku.size()) << c.Name;
        EXPECT_EQ(std::vector<u8>(g.Flags.begin(), g.Flags.begin() + kidoku.size()), kidoku) << c.Name;
    }
}

// Settings a damaged file holds out of the engine's range become the
// defaults; values the system menu can choose are kept.
TEST(GlobalData, SettingsOutOfRangeBecomeTheDefaults)
{
    // One intact file serves as the base; each case overwrites one field in a copy, so a wrong
    // result points to that field.
    ScriptStepper s(kGlobalLines);
    AddTwoScripts(s);
    s.Load();
    std::string path = s.Game / "global.dat";
    ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
    std::vector<u8> whole;
    ASSERT_TRUE(PlatReadFile(path, whole));
    auto frame = [] { return FrameInterval.load(); };
    auto step = [] { return EffectStepWait.load(); };
    auto speed = [] { return GameSpeedLevel.load(); };
    auto resolution = [] { return TimerResolution; };
    auto priority = [] { return u32(HighPriority.load()); };
    auto winTimer = [] { return u32(UseWindowsTimer.load()); };
    struct Case {
        const char* Name;
        size_t Offset, Width;
        u32 Stored;
        // Reads the live setting after the load. The lambdas bring settings of different types to
        // u32, so one table can cover them all.
        std::function<u32()> Setting;
        // Out-of-range values fall back and are not clamped: game speed 7 gives 0, though 5 is
        // accepted. A flag byte is not read as "nonzero is true" either: windows timer 9 gives 0.
        u32 Expect;
    } cases[] = {
        {"frame interval all ones", 1, 4, 0xFFFFFFFFu, frame, 16},
        {"frame interval 0", 1, 4, 0, frame, 16},
        {"frame interval 33", 1, 4, 33, frame, 33},
        {"effect step wait all ones", 5, 4, 0xFFFFFFFFu, step, 3},
        {"effect step wait 35", 5, 4, 35, step, 35},
        {"game speed all ones", 16, 4, 0xFFFFFFFFu, speed, 0},
        {"game speed 7", 16, 4, 7, speed, 0},
        {"game speed 5", 16, 4, 5, speed, 5},
        {"timer resolution 7", 11, 4, 7, resolution, 1},
        {"timer resolution 10", 11, 4, 10, resolution, 10},
        {"high priority 2", 10, 1, 2, priority, 1},
        {"windows timer 9", 15, 1, 9, winTimer, 0},
    };
    for (const Case& c : cases) {
        std::vector<u8> b = whole;
        // Stores the value little-endian, lowest byte first: 33 in 4 bytes becomes 33, 0, 0, 0. A
        // width of 1 leaves the neighbouring fields as they were.
        for (size_t i = 0; i < c.Width; ++i) b[c.Offset + i] = u8(c.Stored >> (8 * i));
        WriteBytesFile(path, b);
        EXPECT_EQ(ReadGlobalData(*s.Ctx, path, nullptr), 1) << c.Name;
        EXPECT_EQ(c.Setting(), c.Expect) << c.Name;
        // Without this a value accepted in one case, such as frame interval 33, would still be set
        // when the next case starts.
        WriteBytesFile(path, whole);
        ASSERT_EQ(ReadGlobalData(*s.Ctx, path, nullptr), 1) << c.Name; // the defaults back
    }
    // At start-up: the presenter setting and the frame interval.
    std::vector<u8> b = whole;
    // A first byte of 7 comes back as 1, whereas the next but one test gets a stored 2 back
    // unchanged.
    b[0] = 7;
    for (size_t i = 1; i < 5; ++i) b[i] = 0xFF;
    WriteBytesFile(path, b);
    EXPECT_EQ(ReadStartupFlags(path), 1);
    EXPECT_EQ(FrameInterval.load(), 16u);
}

TEST(GlobalData, ShortFilesChangeNothing)
{
    ScriptStepper s(kGlobalLines);
    AddTwoScripts(s);
    s.Load();
    std::string path = s.Game / "global.dat";
    ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
    std::vector<u8> whole;
    ASSERT_TRUE(PlatReadFile(path, whole));
    u32 interval = FrameInterval.load();
    struct Case {
        const char* Name;
        // The last two sizes count back from the end: 5 + 12 is the flag tail, 1 more cuts the
        // second volumes, and 4 + 3 more ends 3 bytes short of the message settings' end.
        size_t Size;
        u8 Result;
    } cases[] = {
        {"the system menu's one byte", 1, 1},
        {"inside the head", 12, 0},
        {"inside the identity", 100, 0},
        {"inside DG", kGlobalOffDG + 10, 0},
        {"inside the message settings", whole.size() - 5 - 12 - 4 - 3, 0},
        {"without the second voice volumes", whole.size() - 5 - 12 - 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<u8> b(whole.begin(), whole.begin() + c.Size);
        b[0] = 0;
        // The one-byte file has no second byte to write. In the longer ones 99 is a frame interval
        // that would show if the head were applied before the length was checked.
        if (c.Size > 1) b[1] = 99;
        WriteBytesFile(path, b);
        Vars.DG[0] = 9;
        EXPECT_EQ(ReadGlobalData(*s.Ctx, path, nullptr), c.Result) << c.Name;
        EXPECT_EQ(Vars.DG[0], 9) << c.Name;
        EXPECT_EQ(FrameInterval.load(), interval) << c.Name;
    }
    // A missing file is no failure: the result is 1, as for the one-byte file.
    EXPECT_EQ(ReadGlobalData(*s.Ctx, s.Game / "missing.dat", nullptr), 1);
}

TEST(GlobalData, TheFirstByteAloneIsRewrittenAndReadAtStartUp)
{
    TempDir dir;
    std::string path = dir / "g.dat";
    // A missing file becomes the one byte.
    ASSERT_TRUE(WriteGlobalFirstByte(path, 0));
    std::vector<u8> b;
    ASSERT_TRUE(PlatReadFile(path, b));
    EXPECT_EQ(b, std::vector<u8>{0});
    EXPECT_EQ(ReadStartupFlags(path), 0);
    // A whole file keeps everything after its first byte.
    std::vector<u8> file(40, 7);
    WriteBytesFile(path, file);
    ASSERT_TRUE(WriteGlobalFirstByte(path, 2));
    ASSERT_TRUE(PlatReadFile(path, b));
    file[0] = 2;
    EXPECT_EQ(b, file);
    // Only this game's file gives its settings at start-up.
    u32 interval = FrameInterval.load(), wait = EffectStepWait.load();
    // The first byte is 2 by now, yet the answer is 1, because forty bytes of other content are
    // not this game's file. The single byte 0 above was taken without an identity.
    EXPECT_EQ(ReadStartupFlags(path), 1);
    EXPECT_EQ(FrameInterval.load(), interval);
    // Loads a game so that WriteGlobalData can produce a file carrying its identity, which the
    // start-up read accepts.
    ScriptStepper s(kGlobalLines);
    s.Load();
    std::string own = s.Game / "g.dat";
    ASSERT_EQ(WriteGlobalData(*s.Ctx, own), 1);
    ASSERT_TRUE(PlatReadFile(own, file));
    file[1] = 20; // FrameInterval 20
    file[5] = 4;  // EffectStepWait 4
    WriteBytesFile(own, file);
    // Rewriting the first byte must leave the 20 and the 4 just stored in place, as the next three
    // checks show.
    ASSERT_TRUE(WriteGlobalFirstByte(own, 2));
    EXPECT_EQ(ReadStartupFlags(own), 2);
    EXPECT_EQ(FrameInterval.load(), 20u);
    EXPECT_EQ(EffectStepWait.load(), 4u);
    // These settings are global to the process, so they are put back for the tests that run after
    // this one.
    FrameInterval = interval;
    EffectStepWait = wait;
    EXPECT_EQ(ReadStartupFlags(dir / "none.dat"), 1);
}

TEST(GlobalData, CommandsSaveAndLoadAndReport)
{
    ScriptStepper s(kGlobalLines);
    // DG[2] is saved as 8, cleared and loaded, so the final 8 can come only from the file. The
    // save to a parent folder and the load of bad.dat then fail, each with one message, in that
    // order.
    s.Add(".seen 0\n[] = Num DG[2], 8\nGlobalSave \"g.dat\"\n[] = Num DG[2], 0\nGlobalLoad \"g.dat\", DI[0]\n"
          "GlobalSave \"..\\\\g.dat\"\nGlobalLoad \"bad.dat\", DI[1]\n@park:\nGOTO @park\n");
    SaveFolder = s.Game.Path;
    // The file has to exist, since ReadGlobalData reports success for a missing one; 30 bytes end
    // well before the fixed part does.
    WriteBytesFile(s.Game / "bad.dat", std::vector<u8>(30, 1));
    s.Load();
    s.RunToPark();
    EXPECT_EQ(s.TakeMessages(),
              (std::vector<std::string>{"グローバルデータのセーブに失敗しました", "グローバルデータのロードに失敗しました"}));
    EXPECT_EQ(Vars.DG[2], 8);
    // The same 2 that ReadGlobalData hands out through its third argument in the layout test.
    EXPECT_EQ(Vars.DI[0], 2);
}

} // namespace
