// A bench for the layer commands: the stepper's script context over a test
// scene of 8 layers (the message window's range 4..7) and 8 CG slots, with
// the pictures red.cg (16x8, VANUCG00), blue.cg (8x4, VANUCG00) and
// green.cg (32x16, VANUCG01) in its game folder. A script runs command by
// command on the test's thread, without a paint pass, so that the layer
// records are seen as the commands left them. Animation and frame-sequence
// players are not started: their starts are recorded.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/ani_move.h"
#include "tests/support/scene.h"
#include "tests/support/script_stepper.h"

constexpr u32 kBenchRed = 0xFF0000, kBenchBlue = 0x0000FF, kBenchGreen = 0x00FF00;

struct PlayerStartSeen {
    u16 Layer;
    std::string File;
};

struct LayerBench {
    explicit LayerBench(const std::string& extraSysDat = "");
    ~LayerBench();

    // Runs body (script lines) command by command up to its end; setup runs
    // after the load, before the first command. Returns the messages shown.
    std::vector<std::string> Run(const std::string& body, const std::function<void()>& setup = nullptr);
    ObjLayer& Layer(u32 n) { return TheCompositor.LayerArray[n]; }
    CgSlot& Slot(u32 n) { return TheCompositor.CgTable[n]; }
    std::string File(const std::string& name) { return Stepper.Game / name; }

    ScriptStepper Stepper;
    std::unique_ptr<TestScene> Scene;
    // Player starts since the bench was made, in order.
    static std::vector<PlayerStartSeen> Starts;
    void (*EngineLauncher)(u16, const AniMoveStart&) = nullptr;
    // Frame-sequence player starts (their layers) since the bench was made.
    static std::vector<u16> SequenceStarts;
    void (*SequenceLauncher)(u16) = nullptr;
};
