// The software blitters that copy a rectangle of one picture into another:
// unscaled, scaled (nearest or smoothed), with the source's mask and an
// opacity, with colour operations, or through a rule mask for wipes. Each
// clips everything itself, returns false only when a picture is missing, and
// can report what it drew (drawn) and whether every drawn pixel reached its
// source colour (status, see pixel_ops.h).
#pragma once
#include "cg_buffer.h"
#include "pixel_ops.h"

// Copies rows as they are (no mask, no origin), clipped to both pictures.
bool BltOpaque(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect);
bool BltLayerPlain(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, u8 opacity, Rect* drawn,
                   u8* status);
bool BltLayer(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, u8 opacity, const i16* colour,
              u8 colourAfter, Rect* drawn, u8* status);

bool BltRulePlain(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule,
                  i32 ruleX, i32 ruleY, u32 softness, u8 progress, u8* status);
// colour: light and add for red, green, blue, then three saturation percents,
// each scaled by the pixel's own progress.
bool BltRule(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule, i32 ruleX,
             i32 ruleY, u32 softness, u8 progress, const i32* colour, u8 colourAfter, u8* status);

bool BltScaledPlain(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                    Rect* drawn, u8* status, const Rect* clip);
bool BltScaled(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
               const i16* colour, u8 colourAfter, Rect* drawn, u8* status, const Rect* clip);
bool BltScaledSmoothPlain(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                          Rect* drawn, u8* status, const Rect* clip);
bool BltScaledSmooth(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                     const i16* colour, u8 colourAfter, Rect* drawn, u8* status, const Rect* clip);

// The destination area the scaled blitters report as drawn (empty when
// nothing is drawn), without drawing.
Rect ScaledDrawnArea(const CgBuffer& dest, const Rect& destRect, const CgBuffer& src, const Rect& srcRect);

// Which blitter draws a layer state.
enum class LayerBlitter : u8 { Opaque, LayerPlain, Layer, ScaledPlain, Scaled, ScaledSmoothPlain, ScaledSmooth };
LayerBlitter ChooseLayerBlitter(bool scaled, bool smooth, const i16* colour, bool hasMask, u8 opacity);

// The rows of the plain blends, exposed for the benchmarks and the tests that
// hold the fast path to the scalar arithmetic. alpha holds one byte per
// pixel; the result is the OR of the per-pixel results.
u8 BlendRowPlain(u8* d, const u8* s, const u8* alpha, u32 n);
u8 BlendRowPlainScalar(u8* d, const u8* s, const u8* alpha, u32 n);
// The same from an 8-bit mask row (null: the opacity alone), in one pass.
u8 BlendRowMasked(u8* d, const u8* s, const u8* mask, u8 opacity, u32 n);
// The forms for processors without AVX2 (chosen at run time), callable
// everywhere so that the tests hold them to the scalar arithmetic too.
u8 BlendRowPlainPortable(u8* d, const u8* s, const u8* alpha, u32 n);
u8 BlendRowMaskedPortable(u8* d, const u8* s, const u8* mask, u8 opacity, u32 n);
// The colour operations of n pixels (saturation, add, light, as
// PixelColourOps), with parameters base[k] + f[i] * step[k] for pixel i (f
// null: base alone); pixels whose only byte is 0 are left as they are (only
// null: every pixel). The scalar form is the reference; the portable one is
// the vector form for processors without AVX2.
void ColourOpsRow(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only);
void ColourOpsRowScalar(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only);
void ColourOpsRowPortable(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only);
// n pixels of a coloured blend from their alphas: the colour operations
// (parameters as ColourOpsRow's) on the source before the blend, or on the
// drawn pixels after it, as BlendColoured does pixel by pixel.
u8 BlendRowColoured(u8* d, const u8* s, const u8* alpha, u32 n, const i32* base, const i32* step, const u8* f,
                    bool colourAfter);
// Alpha of n pixels from their mask bytes (step apart; null: opacity alone).
void RowAlpha(u8* alpha, const u8* mask, size_t step, u32 n, u8 opacity);
// The wipe alphas of n rule bytes in place: each scaled by its mask byte
// (step apart; null: none), then looked up in the 256-byte table; with
// strength (or null), the colour strength of each alpha (a below 128, else
// 255 - a). The portable form is the reference the chosen one is held to.
void RuleAlphaRow(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n, const u8* table);
void RuleAlphaRowPortable(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n, const u8* table);
