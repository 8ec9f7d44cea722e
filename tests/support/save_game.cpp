// The save game fixture.
#include "save_game.h"

#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_path.h"
#include "script/local_save.h"
#include "script/scenario_loader.h"
#include "base/config.h"
#include "base/start_state.h"
#include "tools/picture_tools.h"

const char* const kSaveGameLines = "ObjKazu = 8\nObjStockB = 4\nObjStockC = 8\nMskKazu = 2\nCgbKazu = 2\n"
                                   "BakLogKazuMax = 8\nSoundChannelKazu = 3\nBgmChannelNo = 0\nKoeChannelNo = 1\n"
                                   "KoeVolumeKazu = 4\n";

namespace {

void WritePicture(const std::string& path, u32 w, u32 h, u32 colour)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(w, h, [colour](u32, u32) { return colour; }), nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

} // namespace

SceneConfig SaveGameScene()
{
    SceneConfig c;
    c.W = 64;
    c.H = 48;
    c.Layers = 8;
    c.MsgStart = 4;
    c.MsgEnd = 8;
    c.Masks = 2;
    c.CgSlots = 2;
    return c;
}

SaveGame::SaveGame(const std::string& extraSysDat, const SceneConfig& scene) : Stepper(kSaveGameLines + extraSysDat)
{
    // The scene's window starts from a configuration of its own; the game's
    // is put back once the screen is set up for the same sizes.
    SysConfigRec game = SysConfig;
    Scene = std::make_unique<TestScene>(scene);
    SysConfig = game;
    Painter = std::make_unique<PaintRunner>();
    SaveFolder = Stepper.Game.Path;
    LoadSettleMs = 0;
    WritePicture(File("red.cg"), 16, 8, kSaveRed);
    WritePicture(File("blue.cg"), 8, 4, kSaveBlue);
}

SaveGame::~SaveGame()
{
    LoadSettleMs = kLoadSettleMs;
    // The scenario goes before the screen it drew on.
    if (Stepper.Loaded) UnloadScenario(*Stepper.Ctx);
    Stepper.Loaded = false;
    Painter.reset();
    Scene.reset();
}

std::vector<u8> SaveGame::Bytes(const std::string& name)
{
    std::vector<u8> out;
    EXPECT_TRUE(PlatReadFile(File(name), out)) << name;
    return out;
}

bool SaveGame::Save(const std::string& slot, u16 thumbW, u16 thumbH)
{
    return CreateLocalSave(Ctx(), JoinPath(SaveFolder, kTempSaveName), thumbW, thumbH) &&
           CopySaveSnapshot(Ctx(), File(slot));
}
