// Layers that show a CG buffer by link. A linked state's Cg is a copy of the
// slot's picture record (CgSlotNo = the slot); a state whose unrotated
// picture is the slot's (UnrotatedSlotNo = the slot, after a spin of a
// linked state) counts as linked too. The records are copied again after
// every replacement of the slot's picture, so that no state ever holds a
// released one, and dropped before the slot is released.
#pragma once
#include <vector>

#include "../gfx/cg_buffer.h"
#include "../platform/plat_types.h"

struct ScriptContext;
struct ObjHalf;

// A CG buffer operand is the low 16 bits of the integer, taken unsigned.
inline u16 CgSlotOperand(i32 value) { return static_cast<u16>(value); }
// True for a slot of the table; otherwise reports "指定ＣＧバッファ番号「%d」
// が範囲外です" with the 16-bit number and the command is to be skipped.
bool CheckCgSlot(ScriptContext& context, u16 slot);
// The slot record; slot has been checked. Under RenderLock.
CgSlot& CgSlotAt(u16 slot);

struct SlotLink {
    u16 Layer = 0;
    u8 Half = 0;
};
using SlotLinkList = std::vector<SlotLink>;

// Before the picture of a slot is replaced: every state linked to it is
// marked for the update (batch opened, layer dirty, its area repainted) and
// loses what it made from the old picture (a rotated copy, the spin angle);
// a state linked through its unrotated picture becomes a plain link. The
// states hold no picture until RefreshSlotLinks. Under RenderLock.
SlotLinkList MarkSlotLinks(u16 slot);
// After the replacement: each marked state shows the slot's picture as it
// is now (nothing when the slot is empty); rectangles are kept. Under
// RenderLock, the same hold as MarkSlotLinks.
void RefreshSlotLinks(const SlotLinkList& links, u16 slot);
// Before a slot is released: every state linked to it is reset, and a shown
// layer among them is hidden at the next Disp. Under RenderLock.
void DetachSlotLinks(u16 slot);
// After a picture's record changed in place (a mask attached): every other
// record of the same picture, in the CG buffers and the layer states, is
// made equal to it. Under RenderLock.
void ResyncPictureRecords(const CgBuffer& cg);

// Marks the state's picture as one the engine made (CgSlotNo -2), which a
// local save stores and a reset releases. A picture the state borrows from
// a CG buffer is first replaced by the state's own copy, so that nothing
// frees the slot's picture through the layer; a copy that cannot be made
// leaves the state borrowing, unmarked. Under RenderLock.
void MarkHalfRendered(ObjHalf& half);
