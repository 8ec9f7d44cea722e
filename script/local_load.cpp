// Loading a local save: the whole file is read and checked first, and the
// pictures it names are loaded, before anything of the running game
// changes; then, under InputLock and RenderLock, the effects are stopped,
// the processes freed, the layers and tables torn down and every body row
// applied in order. The window requests a load makes wait until both locks
// are left.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../effects/effects.h"
#include "../effects/screen_transition.h"
#include "../gfx/anim_file.h"
#include "../gfx/cg_file.h"
#include "../gfx/compositor.h"
#include "../gfx/data_pack.h"
#include "../gfx/msk_file.h"
#include "../gfx/wait_icon.h"
#include "../platform/plat_file.h"
#include "../platform/plat_text.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "../base/window_state.h"
#include "ani_start.h"
#include "auto_mode.h"
#include "backlog.h"
#include "buttons.h"
#include "choice.h"
#include "dispatcher.h"
#include "frame_commit.h"
#include "frame_table.h"
#include "layer_rules.h"
#include "local_save.h"
#include "local_save_image.h"
#include "mouse_cursor.h"
#include "msg_standins.h"
#include "msg_window.h"
#include "operands.h"
#include "processes.h"
#include "save_held.h"
#include "scenario_loader.h"
#include "script_error.h"
#include "script_state.h"
#include "script_thread.h"
#include "variables.h"

namespace {

const CpText MsgLoadLocked("現在ロード不可能処理状態です");
constexpr u16 kOpMsgText = 0x0E01, kOpR = 0x0E04, kOpPause = 0x0E06;
constexpr u32 kMouseCapture = 9000, kMouseRelease = 9001;

// The window requests of a load, sent once both locks are left.
struct LoadRequests {
    u32 Ids[4] = {};
    u32 Count = 0;
    void Add(u32 id)
    {
        if (Count < 4) Ids[Count++] = id;
    }
};

// Masks the save names, loaded before the locks are taken.
struct PreloadedMasks {
    std::vector<MskBuffer> Masks;
    ~PreloadedMasks()
    {
        for (MskBuffer& m : Masks) ReleaseMsk(&m);
    }
};

bool LoadNamedPicture(u8 folder, const char* folderName, const char* name, CgBuffer* out)
{
    std::string path;
    u32 offset = 0, size = 0;
    ResolveDataPathInBase(PackFlags[folder] != 0, folderName, name, path, &offset, &size);
    return !path.empty() && LoadCgFile(out, path, offset, size);
}

// A layer picture named by the record: a frame of an animation file (its
// last frame for a one-shot player, which then stands still) or a picture
// file.
bool LoadLayerPicture(SavedLayerRec& r, CgBuffer* out)
{
    if (!r.SourceIsAnim) return LoadNamedPicture(kFolderCg, SysConfig.CgFolder, r.FileName, out);
    std::string path;
    u32 offset = 0, size = 0;
    ResolveDataPathInBase(PackFlags[kFolderAni] != 0, SysConfig.AniFolder, r.FileName, path, &offset, &size);
    if (path.empty()) return false;
    if (r.AniMoveMode == 1) {
        // Played once: it stands still on its last frame.
        r.AniMoveMode = 0;
        return AnimFileLoadLast(out, path, offset, &r.AniMoveFrame);
    }
    return AnimFileLoadFrame(out, path, offset, r.AniMoveFrame);
}

// Every picture and mask the save names by file. False when one is missing:
// its layer or slot stays empty and the load reports it.
bool PreloadNamed(LocalSaveImage& img, PreloadedMasks& masks)
{
    bool ok = true;
    for (SavedCgSlot& s : img.Cg)
        if (s.Kind == kCgSlotSavedFile) ok &= LoadNamedPicture(kFolderCg, SysConfig.CgFolder, s.FileName, &s.Pic.Owned);
    masks.Masks.assign(img.Msk.size(), MskBuffer{});
    for (size_t i = 0; i < img.Msk.size(); ++i) {
        if (!img.Msk[i].Text[0]) continue;
        std::string path;
        u32 offset = 0, size = 0;
        ResolveDataPathInBase(PackFlags[kFolderMsk] != 0, SysConfig.MskFolder, img.Msk[i].Text, path, &offset, &size);
        ok &= !path.empty() && LoadMskFileAt(&masks.Masks[i], path, offset, size);
    }
    for (SavedLayer& l : img.Layers) {
        SavedLayerRec& r = l.Rec;
        if (r.CgSlotNo == kSlotOwned && r.FileName[0]) ok &= LoadLayerPicture(r, &l.Pic.Owned);
        if (r.SpinAngle != 0.0 && r.UnrotatedSlotNo == kSlotOwned && r.FileName[0])
            ok &= LoadLayerPicture(r, &l.Unrotated.Owned);
    }
    return ok;
}

void Bump(Polled<u8>& gen) { gen.store(u8(gen.load() + 1)); }

// Ends every effect and animation thread through its generation and waits
// for them.
void StopEffects()
{
    Compositor& c = TheCompositor;
    for (u32 i = 0; i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        // The spin's generation too: a running spin would keep the wait
        // below going until its turn ends (for ever while it is paused).
        for (ObjHalf& h : l.Half)
            for (u32 g = 0; g < kGenCount; ++g) Bump(h.Gen[g]);
        Bump(l.EFGen);
        Bump(l.ProgEFAlphaGen);
        Bump(l.ProgEFMskGen);
    }
    Bump(c.ScreenEffect.Gen);
    Bump(c.ScreenEffect.ShakeGen);
    WorkerAwait(ScriptWake, [] { return EffectCountAll.load() == 0 || QuitThreads.load() != 0; }, 0);
    {
        // The abandoned whole-screen effect is over: a DispWait in AllEFMode
        // 1 must not wait for it.
        CsHold render(RenderLock);
        WriteScreenEffectFinished();
    }
    if (LoadSettleMs) WorkerSleep(LoadSettleMs);
}

void FreeProcesses(ScriptContext& ctx)
{
    for (u16 p = 1; p < kProcCount && ctx.SubProcCount > 0; ++p) {
        ProcSlot& slot = ctx.ProcSlots[p];
        // The command that runs the load may stand in one of them: its
        // record is retired.
        if (slot.Rec) EndProcess(ctx, p, ProcEnd::Freed);
    }
    ctx.LeaveLabelRan = -1; // with its hover process gone
    // The holds of the old game end with it, the main process's too: the
    // restored game runs as it was saved.
    LowerPriority(ctx, 0, ctx.PriorityHeld[0]);
    ProcSlot& main = ctx.ProcSlots[0];
    if (main.Rec) {
        TimerStop(main.Rec->WaitTimer);
        TimerStop(main.Rec->CountTimer);
    }
    FreeCallStack(main);
}

// A borrowed picture of a state becomes its own copy before the CG slots
// are replaced.
void OwnBorrowed(CgBuffer& cg, i16& slotNo, char* fileName)
{
    if (slotNo < 0 || !cg.Block) return;
    const CgBuffer& slot = TheCompositor.CgTable[size_t(slotNo)].Cg;
    CgBuffer own;
    bool copied = CopyCg(&own, &slot);
    cg = own;
    if (!copied) {
        cg = CgBuffer{};
        slotNo = kSlotOwned;
        return;
    }
    if (slot.FileName && slot.FileName[0]) {
        slotNo = kSlotOwned;
        if (fileName) CopyCp932(fileName, kNameField, slot.FileName, kNameField);
    } else {
        slotNo = kSlotRendered;
    }
}

// Load steps 8 and 9.
void TearDown(ScriptContext& ctx)
{
    Compositor& c = TheCompositor;
    for (u32 i = c.ObjStockRanges[2]; i < c.ObjStockRanges[3] && i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        if (!l.Shown && HalfHasPicture(l.Half[0])) l.Half[0].Opacity = 0;
    }
    ClearButtonsAndKeyStack();
    if (ctx.SelShown) {
        for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r)
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                u32 n = ChoiceRowLayer(r, k);
                if (n >= c.LayerCount) continue;
                ObjLayer& l = c.LayerArray[n];
                l.Shown = l.ShownNext = l.ShownBefore = 0;
                l.Dirty = 1;
            }
        CurButtonSet.SelDepth = 0;
        SelWaiting = 0;
        ctx.SelShown = 0;
        SelLayerCount = 0;
    }
    ForgetChoicesAside();
    for (u32 i = 0; i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        OwnBorrowed(l.Half[0].Cg, l.Half[0].CgSlotNo, l.Half[0].FileName);
        // The unrotated picture too: it would point into a replaced slot.
        OwnBorrowed(l.Half[0].UnrotatedCg, l.Half[0].UnrotatedSlotNo, nullptr);
        ObjLayerHalfReset(&l.Half[1]);
    }
    for (CgBuffer& b : c.MsgWndCg) ReleaseCgBuffer(&b);
    ClearBakLog(ctx);
}

void RestoreInputFlags(const SavedInputFlags& in, LoadRequests& req)
{
    if (in.MouseOn != MouseOn.load()) {
        if (in.MouseOn) {
            MouseOn = 1;
            if (MouseCaptured.load() == 0) req.Add(kMouseRelease);
            req.Add(kReqShowCursor);
        } else {
            MouseOn = 0;
            if (MouseCaptured.load() == 1) req.Add(kMouseCapture);
            req.Add(kReqHideCursor);
        }
    }
    if (in.SkipOff) {
        StopSkipGuarded();
        SkipOff = 1;
    } else {
        SkipOff = 0;
    }
    ClickOnRelease = in.ClickOnRelease;
    MsgWndHideState = in.MsgWndHideState;
    MsgWndObjShown = in.MsgWndObjShown;
    NameFrameShown = in.NameFrameShown;
    WakeInputThread();
}

void RestoreCgTable(LocalSaveImage& img)
{
    Compositor& c = TheCompositor;
    for (size_t i = 0; i < img.Cg.size() && i < c.CgTable.size(); ++i) {
        SavedCgSlot& s = img.Cg[i];
        if (s.Kind == kCgSlotSavedEmpty) continue;
        ReleaseCgBuffer(&c.CgTable[i].Cg);
        c.CgTable[i].Cg = s.Pic.Take();
    }
}

void RestoreMskTable(const LocalSaveImage& img, PreloadedMasks& masks)
{
    Compositor& c = TheCompositor;
    for (size_t i = 0; i < img.Msk.size() && i < c.MskTable.size(); ++i) {
        if (!img.Msk[i].Text[0]) continue;
        ReleaseMsk(&c.MskTable[i].Msk);
        c.MskTable[i].Msk = masks.Masks[i];
        masks.Masks[i] = MskBuffer{};
        CopyCp932(c.MskTable[i].Name, kNameField, img.Msk[i].Text, kNameField);
    }
}

// A picture of the record's state: the stored one, a CG slot's (borrowed),
// or the one loaded from its file.
CgBuffer PictureFor(i16 slotNo, SavedCg& saved)
{
    if (slotNo >= 0) return TheCompositor.CgTable[size_t(slotNo)].Cg;
    return saved.Take();
}

void ClearAnimation(ObjHalf& h)
{
    h.FrameCount = 0;
    h.AniPlayMode = 0;
    h.AniFrame = 0;
    h.AniWrapped = 0;
    h.AniMoveMode = 0;
    h.AniMoveFrame = 0;
    h.AniMoveLooped = 0;
    std::memset(h.PlayRepeats, 0, sizeof h.PlayRepeats);
    std::memset(h.Playlist, 0, sizeof h.Playlist);
    h.PlayIndex = 0;
    h.PlayOrder = 0;
    h.PlayCount = 0;
}

void RestoreLayer(ObjLayer& l, SavedLayer& s)
{
    const SavedLayerRec& r = s.Rec;
    ClearAnimation(l.Half[0]);
    l.ShownNext = r.Shown;
    l.Held = 1;
    l.Joined = r.Joined;
    l.AniSkip = r.AniSkip;
    ObjHalf& h = l.Half[1];
    CopyLayerStateFields(h, r);
    if (r.SpinAngle == 0.0) h.UnrotatedSlotNo = kSlotOwned;
    for (i16& k : h.KindCount) k = 0;
    h.EFSCount = 0;
    h.EFSTarget.Dest = h.DestRect;
    h.EFSTarget.Src = h.SrcRect;
    h.EFSTarget.Opacity = h.Opacity;
    std::memcpy(h.EFSTarget.Colour, h.Colour, sizeof h.Colour);
    h.EFSTarget.Spin = h.SpinAngle;
    h.EFSTarget.Trans = h.Trans;
    h.Cg = PictureFor(r.CgSlotNo, s.Pic);
    if (r.SpinAngle != 0.0) h.UnrotatedCg = PictureFor(r.UnrotatedSlotNo, s.Unrotated);
    if (!l.Shown && l.ShownNext) l.Half[0].Opacity = 0;
    if (l.Shown || l.ShownNext) l.Dirty = 1;
}

void RestoreMsgPictures(const ScriptContext& ctx, LocalSaveImage& img)
{
    Compositor& c = TheCompositor;
    c.MsgWndCg[0] = img.MsgWndCg[0].Take();
    c.MsgWndCg[1] = img.MsgWndCg[1].Take();
    if (img.MsgShadow == MsgShadowOf(ctx)) return;
    // The off-screen pictures were drawn with the other shadow setting than
    // the text layers show: they change places.
    if (ObjLayer* text = MsgWndLayer(kWndText)) std::swap(c.MsgWndCg[0], text->Half[1].Cg);
    if (ObjLayer* name = MsgWndLayer(kNameText)) std::swap(c.MsgWndCg[1], name->Half[1].Cg);
}

// A record from the file; running: the slot's running record (else one of
// its call stack, whose wait value adds the running record's).
void RestoreRecord(ScriptContext& ctx, ProcRecord& rec, const SavedProcRec& s, bool running, bool locked, u32 runningWaitMs)
{
    rec.Seen = s.Seen;
    rec.Node = FindSeen(ctx, s.Seen);
    rec.Pc = s.Pc;
    rec.DebugMarker = s.DebugMarker;
    rec.IfState = s.IfState;
    rec.Waiting = s.Waiting;
    rec.CountState = s.CountState;
    rec.DispWaitFlag = s.DispWaitFlag;
    rec.ButtonValue = s.ButtonValue;
    rec.SavedWaitTimer = s.WaitMs;
    rec.SavedCountTimer = s.CountValue;
    TimerStop(rec.WaitTimer);
    TimerStop(rec.CountTimer);
    if (!running) TimerSetMs(rec.WaitTimer, runningWaitMs + s.WaitMs);
    else if (rec.Waiting) TimerSetMs(rec.WaitTimer, s.WaitMs);
    if (running && rec.Waiting && !locked) TimerStart(rec.WaitTimer, 1);
    if (rec.CountState != 0) {
        // A count goes on from its own stored value at its stored rate.
        TimerSetValue(rec.CountTimer, s.CountValue);
        TimerSetRate(rec.CountTimer, s.CountRate);
        if (!locked && rec.CountState == 1) TimerStartF(rec.CountTimer);
    }
}

void RestoreCallStack(ScriptContext& ctx, ProcSlot& slot, const std::vector<SavedCall>& stack, u32 runningWaitMs)
{
    CallStackNode** tail = &slot.CallStack;
    bool locked = slot.LockedBy != -1;
    for (const SavedCall& c : stack) {
        CallStackNode* node = new CallStackNode;
        node->Saved = NewProcRecord();
        node->Kind = c.Node.Kind;
        RestoreRecord(ctx, *node->Saved, c.Rec, false, locked, runningWaitMs);
        *tail = node;
        tail = &node->Next;
    }
}

void RestoreProcesses(ScriptContext& ctx, const LocalSaveImage& img)
{
    for (u32 p = 1; p < kProcCount; ++p) {
        const SavedProcSlot& s = img.Procs[p];
        ProcSlot& slot = ctx.ProcSlots[p];
        slot.LockedBy = s.LockedBy;
        if (!s.HasRec) continue;
        slot.Rec = NewProcRecord();
        ++ctx.SubProcCount;
        bool locked = slot.LockedBy != -1;
        RestoreRecord(ctx, *slot.Rec, s.Rec, true, locked, 0);
        RestoreCallStack(ctx, slot, s.Stack, s.Rec.WaitMs);
    }
    ProcSlot& main = ctx.ProcSlots[0];
    main.LockedBy = img.Procs[0].LockedBy;
    u32 runningWait = main.Rec ? TimerGetMs(main.Rec->WaitTimer) : 0;
    RestoreCallStack(ctx, main, img.Procs[0].Stack, runningWait);
}

void RestoreCounters(ScriptContext& ctx, const LocalSaveImage& img)
{
    TimerStop(ctx.AllCountTimer);
    TimerSetValue(ctx.AllCountTimer, img.AllCountValue);
    TimerSetRate(ctx.AllCountTimer, img.AllCountRate);
    ctx.AllCountState = img.AllCountState;
    if (ctx.AllCountState == 1) TimerStartF(ctx.AllCountTimer);
}

// Rows 1 to 25 in order; false when a sound to play again failed. Under
// InputLock and RenderLock.
bool ApplyBody(ScriptContext& ctx, LocalSaveImage& img, PreloadedMasks& masks, LoadRequests& req)
{
    Compositor& c = TheCompositor;
    Vars.DI = img.DI;
    Vars.SI = img.SI;
    std::memcpy(c.ObjStockRanges, img.ObjStockRanges, sizeof c.ObjStockRanges);
    RestoreInputFlags(img.Input, req);
    SkipReleaseLockDepth = img.SkipReleaseLockDepth;
    RestoreKeyTable(img.KeyTable);
    SelLayerCount = img.SelLayerCount;
    RestoreMsgState(ctx, img.Msg);
    u8 bg[3];
    BgColorBytes(bg);
    if (std::memcmp(bg, img.BgColor, 3) != 0) SetBgColor(img.BgColor[2], img.BgColor[1], img.BgColor[0]);
    RestoreBakLog(ctx, img);
    RestoreCounters(ctx, img);
    RestoreButtons(img);
    RestoreCgTable(img);
    RestoreMskTable(img, masks);
    for (u32 i = 0; i < c.LayerCount && i < img.Layers.size(); ++i) RestoreLayer(c.LayerArray[i], img.Layers[i]);
    RestoreMsgPictures(ctx, img);
    bool played = RestoreChannels(img);
    RestoreProcesses(ctx, img);
    return played;
}

// Restored rows of extended choices take their frames again by the marks of
// the script that built them; a SEL's rows keep their fitted frames. Under
// RenderLock.
void RestoreSelExFrames(ScriptContext& ctx)
{
    SelState.ExRows = ctx.SelShown != 0 && ctx.SelEXSeen != 0xFFFF ? 1 : 0;
    if (!SelState.ExRows) return;
    // The save keeps no process of the rows: the main process's.
    NoteNewExRows(0, false);
    for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r) SetSelExFrames(ctx, r);
}

// Where the restored game goes on: the newest caller of the main process
// (null when there is none).
const ProcRecord* MainResumeRecord(const ScriptContext& ctx)
{
    const CallStackNode* top = ctx.ProcSlots[0].CallStack;
    return top && top->Saved->Node ? top->Saved.get() : nullptr;
}

// The newest backlog record is the page of that text (its text position is
// the one past the opcode): the page had started when it was saved.
bool NewestRecordIsText(const ScriptContext& ctx, const ProcRecord& rec)
{
    const BakLogRec* r = ctx.BakLogCount > 0 ? BakLogRecord(ctx, 0) : nullptr;
    return r && r->Seen == rec.Seen && r->TextPos == i32(rec.Pc + 2);
}

// The text of the MSGWNDTEXT at pc, its insertions at their present values;
// *end receives the place after it. False when the script ends first.
bool TextAt(ScriptContext& ctx, const SeenNode& n, u32 pc, std::string& text, u32* end)
{
    char buf[kMsgTypeTextSize];
    if (!PageTextAt(ctx, n, pc, buf, sizeof buf, end)) return false;
    text = buf;
    return true;
}

// The MSGWNDTEXT the game goes on at belongs to the page of the newest
// backlog record, after its first text: walked from that text as the
// backlog reads a page (its commands found by their marker), it comes
// before any page end. before receives the page's texts ahead of it.
bool TextGoesOnPage(ScriptContext& ctx, const ProcRecord& rec, std::string& before)
{
    const BakLogRec* r = ctx.BakLogCount > 0 ? BakLogRecord(ctx, 0) : nullptr;
    if (!r || r->Seen != rec.Seen || r->TextPos < 2 || u32(r->TextPos) - 2 >= rec.Pc) return false;
    const SeenNode& n = *rec.Node;
    bool read = true;
    u32 stopped = WalkPageTexts(n, u32(r->TextPos) - 2, rec.Pc, [&](u32 at, u32* next) {
        if (at == rec.Pc) return false;
        std::string text;
        read = TextAt(ctx, n, at, text, next);
        before += text;
        return read;
    });
    return read && stopped == rec.Pc;
}

// A page saved while a later text of it was typed goes on: the saved page
// text is its texts ahead of that one and the start of that one, whole
// characters. The bytes of it already typed, or -1 when the saved text is
// not so.
i64 TypedOfText(ScriptContext& ctx, const ProcRecord& rec)
{
    std::string before;
    if (!TextGoesOnPage(ctx, rec, before)) return -1;
    std::string text;
    u32 end = 0;
    if (!TextAt(ctx, *rec.Node, rec.Pc, text, &end)) return -1;
    size_t have = strnlen(ctx.MsgText, sizeof ctx.MsgText);
    if (have < before.size() || std::memcmp(ctx.MsgText, before.data(), before.size()) != 0) return -1;
    size_t typed = have - before.size();
    if (typed > text.size() || std::memcmp(ctx.MsgText + before.size(), text.data(), typed) != 0) return -1;
    return i64(typed);
}

// Load step 14: the page state for the place the game goes on. A page
// ended by its R stands as saved. A page saved at its PAUSE goes on: its
// name and colours stay and its next text continues where the text stands.
// A page saved while its first text was typed is shown again from that
// text, under its name, without a second backlog record when its record
// was made; saved while a later text of it was typed, it goes on as at a
// PAUSE, that text from the character it had reached. Anywhere else a new
// page starts without a name.
void RestorePageState(ScriptContext& ctx)
{
    const ProcRecord* rec = MainResumeRecord(ctx);
    u16 op = rec ? OpcodeAt(*rec) : 0;
    ctx.MsgPageRestored = 0;
    ctx.MsgResumeSeen = 0xFFFF;
    ctx.MsgResumePc = 0xFFFFFFFF;
    ctx.MsgResumeTyped = 0;
    if (op == kOpR) return;
    bool newestIsText = op == kOpMsgText && NewestRecordIsText(ctx, *rec);
    i64 typed = -1;
    if (op == kOpMsgText && !newestIsText) typed = TypedOfText(ctx, *rec);
    if (op == kOpPause || typed >= 0) {
        ctx.MsgPageNew = 0;
        ctx.MsgAfterPause = 1;
        if (typed >= 0) {
            // The text goes on at its speed, as after the PAUSE that
            // preceded it; its own test makes the rest instant.
            ctx.MsgResumeSeen = rec->Seen;
            ctx.MsgResumePc = rec->Pc;
            ctx.MsgResumeTyped = u32(typed);
            ctx.MsgInstant = 0;
            ctx.MsgAllShow = 0;
            TextInstant = 0;
        }
        CsHold render(RenderLock);
        ResumeMsgDrawersAtGlyphEnd(ctx);
        return;
    }
    ctx.MsgPageNew = 1;
    ctx.MsgAfterPause = 1;
    if (op == kOpMsgText) {
        ctx.MsgPageRestored = newestIsText ? 1 : 0;
        return;
    }
    std::memcpy(ctx.SpeakerColor, ctx.DefaultTextColor, 3);
    AutoModeState.State = kAutoOff;
    ctx.NameState = 0;
    if (ctx.ColorOnSet == 0) std::memcpy(ctx.CurTextColor, ctx.DefaultTextColor, 3);
}

// A load run by a sub-process (a load screen of a menu process) has ended
// it with the rest: nothing is left to run LoadToReturn, so the main process
// goes on from the save as that return would take it, the input locks are
// released, and the load's drawing batch, whose process is gone, is
// committed.
void ResumeMainAfterLoad(ScriptContext& ctx)
{
    ReturnFromCall(ctx, 0);
    ctx.MsgWaitState = kMsgWaitNone;
    LoadKeyLock = 0;
    InsCallLock = 0;
    WakeInputThread();
    CommitFrame(ctx, true);
}

} // namespace

u8 LoadLocalData(ScriptContext& ctx, const std::string& path)
{
    if (SaveLockDepth.load() > 0) {
        ScriptErrorBox(&ctx, MsgLoadLocked.Cp());
        return 1;
    }
    // The load waits for the effect threads, which need RenderLock.
    CloseBakLogPage(ctx);
    auto img = std::make_unique<LocalSaveImage>();
    {
        std::vector<u8> bytes;
        if (!PlatReadFile(path, bytes)) return 0;
        if (ParseLocalSave(bytes.data(), bytes.size(), CurrentSaveLimits(ctx), *img) != SaveParse::Ok) return 0;
    }
    PreloadedMasks masks;
    bool ok = PreloadNamed(*img, masks);
    LoadRequests req;
    char cursorBefore[kNameField];
    std::memcpy(cursorBefore, ctx.CursorFile, kNameField);
    std::vector<std::pair<u16, AniMoveStart>> players;
    std::vector<u16> sequences; // layers whose frame sequence plays
    {
        CsHold input(InputLock);
        LoadKeyLock = 1;
        InsCallLock = 1;
        StopEffects();
        FreeProcesses(ctx);
        CsHold render(RenderLock);
        OpenDrawingBatch();
        TearDown(ctx);
        ok &= ApplyBody(ctx, *img, masks, req);
        Compositor& c = TheCompositor;
        for (u32 i = 0; i < c.LayerCount; ++i) {
            ObjLayer& l = c.LayerArray[i];
            if (HalfHasPicture(l.Half[1])) {
                if (!l.Shown && !l.ShownNext) ObjLayerEndTransition(l);
            } else if (i < img->Layers.size()) {
                // A layer the save holds without a picture is empty in both
                // states: its first state would keep the running scene's
                // picture.
                ObjLayerEndTransition(l);
            }
            AniMoveStart start;
            if (LayerPlayerRestart(u16(i), &start)) players.emplace_back(u16(i), std::move(start));
            if (LayerFrontHalf(l).AniPlayMode != 0) sequences.push_back(u16(i));
        }
        RestoreSelExFrames(ctx);
        Rect screen = ScreenRect();
        AddDirtyRect(&screen);
    }
    // The players resume once both locks are left (a once-played file
    // came back stopped on its last frame).
    for (const auto& [layer, start] : players) LaunchAniPlayer(layer, start);
    for (u16 layer : sequences) LaunchAniPlay(layer);
    for (u32 i = 0; i < req.Count; ++i) SendWindowCommand(req.Ids[i]);
    if (std::strcmp(cursorBefore, ctx.CursorFile) != 0) {
        std::memcpy(cursorBefore, ctx.CursorFile, kNameField);
        SetCursorFile(ctx, cursorBefore);
    }
    ctx.SelEXActive = 0;
    RestorePageState(ctx);
    ShowTextWaitIcon(ctx, 2);
    ClearKeysAndClicks(true);
    ctx.MsgRestart = 1;
    if (ctx.CurProc != 0) ResumeMainAfterLoad(ctx);
    return ok ? 1 : 0;
}
