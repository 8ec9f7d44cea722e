// A backlog screen at 1280 x 720: five records, each a name and a text of
// 100 characters, drawn into one page from StartBakLog to EndBakLog. The page
// holds RenderLock meanwhile, so the time is what painting waits.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "gfx/compositor.h"
#include "gfx/data_pack.h"
#include "script/commands/command_table.h"
#include "script/dispatcher.h"
#include "script/scenario_loader.h"
#include "script/script_context.h"
#include "script_asm.h"
#include "base/config.h"
#include "base/start_state.h"
#include "sysdat_text.h"
#include "tests/support/scene.h"

namespace {

// The same key text stands as KeyCode in the settings below, and both assembler calls take this
// key.
const ScriptKey kKey{"BENCHKEY", 5};
constexpr u32 kRecords = 5;

// 100 characters: 50 double-byte ones and 50 letters.
std::string HundredCharacters()
{
    std::string t;
    for (int i = 0; i < 50; ++i) t += "あ";
    // The letters run from a to z and then from a to x, since i % 26 starts over at i = 26.
    for (int i = 0; i < 50; ++i) t += char('a' + i % 26);
    return t;
}

void BacklogScreen(benchmark::State& state)
{
    // mkdtemp writes the unique name over the six X in place, so the path is kept in a writable
    // string.
    std::string folder = (std::filesystem::temp_directory_path() / "vanu-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return state.SkipWithError("no folder");
    SysDatText parsed;
    std::string error;
    ParseSysDatText("GameTitle = Bench\nGameIdText = bench\nGameScreenW = 1280\nGameScreenH = 720\n"
                    "KeyCode = BENCHKEY\nDIKazu = 16\nObjKazu = 8\nObjStockB = 4\nObjStockC = 8\n"
                    "BakLogKazuMax = 8\n",
                    parsed, error);
    SysConfig = parsed.Config;
    SysConfigRec game = SysConfig;
    SceneConfig sc;
    sc.W = 1280;
    sc.H = 720;
    auto scene = std::make_unique<TestScene>(sc);
    // Puts the parsed settings back after the scene is built, so the script is loaded and run with
    // them whatever the scene's set-up left in SysConfig.
    SysConfig = game;
    ExeFolder = folder;
    SetDataGameFolder(folder);
    StartSeenNo = 0;
    RegisterCommandIndex(); // as start-up does

    // The recorded pages stand after the loop, which never runs them.
    std::string script = ".seen 0\n@top:\n"
                         "StartBakLog 1, 1280, 720, 255, 255, 255, 24, 0, 400, 2, 2, 60, 0, 0, 0\n";
    // Counts 4, 3, 2, 1, 0, so the oldest record is drawn first. The test comes before the
    // decrement, which lets the unsigned n stop at 0.
    for (u32 n = kRecords; n-- > 0;)
        script += "BakLogName " + std::to_string(n) + "\nBakLogNextLine\nBakLogText " + std::to_string(n) +
                  "\nBakLogNextLine\nBakLogNextLine\n";
    script += "EndBakLog\n%end:\nGOTO @top\n";
    for (u32 n = 0; n < kRecords; ++n)
        script += "%name" + std::to_string(n) + ":\nMSGWNDNAME \"名前" + std::to_string(n) + "\"\n%text" +
                  std::to_string(n) + ":\nMSGWNDTEXT " + std::to_string(n + 1) + ", \"" + HundredCharacters() +
                  "\"\nR\n";
    ScriptAsmResult asmResult;
    // Both calls get the same script and key: the first yields the label places used below, the
    // second puts the script into the folder for LoadScenario.
    if (!AssembleScript(script, kKey, asmResult) ||
        !AssembleScriptFile(script, kKey, folder, error))
        return state.SkipWithError("the script does not assemble");
    auto ctx = std::make_unique<ScriptContext>();
    LoadScenario(*ctx);
    for (u32 n = 0; n < kRecords; ++n) {
        // Record n counts back from the newest.
        BakLogRec& r = ctx->BakLogTable[kRecords - 1 - n];
        // Record 0, the newest, goes to entry 4 and record 4 to entry 0.
        r.Seen = 0;
        r.NamePos = i32(asmResult.Places.at("name" + std::to_string(n)) + 2);
        r.TextPos = i32(asmResult.Places.at("text" + std::to_string(n)) + 2);
    }
    // One past the newest entry; five records stay below the BakLogKazuMax of 8.
    ctx->BakLogHead = kRecords;
    ctx->BakLogCount = kRecords;
    u32 end = asmResult.Places.at("end");
    ProcRecord& main = *ctx->ProcSlots[0].Rec;
    for (auto _ : state) {
        // The page before left Pc at end, so each iteration must set it back to top.
        main.Pc = asmResult.Places.at("top");
        auto t0 = std::chrono::steady_clock::now();
        while (main.Pc != end && !ctx->EngineEnd) RunScriptCommand(*ctx, 0);
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // Runs after t1 is read, so it is not part of the reported time.
        UpdateFrameBytes(0, kFrameOpen | kFrameCommit);
    }
    // Once EngineEnd is set the command loop exits at once, and the times would no longer be those
    // of a page.
    if (ctx->EngineEnd) state.SkipWithError("the page ended the engine");
    UnloadScenario(*ctx);
    // Destroys the scene now, not at the end of the function, so that it is gone before the folder
    // is deleted.
    scene.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BacklogScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
