// The transform render shared by the layer and CG buffer commands: a source
// rectangle of a picture scaled to a target size and rotated into a new
// picture held by the image library, and the operands that describe it.
#pragma once
#include "../effects/ani_move.h"
#include "../gfx/layer.h"

struct ScriptContext;

struct TransArgs {
    i32 W = 0, H = 0;           // the target size before rotation
    i32 X = 0, Y = 0, SW = 0, SH = 0; // the source rectangle
    f64 Angle = 0.0;            // whole degrees
    u8 Smooth = 0;
};

// Width, height, the corners (x1, y1), (x2, y2), angle and smoothing (its
// low byte): the source rectangle is x1, y1, x2 - x1, y2 - y1.
TransArgs ReadTransOperands(ScriptContext& context);

// Renders src through t into dest. A turning render first gives src a fully
// opaque mask when it has none (kept, in every record of that picture). The
// new picture is made before dest is let go, so src may be dest's own
// picture; a borrowed dest is forgotten, not released. A source without a
// picture changes nothing; a target below 1 pixel or a render that fails
// leaves an owned dest empty and a borrowed one in place. Returns true with
// the rendered size when dest holds the new picture. Under RenderLock.
bool TransRender(CgBuffer* dest, bool destBorrowed, CgBuffer* src, const TransArgs& t, u32* outW, u32* outH);

// The fresh-picture state with the trans window and smoothing of t.
void SetFreshTransState(ObjHalf& half, const TransArgs& t);

// The picture is held by the image library (a VANUCG01 picture or a render).
inline bool ImageLibraryPicture(const CgBuffer& cg) { return CgBackingOf(cg) == CgBacking::GdipCg; }

// Puts a render from a freshly loaded picture into the state's Cg and
// releases the loaded one; the state owns the result (CgSlotNo -2). False,
// and the state as it was when its picture was borrowed, without one.
// Under RenderLock.
bool RenderIntoHalf(ObjHalf& half, CgBuffer* loaded, const TransArgs& t);

// A picture file of the CG folder resolved (a pack member or the loose
// file); an empty name or one that cannot resolve gives an empty path.
AniMoveStart CgFolderFile(const char* name);
// That file decoded into cg; false when it cannot be read.
bool LoadCgFolderPicture(CgBuffer* cg, const char* name);
