// Layer queries: whether a layer is shown, where and how large it is drawn,
// and the name of the file its picture came from, copied into script
// variables. The layer is read under RenderLock, since the paint pass moves
// Half[1] into Half[0]. Nothing is changed and no batch is opened.
#include <cstring>

#include "../../base/locks.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../variables.h"
#include "commands.h"

namespace {

// The layer operand and n numeric variables; false when a variable or the
// layer is bad (reported), and the variables are then left alone.
template <size_t N> bool ReadLayerAndVars(ScriptContext& ctx, u16* layer, i32* (&vars)[N])
{
    *layer = LayerOperand(ReadArgInt(ctx));
    for (i32*& v : vars) v = ReadArgIntRef(ctx);
    return !ArgsBad(ctx) && CheckLayer(ctx, *layer);
}

void StoreRect(i32* (&vars)[4], const Rect& r)
{
    *vars[0] = r.left;
    *vars[1] = r.top;
    *vars[2] = r.right;
    *vars[3] = r.bottom;
}

// The file name of the front state, or without its extension: the text
// before the last '.' that is not the first character, or "" without one.
void FileNameQuery(ScriptContext& ctx, bool withoutExtension)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    char* s = ReadArgStrRef(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    char name[kNameField];
    {
        CsHold render(RenderLock);
        std::memcpy(name, LayerFrontHalf(LayerAt(layer)).FileName, sizeof name);
    }
    name[sizeof name - 1] = 0;
    if (withoutExtension) {
        size_t i = std::strlen(name);
        while (i > 0 && name[i] != '.') --i;
        name[i] = 0;
    }
    SetStrVar(s, name);
}

} // namespace

void CmdGetShowOBJ(ScriptContext& ctx)
{
    u16 layer;
    i32* v[1];
    if (!ReadLayerAndVars(ctx, &layer, v)) return;
    CsHold render(RenderLock);
    const ObjLayer& l = LayerAt(layer);
    *v[0] = LayerHasPicture(l) && (l.Shown || l.ShownNext || l.ShownBefore) ? 1 : 0;
}

void CmdGetObjPos(ScriptContext& ctx)
{
    u16 layer;
    i32* v[2];
    if (!ReadLayerAndVars(ctx, &layer, v)) return;
    CsHold render(RenderLock);
    const ObjLayer& l = LayerAt(layer);
    // Unlike the other queries, a layer without any picture answers from Half[1].
    bool onlyFront = !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0]);
    const Rect& d = (onlyFront ? l.Half[0] : l.Half[1]).DestRect;
    *v[0] = d.left;
    *v[1] = d.top;
}

void CmdGetObjSize(ScriptContext& ctx)
{
    u16 layer;
    i32* v[2];
    if (!ReadLayerAndVars(ctx, &layer, v)) return;
    CsHold render(RenderLock);
    // A layer without a picture measures 0 x 0.
    const CgBuffer& cg = LayerFrontHalf(LayerAt(layer)).Cg;
    *v[0] = static_cast<i32>(CgWidth(cg));
    *v[1] = static_cast<i32>(CgHeight(cg));
}

void CmdGetObjRect(ScriptContext& ctx)
{
    u16 layer;
    i32* v[4];
    if (!ReadLayerAndVars(ctx, &layer, v)) return;
    CsHold render(RenderLock);
    StoreRect(v, LayerFrontHalf(LayerAt(layer)).DestRect);
}

void CmdGetObjFileName(ScriptContext& ctx) { FileNameQuery(ctx, false); }
void CmdGetObjFileNameEx(ScriptContext& ctx) { FileNameQuery(ctx, true); }
