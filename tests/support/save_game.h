// A game for the save and load tests: the stepper's script context over a
// test scene of 8 layers (the message window's range 4..7), 2 CG slots, 2
// masks, 3 sound channels and a backlog of 8 records, its save folder the
// game folder, with the pictures red.cg (16x8) and blue.cg (8x4), and the
// paint pass running on a thread of its own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/paint_runner.h"
#include "tests/support/scene.h"
#include "tests/support/script_stepper.h"

// The test scene of the save game.
SceneConfig SaveGameScene();

struct SaveGame {
    // extraSysDat: more system.dat lines; scene: the screen and tables they
    // describe.
    explicit SaveGame(const std::string& extraSysDat = "", const SceneConfig& scene = SaveGameScene());
    ~SaveGame();

    ScriptContext& Ctx() { return *Stepper.Ctx; }
    std::string File(const std::string& name) { return Stepper.Game / name; }
    std::vector<u8> Bytes(const std::string& name);
    // Builds the temporary save and copies it to the slot from C++, as the
    // commands do; false when either fails.
    bool Save(const std::string& slot, u16 thumbW = 16, u16 thumbH = 12);

    ScriptStepper Stepper;
    std::unique_ptr<TestScene> Scene;
    // Disp waits for the paint pass to take its frame.
    std::unique_ptr<PaintRunner> Painter;
};

constexpr u32 kSaveRed = 0xFF0000, kSaveBlue = 0x0000FF;

// The lines of the save game's system.dat after the minimal game's.
extern const char* const kSaveGameLines;
