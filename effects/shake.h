// Shakes: a layer's destination rectangle (the layer shake) or the whole
// presented picture (the screen shake) moves along a list of offsets from
// the rest position and goes back to rest at the end, whatever ends it.
//
// A list is the script's own waypoints, or waypoints generated from an
// amplitude and a period per axis, drawn one at a time as the shake reaches
// them (a length up to 2^32 - 1 ms never builds a list). Both shakes step
// every millisecond on the effect clock. A waypoint of 0 ms is reached at
// once; one whose offset is already in force is held for its duration.
#pragma once
#include <memory>
#include <vector>

#include "effect_thread.h"

struct ShakeWaypoint {
    u32 Duration = 0; // ms from the previous waypoint's offset (the first: from rest)
    i32 Dx = 0, Dy = 0; // the offset from rest reached at its end
    bool operator==(const ShakeWaypoint&) const = default;
};

// The generated form: x goes to +a, then alternates between -2a and +2a,
// one change every px ms, y likewise with b and py; a change of either
// axis closes a waypoint that carries both offsets. Passes after the last
// change add nothing.
class ShakeGenerator {
public:
    ShakeGenerator(i32 ax, u32 px, i32 ay, u32 py, u32 length);
    // The next waypoint; false once the length is used up.
    bool Next(ShakeWaypoint* out);

private:
    struct Axis {
        u32 Amp = 0; // twice the amplitude, wrapping
        u32 Period = 0;
        u32 Count = 0;
        u8 Phase = 0;
        i32 Offset = 0;
        // Passes until the axis turns; 0 for an axis that never does.
        u32 Until() const;
        void Turn();
    };
    Axis X, Y;
    u32 Left = 0;
};

// A list of either form, read one waypoint at a time.
class ShakeList {
public:
    ShakeList() = default;
    explicit ShakeList(std::vector<ShakeWaypoint> points) : Points(std::move(points)) {}
    explicit ShakeList(const ShakeGenerator& g) : Generated(true), Gen(g) {}
    bool Next(ShakeWaypoint* out);

private:
    std::vector<ShakeWaypoint> Points;
    size_t At = 0;
    bool Generated = false;
    ShakeGenerator Gen{0, 0, 0, 0, 0};
};

// Every waypoint of a list, for tests and tools.
std::vector<ShakeWaypoint> ShakeWaypoints(ShakeList list);

// Under RenderLock, the parameters in EffectParams (Proc; ShakeBrush for
// the screen): prepares the shake and adds it to the batch.
void AddLayerShake(EffectStartBatch& batch, u16 layer, ShakeList list);
void AddScreenShake(EffectStartBatch& batch, ShakeList list);

// Under RenderLock, by a destination tween passing its gate: a shake's
// shift still in force on the half is put back to its rest rectangle (the
// tween starts from rest), and the shake that made it leaves the rectangle
// alone at its end.
void TakeOverShakenRect(ObjLayer& layer, ObjHalf& half);

// The machines themselves, for tests that step them.
std::shared_ptr<GatedEffect> MakeLayerShake(u16 layer, const EffectParamsRec& params, ShakeList list);
std::shared_ptr<GatedEffect> MakeScreenShake(const EffectParamsRec& params, ShakeList list);
