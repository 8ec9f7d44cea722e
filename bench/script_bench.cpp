// The interpreter's throughput on a tight loop of arithmetic, comparison and
// jump commands (unpaced: with the main process alone every command is a
// scheduler pass, prologue and epilogue included), outside debug mode, in
// debug mode with the trace only and with the CSV log as well; and the load
// of a scenario of 2,000 scripts in one 10 MB pack.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "debug/dev_texts.h"
#include "debug/watch.h"
#include "gfx/data_pack.h"
#include "platform/plat_file.h"
#include "script/commands/command_table.h"
#include "script/scenario_loader.h"
#include "script/script_context.h"
#include "script/script_thread.h"
#include "script/trace.h"
#include "script/variables.h"
#include "script_asm.h"
#include "base/dev_settings.h"
#include "base/config.h"
#include "base/start_state.h"
#include "sysdat_text.h"

namespace {

const ScriptKey kKey{"BENCHKEY", 5};

std::string MakeGameFolder(const std::string& extra)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vanu-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return "";
    SysDatText parsed;
    std::string error;
    ParseSysDatText("GameTitle = Bench\nGameIdText = bench\nGameScreenW = 64\nGameScreenH = 48\nKeyCode = BENCHKEY\n"
                    "DIKazu = 16\n" + extra,
                    parsed, error);
    SysConfig = parsed.Config;
    ExeFolder = tmpl;
    SetDataGameFolder(tmpl);
    StartSeenNo = 0;
    // What start-up hands the interpreter.
    RegisterCommandIndex();
    RegisterDebugHooks();
    return tmpl;
}

// Debug mode from a developer settings file: 0 off, 1 the trace, 2 the
// trace and the CSV log.
void SetDebugMode(const std::string& folder, int64_t mode)
{
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    InitDebugGate();
    if (mode == 0) return;
    std::filesystem::create_directories(folder + "/Vanu_Debug");
    std::string ini = "[Debug]\r\nDebugKey=" + DeveloperKeyFor("BENCHKEY") + "\r\nDebugON=1\r\nVanuLog=" +
                      (mode == 2 ? "1" : "0") + "\r\n";
    PlatWriteFileSafe(folder + "/Vanu_Debug/Vanu_Debug.ini", ini.data(), ini.size());
    ReadDeveloperSettings("");
}

// The tight loop as script 0 of the folder, loaded.
std::unique_ptr<ScriptContext> LoadLoop(const std::string& folder)
{
    std::string error;
    AssembleScriptFile(".seen 0\n"
                       "@top:\n"
                       "[] = [+-*/%&|^] Num DI[0], DI[0] + 1\n"
                       "if{ DI[0] < 2000000000\n"
                       "}\n"
                       "GOTO @top\n",
                       kKey, folder, error);
    auto ctx = std::make_unique<ScriptContext>();
    LoadScenario(*ctx);
    return ctx;
}

void TimeLoop(benchmark::State& state, ScriptContext& ctx)
{
    for (auto _ : state) RunSchedulerPass(ctx);
    state.SetItemsProcessed(state.iterations());
    state.counters["commands/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (ctx.EngineEnd || Vars.DI[0] == 0) state.SkipWithError("the loop did not run");
}

void EndLoop(std::unique_ptr<ScriptContext> ctx, const std::string& folder)
{
    UnloadScenario(*ctx);
    CloseDebugTools();
    FreeDebugGate();
    std::filesystem::remove_all(folder);
}

void Interpreter(benchmark::State& state)
{
    std::string folder = MakeGameFolder("");
    SetDebugMode(folder, state.range(0));
    std::unique_ptr<ScriptContext> ctx = LoadLoop(folder);
    TimeLoop(state, *ctx);
    if ((ctx->DebugOn != 0) != (state.range(0) != 0)) state.SkipWithError("debug mode is not as asked");
    EndLoop(std::move(ctx), folder);
}
BENCHMARK(Interpreter)->ArgName("debug")->Arg(0)->Arg(1)->Arg(2);

// The same loop in debug mode with the watch window holding 100 numeric
// variables (DI[0], which the loop changes, and DG[1] to DG[99]): every
// command is compared against all of them.
void InterpreterWatched(benchmark::State& state)
{
    std::string folder = MakeGameFolder("DGKazu = 100\n");
    SetDebugMode(folder, 1);
    std::unique_ptr<ScriptContext> ctx = LoadLoop(folder);
    WatchOpen();
    WatchAdd(1, "0");
    for (int i = 1; i < 100; ++i) WatchAdd(0, std::to_string(i).c_str());
    if (WatchSnapshot().Lines.size() != 100) state.SkipWithError("the watch list is not full");
    TimeLoop(state, *ctx);
    if (WatchSnapshot().Lines[0].rfind("000 DI[0] = ", 0) != 0) state.SkipWithError("the change was not marked");
    EndLoop(std::move(ctx), folder);
}
BENCHMARK(InterpreterWatched);

// The flag text at its full 500,000 bytes: 25,000 named DI flags.
void FlagText(benchmark::State& state)
{
    std::string folder = MakeGameFolder("DIKazu = 25000\n");
    std::string ini = "[DebugDefine_FlgLocal]\r\nFList_FlgLocal_Kazu=25000\r\n";
    for (int i = 1; i <= 25000; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "FList_FlgLocal_%04d=", i);
        ini += key + std::to_string(i - 1) + ":flag_name\r\n";
    }
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    InitDebugGate();
    std::filesystem::create_directories(folder + "/Vanu_Debug");
    ini = "[Debug]\r\nDebugKey=" + DeveloperKeyFor("BENCHKEY") + "\r\nDebugON=1\r\n" + ini;
    PlatWriteFileSafe(folder + "/Vanu_Debug/Vanu_Debug.ini", ini.data(), ini.size());
    ReadDeveloperSettings("");
    AllocVariables(SysConfig);
    for (auto _ : state) {
        DumpFlagInfo();
        benchmark::DoNotOptimize(FlagInfoText.data());
    }
    if (strnlen(FlagInfoText.data(), FlagInfoText.size()) + 1 < FlagInfoText.size() - 100)
        state.SkipWithError("the flag text is not full");
    FreeVariables();
    CloseDebugTools();
    FreeDebugGate();
    std::filesystem::remove_all(folder);
}
BENCHMARK(FlagText)->Unit(benchmark::kMillisecond);

void Load2000Scripts(benchmark::State& state)
{
    std::string folder = MakeGameFolder("ScenarioFolder = scn\n");
    std::string text = ".seen 0\n";
    for (int i = 0; i < 20; ++i) text += "@label" + std::to_string(i) + ":\n";
    for (int i = 0; i < 236; ++i) text += "[] = [+-*/%&|^] Num DI[1], DI[1] + " + std::to_string(i) + "\n";
    text += "@park:\nGOTO @park\n";
    ScriptAsmResult r;
    AssembleScript(text, kKey, r);
    std::vector<std::pair<std::string, std::vector<u8>>> members;
    char name[16];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(name, sizeof name, "seen%04d.sdt", i);
        members.emplace_back(name, r.Bytes);
    }
    std::vector<u8> pack = BuildPack(members);
    PlatWriteFileSafe(folder + "/scn.dat", pack.data(), pack.size());
    for (auto _ : state) {
        ScriptContext ctx;
        LoadScenario(ctx);
        if (ctx.EngineEnd) state.SkipWithError("the scenario did not load");
        UnloadScenario(ctx);
    }
    state.counters["pack MB"] = static_cast<double>(pack.size()) / (1 << 20);
    std::filesystem::remove_all(folder);
}
BENCHMARK(Load2000Scripts)->Unit(benchmark::kMillisecond);

} // namespace
