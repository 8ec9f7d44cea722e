// The single-threaded stepper: a game folder with scripts in the text form,
// loaded into a script context and run pass by pass on the test's thread,
// with the messages it shows collected.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/script_context.h"
#include "script_asm.h"
#include "test_game.h"

struct ScriptStepper {
    // extraSysDat: more system.dat lines after the minimal game's; variable
    // stores of 16 each unless given.
    explicit ScriptStepper(const std::string& extraSysDat = "");
    ~ScriptStepper();

    // Adds a script (its text has a .seen line); returns its places.
    const std::map<std::string, u32>& Add(const std::string& text);
    void Load(u16 startSeen = 0);
    // Runs passes until the engine ends or max passes have run; returns the
    // passes run.
    u32 Run(u32 maxPasses = 1000);
    void Pass();
    // Runs until the main process stands at the place "park" of that script
    // (or the engine ends, or maxPasses have run).
    void RunToPark(u16 seen = 0, u32 maxPasses = 2000);
    // The variables that are not 0 or empty, one "DI[3]=7" line each (as
    // save-state writes them).
    std::string VariableText() const;

    ProcRecord& Main() { return *Ctx->ProcSlots[0].Rec; }
    // The messages shown since the last call (UTF-8).
    std::vector<std::string> TakeMessages();
    // A place of a script: its byte offset in the file.
    u32 Place(u16 seen, const std::string& name) { return Places.at(seen).at(name); }

    TempDir Game;
    std::unique_ptr<ScriptContext> Ctx;
    std::map<u16, std::map<std::string, u32>> Places;
    bool Capturing = false;
    bool Loaded = false;
};

// The bytes of one command's operands: the code of a one-command script
// after its opcode.
std::vector<u8> OperandBytes(const std::string& commandLine);

// Resets the engine-wide flags the script core reads and writes; the first
// call also registers what start-up registers for the interpreter.
void ResetScriptGlobals();
