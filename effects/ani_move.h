// The animation-file player of a layer, and what a start hands to it.
//
// The player is a state machine over its own copy of the start (file and
// offset by value): Start raises the half's player generation, reads the
// file's index and decodes the next frame; at the gate it waits as the
// effects do (counted in EffectGateWaiters, not in the effect counts);
// Step(now) makes one pass at EffectClock ms `now`; End lets it go. The
// thread only gates, steps and sleeps; tests drive the same machine by hand.
#pragma once
#include <string>

#include "../gfx/anim_file.h"
#include "../gfx/layer.h"
#include "effect_thread.h"
#include "player_run.h"

// The animation file a player plays: its path (a data pack or the loose
// file) and byte offset and size there, given by value, so that each player
// works on the file of its own start.
struct AniMoveStart {
    std::string File;
    u32 Offset = 0;
    u32 Size = 0;
};

// Resolves a playlist entry's name in the animation folder; set by the
// script layer (the folder and pack flags live there). Unset: no entry
// opens.
using AniListResolver = AniMoveStart (*)(const char* name);
extern AniListResolver ResolveAniListEntry;

// A position drawn uniformly from lo .. hi (the playlist orders' rule).
u32 AniRandomIndex(u32 lo, u32 hi);
// The shuffle at the start of a list in order 4 or 5: entries 1 .. last
// swapped with random ones of 1 .. last; entry 0, on screen, stays.
void AniShufflePlaylist(ObjHalf& half);

class AniMovePlayer {
public:
    AniMovePlayer(ObjLayer* layer, AniMoveStart start);
    ~AniMovePlayer();
    AniMovePlayer(const AniMovePlayer&) = delete;
    AniMovePlayer& operator=(const AniMovePlayer&) = delete;

    // Before the gate: counted at the gate, the half chosen, its player
    // generation raised, the index read and the next frame decoded. Takes
    // RenderLock itself. An index that cannot be read stops the half (mode 0).
    void Start();
    GateResult TestGate();
    // Leaves at the gate; takes RenderLock.
    void LeaveGate();
    // Past the gate at EffectClock ms `now`; takes RenderLock. False when
    // superseded meanwhile (it has then left as at the gate).
    bool Enter(u32 now);
    // One pass; false when the player is over. Takes RenderLock itself and
    // decodes ahead under SoundLock.
    bool Step(u32 now);
    // The thread's pass after a sleep: Step, a hold it slept through
    // counted up to now (the animation clock stood still all along).
    bool StepAfterSleep(u32 now);
    // How long the thread may sleep after the last Step before the next
    // one (real ms; AniPlayWake ends it early).
    u32 NextPassMs() const { return Wait; }
    // The end after the run; takes RenderLock.
    void End();

    // The half the player works on now (tests).
    ObjHalf& Half() { return Layer->Half[Bound == 1 ? 1 : 0]; }
    u32 DueTime() const { return Due; }

private:
    bool Over();
    void Decode();
    void Render(CgBuffer* frame);
    void Draw(CgBuffer* frame);
    void EndOfFile();
    bool OpenEntry(u8 index);
    u8 NextEntry(u8 index, u8 last);

    ObjLayer* Layer;
    AniMoveStart File;
    AnimIndex Index;
    CgBuffer Prepared;
    CgBuffer OnScreen; // the last frame drawn, as decoded (a redraw's source)
    u8 Bound = 0; // 0 first half, 1 second, 2 first while the second is in use
    PlayerGate Gate;
    u32 Next = 0;
    u8 Entry = 0;  // the playlist entry played, shown in the half from its first frame drawn
    u32 Plays = 0; // its finished plays
    u32 Due = 0, Held = 0, Last = 0;
    u32 Wait = 1;
    bool HeldPass = false; // the last pass was held
    bool Running = false;
};

// The player's thread: Start, the gate, the passes at idle priority, each
// when the next frame is due or something the pass reads changed, the end.
// Returns 1.
u32 AniMoveThread(ObjLayer* layer, AniMoveStart start);
