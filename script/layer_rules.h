// The rules every layer command shares: the layer operand and its range
// check, opening the drawing batch, the layer selection by ObjStockMask, the
// choice of the state that receives a new picture, and the state a new
// picture starts from.
#pragma once
#include <string>

#include "../gfx/layer.h"
#include "../platform/plat_types.h"
#include "script_messages.h"

struct ScriptContext;

// A layer operand is the low 16 bits of the integer, taken unsigned, so
// that -1 is layer 65535.
inline u16 LayerOperand(i32 value) { return static_cast<u16>(value); }
// True for a layer of the array; otherwise reports "指定レイヤー番号「%d」が
// 範囲外です" with the 16-bit number and the command is to be skipped.
bool CheckLayer(ScriptContext& context, u16 layer);
// The layer record; layer has been checked. Under RenderLock.
ObjLayer& LayerAt(u16 layer);

// FrameOpen 1, FrameCommit 0 and RunOn 1: nothing is composed until the
// batch is committed, and the script runs on in the same process meanwhile.
// Under RenderLock.
void OpenDrawingBatch();

// The layer is selected by a mask of the three ObjStockRanges (bit 1 the
// first, 2 the second, 4 the third; each end exclusive). Under RenderLock.
bool LayerSelected(u16 mask, u32 layer);

// Either state holds a picture.
inline bool LayerHasPicture(const ObjLayer& l) { return HalfHasPicture(l.Half[0]) || HalfHasPicture(l.Half[1]); }
// The state the next frames show: Half[1] when it holds a picture.
inline const ObjHalf& LayerFrontHalf(const ObjLayer& l) { return HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0]; }

// Adds the screen area of a state with a picture to the pending update
// rectangle. Under RenderLock.
void RedrawHalf(const ObjHalf& half);

// Chooses and empties the state that receives a new picture: Half[0] when
// the layer's change of visibility is not yet complete and only Half[0]
// holds a picture; otherwise Half[1], with Half[0] emptied too when the
// layer was not shown before. A steadily shown layer thus keeps its picture
// on screen while the new one waits in Half[1]. Under RenderLock.
ObjHalf& TakeHalfForNewPicture(ObjLayer& layer);
// The state of a state that has just received a picture: drawn whole at
// (0, 0), opaque, neutral colours, no animation, its effect targets the
// present values. Under RenderLock.
void SetFreshPictureState(ObjHalf& half);

// Opens the batch, marks the layer (its frame-skip mark cleared) and chooses
// and empties the state that receives a new picture. Under RenderLock.
ObjHalf& OpenLayerForNewPicture(ObjLayer& layer);

// A picture file operand of the CG folder, as the script gave it, with room
// to see that it is longer than a file name can be (a cut name could name
// another picture), and where it resolves.
struct CgFileOperand {
    char Text[kFileOperandSize] = {};
    size_t Len = 0;
    std::string Path; // empty: no file can have the name
    u32 Offset = 0, Size = 0;
};
void ReadCgFileOperand(ScriptContext& context, CgFileOperand& file);
// Resolves the name in the CG folder (a pack member or the loose file),
// before any lock is taken.
void ResolveCgFileOperand(CgFileOperand& file);
// "画像ファイルが読み込めません　『%s』" with the name as the script gave it.
// Without RenderLock.
void ReportPictureLoadFailed(ScriptContext& context, const CgFileOperand& file);
