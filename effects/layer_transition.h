// Layer transitions: a layer (or a layer group led by it) changes from its
// picture on screen to its changed picture over time, by opacity or through
// the rule picture of a mask slot, with the mask standing still or moving;
// one kind only moves the mask over the layer at half progress.
//
// The paint pass draws the layer by its EFMode, EFAlpha and EFMsk fields;
// the machines here move those fields on the effect clock.
#pragma once
#include <memory>

#include "effect_thread.h"

enum class LayerTransitionKind : u8 {
    Fade,        // progress to 255; the mask (mode 2) stands at MskTo
    FadeMskMove, // progress to 255 with the mask moving from MskFrom to MskTo
    MskMove,     // the mask moves from MskFrom to MskTo at progress 127
};

// A machine for layer `layer` from the parameters given.
std::shared_ptr<GatedEffect> MakeLayerTransition(LayerTransitionKind kind, u32 layer, const EffectParamsRec& params);

// Starts the transition of `layer` from EffectParams. Under RenderLock.
// False when its thread cannot be started.
bool StartLayerTransition(LayerTransitionKind kind, u32 layer);
// Prepares it from EffectParams into a batch started after RenderLock is
// left. Under RenderLock.
void AddLayerTransition(EffectStartBatch& batch, LayerTransitionKind kind, u32 layer);
