// The frame-sequence player of a layer: the entries of a state's frame table
// (a CG buffer and a display time each) shown one after another, once or
// looping, entries marked so left out after the first round.
//
// The player borrows the slot pictures: a frame step points the state at
// the entry's CG buffer; only a state turned by a spin angle gets a turned
// copy of its own, the slot's picture kept beside it. Like the
// animation-file player it is a state machine in the effect-thread style,
// sharing that player's generation byte (either supersedes the other on the
// same state): Start before the gate, Enter past it, Step(now) once a pass,
// End. The thread only gates, steps and sleeps; tests drive the same
// machine by hand.
#pragma once
#include "../gfx/layer.h"
#include "effect_thread.h"
#include "player_run.h"

class AniPlayPlayer {
public:
    explicit AniPlayPlayer(ObjLayer* layer) : Layer(layer) {}

    // Counted at the gate, the state chosen (Half[1] when it holds a
    // picture), its player generation raised. Takes RenderLock.
    void Start();
    GateResult TestGate();
    // Leaves at the gate; takes RenderLock.
    void LeaveGate();
    // Past the gate at EffectClock ms `now`: the entry on screen starts its
    // time. Takes RenderLock; false when superseded meanwhile.
    bool Enter(u32 now);
    // One pass at EffectClock ms `now`; false when the player is over.
    // Takes RenderLock.
    bool Step(u32 now);

    // The thread's pass after a sleep: Step, a hold it slept through
    // counted up to now (each held pass restarts the entry's time).
    bool StepAfterSleep(u32 now);
    // How long the thread may sleep after the last Step before the next
    // one (real ms; AniPlayWake ends it early).
    u32 NextPassMs() const { return Wait; }

    // The state the player works on now (tests).
    ObjHalf& Half() { return Layer->Half[Bound == 1 ? 1 : 0]; }
    // The moment the entry on screen started (tests).
    u32 EntryStart() const { return T0; }

private:
    bool Over();
    bool FollowHalf();
    void Show(u16 entry);

    ObjLayer* Layer;
    u8 Bound = 0; // 0 first state, 1 second, 2 first while the second is in use
    PlayerGate Gate;
    u32 T0 = 0;
    u32 Wait = 1;
    bool Held = false; // the last pass was held
    bool Running = false;
};

// Links the state to the CG buffer of its table's entry (the slot keeps the
// picture), in place of the picture it showed: one it owned is released, a
// turned copy goes with its unturned picture, and a turned state shows the
// entry turned by its angle. Only the picture changes: the tweens running
// on the state, their counts, its angle, rectangles and colours go on as
// they were. With sizeRects the rectangles become the (unturned) picture's
// size; a slot without picture leaves the state without one and the
// rectangles as they were. Under RenderLock.
void LinkFrameEntry(ObjHalf& half, u16 entry, bool sizeRects);

// The player's thread: Start, the gate, the passes at idle priority, each
// when the entry on screen is due or something it reads changed. Returns 1.
u32 AniPlayThread(ObjLayer* layer);
