// Text drawn into a layer as a fresh picture: the drawing that the text
// object commands and the save screens' text commands share. Under
// RenderLock with the drawing batch opened, the layer's target state is
// reset and given a blank picture with a cleared mask, and the text is
// handed unit by unit to a temporary text drawer.
#pragma once
#include "../platform/plat_types.h"
#include "../base/config.h"

// The text's units as the drawer takes them: a double-byte character, a
// "\U"/"\u" escape with its four digits, "\R", "\r" or "\\", or one byte.
// A backslash before anything else (or at the end) is drawn as itself.
size_t TextUnitLength(const char* text);

struct ObjLayer;
struct ObjHalf;

// The state of a layer that receives a drawn picture: Half[0] while the
// layer's change of visibility is not complete and only Half[0] holds a
// picture, otherwise Half[1]; the other state is left as it is. Under
// RenderLock.
ObjHalf& TextObjectHalf(ObjLayer& layer);

// The drawing batch opened, the layer marked, and its receiving state
// emptied for a picture the engine draws; FinishDrawnPicture gives it the
// fresh state once its picture exists. Under RenderLock.
ObjHalf& TakeDrawnPictureHalf(u16 layer);
void FinishDrawnPicture(ObjHalf& half);

// Draws text (CP932) into the layer (checked by the caller) in a w x h
// picture; colour is B, G, R; style holds the font and the shadow, and its
// height is the line advance. The first unit that does not fit ends the
// drawing: what fitted stays, the rest is cut. Returns whether the text was
// cut, for the caller to report once outside the lock.
bool DrawTextObject(u16 layer, u16 w, u16 h, u8 rules, const u8 colour[3], const GameFontRec& style, const char* text);
// The same drawing into a w x h picture that exists (a CG buffer's new one).
bool DrawTextUnits(CgBuffer* target, u16 w, u16 h, u8 rules, const u8 colour[3], const GameFontRec& style,
                   const char* text);
