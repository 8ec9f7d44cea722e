// The layer command bench.
#include "layer_bench.h"

#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "script/scenario_loader.h"
#include "script/ani_start.h"
#include "script/dispatcher.h"
#include "script/frame_table.h"
#include "base/config.h"
#include "tools/picture_tools.h"

std::vector<PlayerStartSeen> LayerBench::Starts;
std::vector<u16> LayerBench::SequenceStarts;

namespace {

const char* const kBenchLines = "ObjKazu = 8\nObjStockB = 4\nObjStockC = 8\nMskKazu = 2\nCgbKazu = 8\n";

void RecordStart(u16 layer, const AniMoveStart& start) { LayerBench::Starts.push_back({layer, start.File}); }
void RecordSequenceStart(u16 layer) { LayerBench::SequenceStarts.push_back(layer); }

void WritePicture(const std::string& path, u32 w, u32 h, u32 colour, bool image)
{
    std::vector<u8> file;
    PlatImage img = MakeImage(w, h, [colour](u32, u32) { return colour; });
    std::vector<u8> png;
    // The image form needs the PNG bytes; if the encoding fails, the picture is written in the
    // plain form instead.
    if (image && PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png)) BuildCg01(png, {}, file);
    else BuildCg00(img, nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

SceneConfig BenchScene()
{
    SceneConfig c;
    c.W = 64;
    c.H = 48;
    c.CgSlots = 8;
    return c;
}

} // namespace

LayerBench::LayerBench(const std::string& extraSysDat) : Stepper(kBenchLines + extraSysDat)
{
    // Keeps the settings the stepper was made with, bench lines and extraSysDat included, over the
    // making of the scene.
    SysConfigRec game = SysConfig;
    Scene = std::make_unique<TestScene>(BenchScene());
    SysConfig = game;
    Starts.clear();
    // The launchers are global function pointers, so the old ones are kept for the destructor to
    // put back.
    EngineLauncher = LaunchAniPlayer;
    LaunchAniPlayer = RecordStart;
    SequenceStarts.clear();
    SequenceLauncher = LaunchAniPlay;
    LaunchAniPlay = RecordSequenceStart;
    WritePicture(File("red.cg"), 16, 8, kBenchRed, false);
    WritePicture(File("blue.cg"), 8, 4, kBenchBlue, false);
    WritePicture(File("green.cg"), 32, 16, kBenchGreen, true);
}

LayerBench::~LayerBench()
{
    LaunchAniPlayer = EngineLauncher;
    LaunchAniPlay = SequenceLauncher;
    // Members go in reverse order, which would end the scene before the stepper; the scenario is
    // therefore unloaded here, while the scene still exists.
    if (Stepper.Loaded) UnloadScenario(*Stepper.Ctx);
    Stepper.Loaded = false;
    Scene.reset();
}

std::vector<std::string> LayerBench::Run(const std::string& body, const std::function<void()>& setup)
{
    // The body runs into a command that jumps to itself, so a Pc at park means that every line
    // before it is done.
    Stepper.Add(".seen 0\n" + body + "\n@park:\nGOTO @park\n");
    Stepper.Load();
    if (setup) setup();
    u32 park = Stepper.Place(0, "park");
    // The bound of 1000 commands ends a body that loops; such a body, or one that ends the engine
    // early, leaves Pc elsewhere and fails the check below with its text.
    for (u32 i = 0; i < 1000 && !Stepper.Ctx->EngineEnd && Stepper.Main().Pc != park; ++i)
        RunScriptCommand(*Stepper.Ctx, 0);
    EXPECT_EQ(Stepper.Main().Pc, park) << body;
    return Stepper.TakeMessages();
}
