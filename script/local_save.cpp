// Writing local saves: the running game gathered into a save image under
// InputLock and RenderLock, its bytes written through the safe writer after
// the locks are left; the copy of the temporary save into a slot; and the
// readers and the one writer of a slot's header.
#include "local_save.h"

#include <cstdint>
#include <cstring>

#include "../gfx/blit.h"
#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../platform/plat_file.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/start_state.h"
#include "buttons.h"
#include "layer_rules.h"
#include "local_save_image.h"
#include "save_held.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_state.h"
#include "script_thread.h"

u32 LoadSettleMs = kLoadSettleMs;
bool SaveFileSync = true;

namespace {

const CpText MsgSaveLocked("現在セーブ不可能処理状態です");

// The thumbnail: the back buffer scaled to one pixel more each way and taken
// from its second column, so that the left edge of the scaled picture does
// not show.
bool MakeThumbnail(u16 w, u16 h, CgBuffer* out)
{
    const CgBuffer* back = TheCompositor.BackBufferCg;
    if (!back || !back->Block || w == 0 || h == 0 || w == 0xFFFF || h == 0xFFFF) return false;
    CgBuffer scaled;
    u32 sw = 0, sh = 0;
    bool ok = RotateCgGdip(&scaled, back, &sw, &sh, w + 1, h + 1, 0, 0, i32(CgWidth(*back)), i32(CgHeight(*back)),
                           0.0, 2) &&
              CreateBlankCg(out, w, h, false);
    Rect whole{0, 0, i32(sw), i32(sh)};
    ok = ok && BltOpaque(out, -1, 0, &scaled, &whole);
    ReleaseCgBuffer(&scaled);
    if (!ok) ReleaseCgBuffer(out);
    return ok;
}

SavedProcRec StoreProcRecord(ProcRecord& rec)
{
    SavedProcRec s;
    s.Seen = rec.Seen;
    s.Pc = rec.Pc;
    s.DebugMarker = rec.DebugMarker;
    s.IfState = rec.IfState;
    s.Waiting = rec.Waiting;
    s.CountState = rec.CountState;
    s.DispWaitFlag = rec.DispWaitFlag;
    s.WaitMs = rec.SavedWaitTimer = TimerGetMs(rec.WaitTimer);
    s.CountValue = rec.SavedCountTimer = TimerGetValue(rec.CountTimer);
    s.CountRate = TimerGetRate(rec.CountTimer);
    s.ButtonValue = rec.ButtonValue;
    return s;
}

void StoreCallStack(const ProcSlot& slot, std::vector<SavedCall>& out)
{
    out.clear();
    for (CallStackNode* n = slot.CallStack; n; n = n->Next) {
        SavedCall& c = out.emplace_back();
        c.Node.Kind = n->Kind;
        c.Rec = StoreProcRecord(*n->Saved);
    }
}

void StoreProcesses(ScriptContext& ctx, LocalSaveImage& img)
{
    for (u32 p = 0; p < kProcCount; ++p) {
        ProcSlot& slot = ctx.ProcSlots[p];
        SavedProcSlot& s = img.Procs[p];
        s.LockedBy = slot.LockedBy;
        // A sub-process whose start failed (no script, or no label) has
        // nothing to go on with: it is stored as an idle slot, since a stored
        // record names the script it runs in.
        s.HasRec = p != 0 && slot.Rec && slot.Rec->Node ? 1 : 0;
        if (s.HasRec) s.Rec = StoreProcRecord(*slot.Rec);
        StoreCallStack(slot, s.Stack);
    }
}

// The state a layer shows next, with the final values of the object
// effects that still run on it.
void StoreLayer(const ObjLayer& l, SavedLayer& out)
{
    const ObjHalf& h = LayerFrontHalf(l);
    SavedLayerRec& r = out.Rec;
    r.Shown = l.Shown;
    r.Joined = l.Joined;
    r.AniSkip = l.AniSkip;
    CopyLayerStateFields(r, h);
    if (h.KindCount[kTweenDest] > 0) r.DestRect = h.EFSTarget.Dest;
    if (h.KindCount[kTweenSrc] > 0) r.SrcRect = h.EFSTarget.Src;
    if (h.KindCount[kTweenSpin] > 0) r.SpinAngle = h.EFSTarget.Spin;
    if (h.KindCount[kTweenOpacity] > 0) r.Opacity = h.EFSTarget.Opacity;
    if (h.KindCount[kTweenColour] > 0) std::memcpy(r.Colour, h.EFSTarget.Colour, sizeof r.Colour);
    if (h.KindCount[kTweenTrans] > 0) r.Trans = h.EFSTarget.Trans;

    out.Pic.Ref = &h.Cg;
    out.Unrotated.Ref = &h.UnrotatedCg;
    // While a spin runs, the pictures are those of its final angle.
    if (h.KindCount[kTweenSpin] > 0 && HalfHasPicture(h)) {
        const CgBuffer& source = h.UnrotatedCg.Block ? h.UnrotatedCg : h.Cg;
        i16 sourceNo = h.UnrotatedCg.Block ? h.UnrotatedSlotNo : h.CgSlotNo;
        if (r.SpinAngle == 0.0) {
            out.Pic.Ref = &source;
            r.CgSlotNo = sourceNo;
            r.UnrotatedSlotNo = kSlotOwned;
        } else if (SpinCg(&source, &out.Pic.Owned, i32(r.SpinAngle))) {
            out.Pic.Ref = nullptr;
            out.Unrotated.Ref = &source;
            r.CgSlotNo = kSlotRendered;
            r.UnrotatedSlotNo = sourceNo;
        }
    }
    // A rendered picture that is not there is stored as no picture at all.
    if (r.CgSlotNo == kSlotRendered && !out.Pic.Has()) {
        r.CgSlotNo = kSlotOwned;
        r.FileName[0] = 0;
    }
    if (r.UnrotatedSlotNo == kSlotRendered && r.SpinAngle != 0.0 && !out.Unrotated.Has())
        r.UnrotatedSlotNo = kSlotOwned;
}

void StoreCompositor(LocalSaveImage& img)
{
    Compositor& c = TheCompositor;
    std::memcpy(img.ObjStockRanges, c.ObjStockRanges, sizeof img.ObjStockRanges);
    BgColorBytes(img.BgColor);
    img.Cg.resize(c.CgTable.size());
    for (size_t i = 0; i < c.CgTable.size(); ++i) {
        const CgBuffer& cg = c.CgTable[i].Cg;
        SavedCgSlot& s = img.Cg[i];
        if (!cg.Block) s.Kind = kCgSlotSavedEmpty;
        else if (cg.FileName && cg.FileName[0]) {
            s.Kind = kCgSlotSavedFile;
            std::memcpy(s.FileName, cg.FileName, kNameField);
        } else {
            s.Kind = kCgSlotSavedPicture;
            s.Pic.Ref = &cg;
        }
    }
    img.Msk.resize(c.MskTable.size());
    for (size_t i = 0; i < c.MskTable.size(); ++i) {
        // The name LoadMSK gave, which the load resolves in the mask folder
        // again (the buffer keeps the resolved path).
        const MskSlot& m = c.MskTable[i];
        if (m.Msk.Block && m.Name[0]) CopyCp932(img.Msk[i].Text, kNameField, m.Name, kNameField);
    }
    img.Layers.resize(c.LayerCount);
    for (u32 i = 0; i < c.LayerCount; ++i) StoreLayer(c.LayerArray[i], img.Layers[i]);
    img.MsgWndCg[0].Ref = &c.MsgWndCg[0];
    img.MsgWndCg[1].Ref = &c.MsgWndCg[1];
}

// Everything of the running game; under InputLock and RenderLock.
void StoreRunningGame(ScriptContext& ctx, LocalSaveImage& img)
{
    img.DI = Vars.DI;
    img.SI = Vars.SI;
    img.Input.ClickOnRelease = ClickOnRelease.load();
    img.Input.MouseCaptured = MouseCaptured.load();
    img.Input.MouseOn = MouseOn.load();
    img.Input.SkipOff = SkipOff.load();
    img.Input.MsgWndHideState = MsgWndHideState.load();
    img.Input.MsgWndObjShown = MsgWndObjShown.load();
    img.Input.NameFrameShown = NameFrameShown.load();
    img.SkipReleaseLockDepth = SkipReleaseLockDepth.load();
    StoreKeyTable(img.KeyTable);
    img.SelLayerCount = SelLayerCount.load();
    StoreMsgState(ctx, img.Msg);
    StoreBakLog(ctx, img);
    img.AllCountState = ctx.AllCountState;
    img.AllCountValue = TimerGetValue(ctx.AllCountTimer);
    img.AllCountRate = TimerGetRate(ctx.AllCountTimer);
    StoreButtons(img);
    StoreCompositor(img);
    img.MsgShadow = MsgShadowOf(ctx);
    StoreChannels(img);
    StoreProcesses(ctx, img);
}

void SetIdentity(char (&field)[kNameField], char prefix)
{
    std::string id = SaveIdentity(prefix);
    std::memset(field, 0, kNameField);
    CopyCp932(field, kNameField, id.c_str(), id.size());
}

// Reads the header; false for a file that cannot be read or belongs to
// another game.
bool ReadHeader(const std::string& path, LocalDataHeader& out, std::vector<u8>* whole = nullptr, size_t max = kSaveHeaderSize)
{
    std::vector<u8> local;
    std::vector<u8>& bytes = whole ? *whole : local;
    if (!PlatReadFile(path, bytes, max) || bytes.size() < kSaveHeaderSize) return false;
    LeReader r(bytes.data(), bytes.size());
    XferLocalDataHeader(r, out);
    return r.Ok && SaveIdentity(kLocalIdPrefix) == out.Identity;
}

} // namespace

LocalSaveLimits CurrentSaveLimits(const ScriptContext& ctx)
{
    LocalSaveLimits L;
    L.DIKazu = u32(Vars.DI.size());
    L.SIKazu = u32(Vars.SI.size());
    L.CgCount = u32(TheCompositor.CgTable.size());
    L.MskCount = u32(TheCompositor.MskTable.size());
    L.LayerCount = TheCompositor.LayerCount;
    L.ButtonKazu = SysConfig.ButtonKazu;
    L.BakLogKazuMax = SysConfig.BakLogKazuMax;
    L.ChannelCount = SysConfig.SoundChannelKazu;
    L.SelRows = ctx.SelRows;
    L.Identity = SaveIdentity(kLocalIdPrefix);
    L.ScriptSize = [&ctx](u16 seen) -> u32 {
        const SeenNode* n = FindSeen(ctx, seen);
        return n && n->HasData() ? n->Size : 0;
    };
    return L;
}

bool SaveFilePath(const char* name, std::string& out)
{
    return name[0] != 0 && ResolveGamePath(SaveFolder, name, out, false);
}

u8 CreateLocalSave(ScriptContext& ctx, const std::string& path, u16 thumbW, u16 thumbH)
{
    if (!ctx.TempSavePath.empty()) {
        PlatDeleteFile(ctx.TempSavePath);
        ctx.TempSavePath.clear();
    }
    if (SaveLockDepth.load() > 0) {
        ScriptErrorBox(&ctx, MsgSaveLocked.Cp());
        return 1;
    }
    // A save is taken from inside a call: without a caller there is nothing
    // to return to after a load.
    if (!ctx.ProcSlots[0].CallStack) return 0;
    std::vector<u8> bytes;
    {
        CsHold input(InputLock);
        CsHold render(RenderLock);
        LocalSaveImage img;
        img.Header.SaveStamp = SysConfig.SaveStamp;
        SetIdentity(img.Header.Identity, kLocalIdPrefix);
        std::memcpy(img.Header.MsgName, ctx.MsgName, sizeof img.Header.MsgName);
        std::memcpy(img.Header.MsgText, ctx.MsgText, sizeof img.Header.MsgText);
        if (!MakeThumbnail(thumbW, thumbH, &img.Thumb.Owned)) return 0;
        StoreRunningGame(ctx, img);
        SerializeLocalSave(img, CurrentSaveLimits(ctx), bytes);
    }
    if (!PlatWriteFileSafe(path, bytes.data(), bytes.size(), SaveFileSync)) return 0;
    ctx.TempSavePath = path;
    return 1;
}

u8 CopySaveSnapshot(ScriptContext& ctx, const std::string& slotPath)
{
    if (ctx.TempSavePath.empty()) return 0;
    std::vector<u8> bytes;
    if (!PlatReadFile(ctx.TempSavePath, bytes)) return 0;
    // Only a whole save of this game goes into a slot.
    LocalSaveImage check;
    if (ParseLocalSave(bytes.data(), bytes.size(), CurrentSaveLimits(ctx), check) != SaveParse::Ok) return 0;
    PlatLocalTime now;
    PlatGetLocalTime(&now);
    LeWriter w;
    XferSaveTime(w, now);
    std::memcpy(bytes.data() + kSaveOffTime, w.Out.data(), kSaveTimeSize);
    if (!PlatWriteFileSafe(slotPath, bytes.data(), bytes.size(), SaveFileSync)) return 0;
    ctx.SaveTime = now;
    return 1;
}

u8 ReadSaveComment(const std::string& path, char (&out)[kNameField])
{
    LocalDataHeader h;
    if (!ReadHeader(path, h)) return 0;
    std::memcpy(out, h.Comment, kNameField);
    return 1;
}

u8 WriteSaveComment(const std::string& path, const char* comment)
{
    LocalDataHeader h;
    std::vector<u8> bytes;
    if (!ReadHeader(path, h, &bytes, SIZE_MAX)) return 0;
    char field[kNameField] = {};
    CopyCp932(field, kNameField, comment, SIZE_MAX);
    std::memcpy(bytes.data() + kSaveOffComment, field, kNameField);
    return PlatWriteFileSafe(path, bytes.data(), bytes.size(), SaveFileSync) ? 1 : 0;
}

u8 ReadSaveTime(const std::string& path, PlatLocalTime& out)
{
    LocalDataHeader h;
    if (!ReadHeader(path, h)) return 0;
    out = h.Time;
    return 1;
}

u8 ReadSaveTextName(const std::string& path, char (&out)[kSaveMsgNameSize])
{
    LocalDataHeader h;
    if (!ReadHeader(path, h)) return 0;
    std::memcpy(out, h.MsgName, sizeof out);
    return 1;
}

u8 ReadSaveText(const std::string& path, char (&out)[kSaveMsgTextSize])
{
    LocalDataHeader h;
    if (!ReadHeader(path, h)) return 0;
    std::memcpy(out, h.MsgText, sizeof out);
    return 1;
}

namespace {

// The thumbnail block of a save's bytes.
bool ReadThumb(const std::vector<u8>& bytes, CgBuffer* out)
{
    LeReader r(bytes.data(), bytes.size());
    r.Skip(kSaveHeaderSize);
    return ReadSavedBlock(r, out) && out->Block;
}

// The picture into the layer as LoadSaveThumb places it. Under RenderLock.
void PutThumbIntoLayer(u16 layer, CgBuffer& pic)
{
    OpenDrawingBatch();
    ObjLayer& l = TheCompositor.LayerArray[layer];
    l.Dirty = 1;
    ObjHalf* target;
    if (l.Shown != l.ShownBefore && !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0])) {
        target = &l.Half[0];
    } else {
        target = &l.Half[1];
    }
    RedrawHalf(*target);
    ObjLayerHalfReset(target);
    target->Cg = pic;
    pic = CgBuffer{};
    SetFreshPictureState(*target);
    target->CgSlotNo = kSlotRendered;
}

} // namespace

u8 LoadSaveThumb(const std::string& path, u16 layer)
{
    LocalDataHeader h;
    std::vector<u8> bytes;
    if (layer >= TheCompositor.LayerCount || !ReadHeader(path, h, &bytes, SIZE_MAX)) return 0;
    CgBuffer pic;
    if (!ReadThumb(bytes, &pic)) return 0;
    CsHold render(RenderLock);
    PutThumbIntoLayer(layer, pic);
    return 1;
}

u8 ReadSaveHeadAll(const std::string& path, char (&comment)[kNameField], PlatLocalTime& time, u16 layer)
{
    LocalDataHeader h;
    std::vector<u8> bytes;
    if (layer >= TheCompositor.LayerCount || !ReadHeader(path, h, &bytes, SIZE_MAX)) return 0;
    std::memcpy(comment, h.Comment, kNameField);
    time = h.Time;
    CgBuffer pic;
    if (!ReadThumb(bytes, &pic)) return 0;
    CsHold render(RenderLock);
    PutThumbIntoLayer(layer, pic);
    return 1;
}
