// The variable stores.
#include "variables.h"

#include <cstring>
#include <functional>

#include "../platform/plat_text.h"
#include "../base/alloc.h"
#include "../base/config.h"

VarStores Vars;
// In the order of the VarKind values, so a kind indexes its own name.
const char* const kVarKindNames[kVarKindCount] = {"DI", "DG", "DT", "SI", "SG", "ST"};

bool AllocVariables(const SysConfigRec& c)
{
    // The chain stops at the first failure, leaving the stores after it untouched.
    return AllocTable(Vars.DI, c.DIKazu) && AllocTable(Vars.DG, c.DGKazu) && AllocTable(Vars.DT, c.DTKazu) &&
           AllocTable(Vars.SI, c.SIKazu) && AllocTable(Vars.SG, c.SGKazu) && AllocTable(Vars.ST, c.STKazu);
}

// Replaces every vector with an empty one; pointers obtained from IntVar or StrVar are invalid
// afterwards.
void FreeVariables() { Vars = VarStores{}; }

u32 VarCount(u8 kind)
{
    switch (kind) {
    case kVarDI: return static_cast<u32>(Vars.DI.size());
    case kVarDG: return static_cast<u32>(Vars.DG.size());
    case kVarDT: return static_cast<u32>(Vars.DT.size());
    case kVarSI: return static_cast<u32>(Vars.SI.size());
    case kVarSG: return static_cast<u32>(Vars.SG.size());
    case kVarST: return static_cast<u32>(Vars.ST.size());
    }
    return 0;
}

i32* IntVar(u8 kind, u32 index)
{
    std::vector<i32>* store = kind == kVarDI ? &Vars.DI : kind == kVarDG ? &Vars.DG : kind == kVarDT ? &Vars.DT : nullptr;
    return store && index < store->size() ? &(*store)[index] : nullptr;
}

// Tests the address against each integer store's half-open range. For the address of DG's element
// 5, DI does not match, then DG does, giving kind 1 and index 5. When nothing matches, kind and
// index keep their old values.
bool IntVarPlace(const i32* var, u8* kind, u32* index)
{
    for (u8 k = kVarDI; k <= kVarDT; ++k) {
        // Null for an empty store, which is then skipped.
        const i32* first = IntVar(k, 0);
        // Pointers of different stores are ordered only through std::less.
        if (first && !std::less<const i32*>{}(var, first) && std::less<const i32*>{}(var, first + VarCount(k))) {
            *kind = k;
            *index = static_cast<u32>(var - first);
            return true;
        }
    }
    return false;
}

char* StrVar(u8 kind, u32 index)
{
    std::vector<StrVarRec>* store =
        kind == kVarSI ? &Vars.SI : kind == kVarSG ? &Vars.SG : kind == kVarST ? &Vars.ST : nullptr;
    return store && index < store->size() ? (*store)[index].Text : nullptr;
}

// The target must have room for kStrVarSize bytes, as StrVar's results do, and text must not be
// null because strlen reads it.
void SetStrVar(char* var, const char* text) { CopyCp932(var, kStrVarSize, text, std::strlen(text)); }
