// Whole-screen transitions and colour effects: the commit keeps the old
// screen, the paint pass combines it with the newly composed one by the
// ScreenEffect record, and one machine moves the record's progress, mask
// position, zoom rectangle or colours on the effect clock.
//
// While such a machine is past its gate ScreenEffectRunning holds input
// back; it is cleared when the last of them (shakes not counted) ends.
#pragma once
#include <memory>

#include "effect_thread.h"

enum class ScreenTransitionKind : u8 {
    Fade,        // progress to 255 (fade, or rule wipe with the mask at MskTo)
    FadeMskMove, // progress to 255, the mask moving from MskFrom to MskTo
    MskMove,     // the mask moving at progress 127 until it arrives
    Zoom,        // progress from 0, the zoom rectangle from ZoomFrom to ZoomTo
    FadeColour,  // a fade through the colours, strongest at the midpoint
    Flash,       // the old screen takes the colours, the new one sheds them
};

std::shared_ptr<GatedEffect> MakeScreenTransition(ScreenTransitionKind kind, const EffectParamsRec& params);
// Starts a whole-screen machine from EffectParams. Under RenderLock; false
// when its thread cannot be started.
bool StartScreenTransition(ScreenTransitionKind kind);

// The colours of a colour effect at progress a (0..255) toward the targets:
// up to nearly the target at the midpoint and back; at 255 all neutral.
// While a is below 255 a parameter whose target is neutral keeps its value.
void ColourCurveAt(const i16* target, i32 a, i16* colour);

// The finished whole-screen state: nothing shown as a whole-screen effect,
// mode 0, progress 255, neutral colours. Under RenderLock. The resets and
// the save load write it after they ended the effects, so that a DispWait
// in AllEFMode 1 does not wait for an effect no thread ends.
void WriteScreenEffectFinished();
