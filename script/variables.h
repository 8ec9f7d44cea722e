// The six variable stores of the scripts: DI, DG, DT hold signed 32-bit
// integers, SI, SG, ST 250-byte strings. DI and SI go into local saves, DG
// and SG into the global data file, DT and ST are never stored. Their sizes
// come from system.dat and are fixed for the run.
#pragma once
#include <vector>

#include "../platform/plat_types.h"
#include "script_context.h"

struct SysConfigRec;

enum VarKind : u8 { kVarDI = 0, kVarDG = 1, kVarDT = 2, kVarSI = 3, kVarSG = 4, kVarST = 5 };
constexpr u8 kVarKindCount = 6;
extern const char* const kVarKindNames[kVarKindCount];

struct StrVarRec {
    char Text[kStrVarSize] = {};
};

// Written by the script threads (and the watch window's editor).
struct VarStores {
    std::vector<i32> DI, DG, DT;
    std::vector<StrVarRec> SI, SG, ST;
};
extern VarStores Vars;

// Allocates every store, all 0 and empty; false when one cannot be allocated.
bool AllocVariables(const SysConfigRec& config);
void FreeVariables();

u32 VarCount(u8 kind);
// The variable, or null for an index outside its store (or a kind of the other sort).
i32* IntVar(u8 kind, u32 index);
char* StrVar(u8 kind, u32 index);
// The store and index of a numeric variable; false for an address in no
// store (the scratch target of a bad operand).
bool IntVarPlace(const i32* var, u8* kind, u32* index);

// Stores text (up to its first 0) into a string variable, cut to 249 bytes
// without splitting a double-byte character.
void SetStrVar(char* var, const char* text);
