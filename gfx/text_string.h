// Whole-string text: a speaker name or a choice drawn at once through a
// TextDraw, with its shadow and mask rules but without line breaking.
#pragma once
#include "text_draw.h"

// Draws the text (CP932; "\U"/"\u" and four hexadecimal digits is one UTF-16
// unit) at the drawer's cursor, which does not move. colour is 0x00RRGGBB.
// Results: kTextDrawn, kTextNoTarget, kTextOverflow (past the drawer's clip,
// nothing drawn). out (may be null) receives the text's extent, (0, 0) when
// nothing was drawn.
int DrawTextGdip(TextDraw* td, CgBuffer* target, const GameFontRec* font, u32 colour, const char* text,
                 TextExtent* out);
