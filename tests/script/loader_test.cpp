// The scenario loader: which scripts it finds, in which order, from packs
// or loose files, and the scripts it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "script/scenario_loader.h"
#include "base/engine_constants.h"
#include "base/threads.h"
#include "tests/support/script_stepper.h"

namespace fs = std::filesystem;

namespace {

// Builds a script in memory. The default body loops on one label, so it runs without reporting
// anything or reaching an end. If the assembly fails, the test fails with the assembler's error
// but goes on with the bytes it has.
std::vector<u8> ScriptBytes(u16 seen, const std::string& body = "@park:\nGOTO @park\n")
{
    ScriptAsmResult r;
    EXPECT_TRUE(AssembleScript(".seen " + std::to_string(seen) + "\n" + body, MinimalScriptKey(), r)) << r.Error;
    return r.Bytes;
}

// Writes the low byte first, so 0x01020304 is stored as 04 03 02 01. It does not check the length:
// b must have at least at + 4 bytes.
void PutU32(std::vector<u8>& b, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A refused script keeps its node in the list without data, and the suffix makes that visible in
// the comparisons.
std::vector<std::string> Names(const ScriptContext& ctx)
{
    std::vector<std::string> names;
    for (const SeenNode* n = ctx.SeenList; n; n = n->Next) names.push_back(n->FileName + (n->HasData() ? "" : " (empty)"));
    return names;
}

const char* const kMismatch0 = "[seen0000.sdt] キーコード不一致のため読み込みに失敗しました";

TEST(ScenarioLoader, RefusesScriptsThatDoNotFit)
{
    // Each Spoil breaks one thing in a valid script. The header fields used are the code start at
    // 0, the read flag count at 4, the choice point count at 8, the label table at 12 and the
    // offset of the key at 16. The first case reads only the low byte of that offset, which is
    // enough while it is below 256. Cutting to 12 bytes removes the last two fields.
    struct Case {
        const char* Name;
        std::function<void(std::vector<u8>&)> Spoil;
    } cases[] = {
        {"a wrong key byte", [](std::vector<u8>& b) { b[b[16]] ^= 1; }},
        {"a script that grew after it was built", [](std::vector<u8>& b) { b.push_back(0); }},
        {"CodeStart past the end", [](std::vector<u8>& b) { PutU32(b, 0, static_cast<u32>(b.size() + 1)); }},
        {"the key field past the end", [](std::vector<u8>& b) { PutU32(b, 16, static_cast<u32>(b.size() - 4)); }},
        {"more read flags than bytes", [](std::vector<u8>& b) { PutU32(b, 4, static_cast<u32>(b.size() + 1)); }},
        {"more choice points than bytes", [](std::vector<u8>& b) { PutU32(b, 8, static_cast<u32>(b.size() + 1)); }},
        {"a label table past the end", [](std::vector<u8>& b) { PutU32(b, 12, 0xFFFFFFFF); }},
        {"shorter than its header", [](std::vector<u8>& b) { b.resize(12); }},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        std::vector<u8> bytes = ScriptBytes(0);
        c.Spoil(bytes);
        WriteBytesFile(s.Game / "seen0000.sdt", bytes);
        // This script is valid and only shows where reading stops: it must not appear in the list.
        WriteBytesFile(s.Game / "seen0001.sdt", ScriptBytes(1));
        s.Load();
        EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{kMismatch0}) << c.Name;
        EXPECT_TRUE(s.Ctx->EngineEnd.load()) << c.Name;
        EXPECT_EQ(EngineExitStatus.load(), kExitScriptFatal) << c.Name;
        // Loose files: reading stops at the refused one, which keeps its place.
        EXPECT_EQ(Names(*s.Ctx), std::vector<std::string>{"seen0000.sdt (empty)"}) << c.Name;
    }
}

TEST(ScenarioLoader, AcceptedScriptGetsItsTables)
{
    ScriptStepper s;
    s.Add(".seen 3\n.kidoku 7\n.selkidoku 2\n@a:\nGOTO @a\n@b:\nR\n");
    s.Load(3);
    const SeenNode* n = FindSeen(*s.Ctx, 3);
    // Asserted because the lines below follow the pointer.
    ASSERT_TRUE(n && n->HasData());
    // The tables take their sizes from the .kidoku and .selkidoku lines and start with every flag
    // at zero.
    EXPECT_EQ(n->KidokuTable, std::vector<u8>(7, 0));
    EXPECT_EQ(n->SelKidokuTable, std::vector<u32>(2, 0));
    ASSERT_EQ(n->Labels.size(), 2u);
    EXPECT_EQ(n->Labels[0].Name, "a");
    EXPECT_EQ(n->Labels[1].Name, "b");
    // Label offsets count from CodeStart, so the two are added to get a position in the script's
    // bytes.
    EXPECT_EQ(n->CodeStart + n->Labels[1].CodeOffset, s.Place(3, "b"));
    EXPECT_FALSE(s.Ctx->EngineEnd.load());
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(ScenarioLoader, LooseFilesInNameOrderWithoutRegardToCase)
{
    ScriptStepper s;
    WriteBytesFile(s.Game / "seen05.sdt", ScriptBytes(5, "@park:\nGOTO @park\n"));
    // Two files carry the number 5. This one jumps to a script that does not exist, so the message
    // after Run shows that it was the one started; the other would loop without a word.
    WriteBytesFile(s.Game / "SEEN0005.SDT", ScriptBytes(5, "Jump 9\n"));
    WriteBytesFile(s.Game / "seen0000.sdt", ScriptBytes(0));
    WriteBytesFile(s.Game / "seen12345.sdt", ScriptBytes(1)); // five characters: not a script
    WriteBytesFile(s.Game / "xseen0001.sdt", ScriptBytes(1));
    s.Load(5);
    // Plain byte order would put the capital SEEN0005 before seen0000. With case ignored, seen0000
    // is first and 0005 comes before 05.
    EXPECT_EQ(Names(*s.Ctx), (std::vector<std::string>{"seen0000.sdt", "SEEN0005.SDT", "seen05.sdt"}));
    // The first script of a number in load order is the one reached.
    EXPECT_EQ(FindSeen(*s.Ctx, 5)->FileName, "SEEN0005.SDT");
    s.Run(10);
    EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{"ジャンプ先テキストデータが見つかりません　『seen0009』"});
}

TEST(ScenarioLoader, NoScriptAtAll)
{
    ScriptStepper s;
    s.Load();
    EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{"テキストデータの読み込みに失敗しました"});
    EXPECT_TRUE(s.Ctx->EngineEnd.load());
    EXPECT_EQ(EngineExitStatus.load(), kExitScriptFatal);
    // No node is made when nothing is found, so the list is empty rather than holding an empty
    // entry.
    EXPECT_EQ(s.Ctx->SeenList, nullptr);
}

TEST(ScenarioLoader, ScriptsFromPacks)
{
    ScriptStepper s("ScenarioFolder = scn\nCgFolder = cg\n");
    std::vector<u8> refused = ScriptBytes(2);
    // Flips one bit of the key, as in the refusal test, so that this script fails inside the pack.
    refused[refused[16]] ^= 1;
    // The pack mixes in a text file, which is skipped, and intro.sdt, which is accepted although
    // its name would not match the pattern for loose files. Having no number, it becomes script 0.
    WriteBytesFile(s.Game / "scn.dat", BuildPack({{"seen0001.sdt", ScriptBytes(1, "Jump 9\n")},
                                                  {"notes.txt", {1, 2, 3}},
                                                  {"seen0002.sdt", refused},
                                                  {"intro.sdt", ScriptBytes(0)}}));
    // A later pack replaces a member of the same name where it stood.
    WriteBytesFile(s.Game / "scn_add.dat", BuildPack({{"seen0001.sdt", ScriptBytes(1)}, {"seen0004.sdt", ScriptBytes(4)}}));
    // A pack with no members is enough to set the flag of its folder; the mask folder has no pack
    // and its flag stays 0.
    WriteBytesFile(s.Game / "cg.dat", BuildPack({}));
    fs::create_directories(s.Game / "scn");
    WriteBytesFile(s.Game / "scn/seen0007.sdt", ScriptBytes(7)); // loose files are not read
    s.Load(1);
    // Unlike loose files, a refused script in a pack does not stop the reading: intro.sdt and
    // seen0004.sdt still follow the empty entry. seen0001.sdt keeps its first place although the
    // later pack replaced it.
    EXPECT_EQ(Names(*s.Ctx),
              (std::vector<std::string>{"seen0001.sdt", "seen0002.sdt (empty)", "intro.sdt", "seen0004.sdt"}));
    EXPECT_EQ(FindSeen(*s.Ctx, 0)->FileName, "intro.sdt");
    EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{"[seen0002.sdt] キーコード不一致のため読み込みに失敗しました"});
    EXPECT_TRUE(s.Ctx->EngineEnd.load());
    EXPECT_EQ(PackFlags[kFolderScenario], 1);
    EXPECT_EQ(PackFlags[kFolderCg], 1);
    EXPECT_EQ(PackFlags[kFolderMsk], 0);
}

TEST(ScenarioLoader, PackWithoutScriptsFallsBackToLooseFiles)
{
    ScriptStepper s("ScenarioFolder = scn\n");
    // The pack exists but holds no script, so the folder of the same name is read instead, and
    // without any message.
    WriteBytesFile(s.Game / "scn.dat", BuildPack({{"bg.cg", {1}}}));
    fs::create_directories(s.Game / "scn");
    WriteBytesFile(s.Game / "scn/seen0000.sdt", ScriptBytes(0));
    s.Load();
    EXPECT_EQ(Names(*s.Ctx), std::vector<std::string>{"seen0000.sdt"});
    EXPECT_FALSE(s.Ctx->EngineEnd.load());
    EXPECT_TRUE(s.TakeMessages().empty());
}

// The number is read from the digits after "seen" up to the first character that is not a digit,
// so seen01a2 gives 1; no digits or another beginning gives 0. The pattern is a separate test: up
// to four characters may stand between "seen" and ".sdt", even none, but not a dot, which is why
// seen00.1.sdt does not match.
TEST(ScenarioLoader, SeenNumbers)
{
    struct Case {
        const char* Name;
        u16 Number;
    } cases[] = {{"seen0012.sdt", 12}, {"seen12.sdt", 12}, {"SEEN9999.SDT", 9999}, {"intro.sdt", 0}, {"seen", 0},
                 {"seen01a2.sdt", 1}};
    for (const Case& c : cases) EXPECT_EQ(SeenNumberFromName(c.Name), c.Number) << c.Name;
    struct Match {
        const char* Name;
        bool Matches;
    } matches[] = {{"seen0001.sdt", true}, {"Seen0001.SDT", true}, {"seen1.sdt", true},  {"seen.sdt", true},
                   {"seen12345.sdt", false}, {"seen0001.sd", false}, {"seen00.1.sdt", false}, {"xseen0001.sdt", false}};
    for (const Match& m : matches) EXPECT_EQ(MatchesSeenPattern(m.Name), m.Matches) << m.Name;
}

} // namespace
