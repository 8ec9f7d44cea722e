// The local save's link to the records of every subsystem: one pair of
// functions per record, from the engine into the save image and back. A
// subsystem whose own record comes with its commands (the sound channels)
// is kept here in its
// stored form, from its defaults, so that a save made now loads later and
// its commands connect by replacing the pair.
//
// Written and read by the script threads under InputLock (the save and
// load run there).
#pragma once
#include <vector>

#include "local_save_image.h"

struct SaveHeldState {
    std::vector<SavedChannelRec> Channels; // SoundChannelKazu
};
extern SaveHeldState SaveHeld;

// The held records from their defaults, sized from SysConfig (the sound
// channels with their presets); false when a table cannot be allocated.
bool ResetSaveHeld();

// Engine to image and image to engine, one pair per record.
void StoreKeyTable(KeyTableStored& out);
void RestoreKeyTable(const KeyTableStored& in);
void StoreButtons(LocalSaveImage& img);
void RestoreButtons(const LocalSaveImage& img);
// Load step 8: every button inactive, the counts 0, the pushed sets and the
// key-input stack freed.
void ClearButtonsAndKeyStack();
// The backlog ring of the script context. A restored record whose name or
// text position lies outside its script comes back empty.
void StoreBakLog(const ScriptContext& context, LocalSaveImage& img);
void RestoreBakLog(ScriptContext& context, const LocalSaveImage& img);
// Load step 9: every record emptied, head and count 0.
void ClearBakLog(ScriptContext& context);
void StoreChannels(LocalSaveImage& img);
// False when a sound the save plays again cannot be played.
bool RestoreChannels(const LocalSaveImage& img);
void StoreMsgState(const ScriptContext& context, SavedMsgState& out);
// Restores rows 9 to 12 and 15; a new font face makes the game fonts again,
// and the message drawers are made again for the restored style and line
// advance.
void RestoreMsgState(ScriptContext& context, const SavedMsgState& in);
// The message drawer's shadow switch (1 while there is no drawer).
u8 MsgShadowOf(const ScriptContext& context);

// The ring index of the i-th oldest of count complete records before head:
// (head - count + i) modulo max, a non-negative remainder.
u32 BakLogRingIndex(u32 head, u32 count, u32 i, u32 max);
