// Animation-file playback: a file played in a layer once or looping, its
// player stopped, set to loop, sped up, held on skip, queried and waited
// for. The play command puts the file's frame 0 into the layer and starts
// the layer's player, which draws the following frames at their times.
#include <cstring>

#include "../../gfx/anim_file.h"
#include "../../gfx/compositor.h"
#include "../../platform/plat_text.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/threads.h"
#include "../../base/timer.h"
#include "../ani_start.h"
#include "../cg_links.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../layer_rules.h"
#include "../layer_trans.h"
#include "../operands.h"
#include "../script_context.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "commands.h"

namespace {

const CpText MsgAniLoadFailed{"アニメーションファイルが読み込めません　『%s』"};
const CpText MsgAniLoopRange{"AniMoveLoop で指定されたLoop設定値が範囲外です"};
const CpText MsgAniSkipRange{"AniMoveSkipONOFF で指定された設定値が範囲外です"};
const CpText MsgAniListOverflow{"連結アニメーションファイルの登録数がオーバーしました　『%s』"};

// The pairs of a playlist operand list: the first ten kept, the rest read
// and dropped.
struct AniList {
    u32 Repeats[kPlaylistSize] = {};
    char Names[kPlaylistSize][kPlaylistNameSize] = {};
    char First[kNameField] = {};
    u32 Count = 0, Given = 0;
};

// A name of 100 bytes or more does not fit the list: it is kept cut, with
// a last byte no file name holds, so that it reads as a file that cannot
// be opened (a cut name could name another file).
constexpr char kUnfitNameMark = '|';

void ReadAniList(ScriptContext& ctx, AniList& list)
{
    while (HasMoreArgs(ctx)) {
        i32 repeat = ReadArgInt(ctx);
        char name[kNameField];
        ReadArgStr(ctx, name);
        if (list.Given++ == 0) std::memcpy(list.First, name, sizeof name);
        if (list.Count >= kPlaylistSize) continue;
        size_t len = std::strlen(name);
        char* dst = list.Names[list.Count];
        if (len >= kPlaylistNameSize) {
            std::memcpy(dst, name, kPlaylistNameSize - 2);
            dst[kPlaylistNameSize - 2] = kUnfitNameMark;
        } else {
            std::memcpy(dst, name, len + 1);
        }
        list.Repeats[list.Count++] = u32(repeat);
    }
}

void Report(ScriptContext& ctx, const CpText& text)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, text);
    ScriptErrorBox(&ctx, msg);
}

// The state the player works on: Half[1] when it holds a picture.
ObjHalf& ActiveHalf(u16 layer)
{
    ObjLayer& l = LayerAt(layer);
    return HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
}

// The pause after a start: until the master clock has moved 2 ms (bounded,
// so that a clock standing still cannot hold the script), then RenderLock
// taken and left once.
void PauseAfterStart()
{
    u32 from = TimerGetMs(MasterClock);
    for (int i = 0; i < 20 && TimerGetMs(MasterClock) - from < 2; ++i) WorkerSleep(1);
    CsHold render(RenderLock);
}

// The fields of a state that has just received frame 0 of a file.
void SetFreshAnimState(ObjHalf& h, const char* name, u8 loop)
{
    SetFreshPictureState(h);
    h.AniPlayMode = 0;
    h.SourceIsAnim = 1;
    CopyCp932(h.FileName, sizeof h.FileName, name, std::strlen(name));
    h.CgSlotNo = kSlotOwned;
    h.AniMoveMode = loop;
    h.AniMoveFrame = 0;
    h.AniMoveLooped = 0;
    h.AniMoveSpeedAdd = 0;
    h.AniMoveSpeed = 1.0;
    h.Trans = TransWindow{0, 0, i32(CgWidth(h.Cg)), i32(CgHeight(h.Cg)), 0.0};
    h.TransSmooth = kDefaultTransSmooth;
    h.TransRedraw = 0;
    h.FramePending = 0;
    h.PlayIndex = 0;
    h.PlayOrder = 0;
    h.PlayCount = 0;
    std::memset(h.PlayRepeats, 0, sizeof h.PlayRepeats);
    std::memset(h.Playlist, 0, sizeof h.Playlist);
}

void AniWaitCommon(ScriptContext& ctx, bool endsOnSkip, bool endsOnClick)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    bool playing;
    {
        CsHold render(RenderLock);
        playing = ActiveHalf(layer).AniMoveMode != 0;
    }
    if (!playing || (endsOnSkip && SkipActive.load()) || (endsOnClick && ClickSignal.load())) {
        if (ctx.CurProc == 0) MainProcWaiting = 0;
        return;
    }
    // The player does not advance while the batch is open: only its commit
    // lets the play reach its end.
    CommitOwnBatch(ctx);
    CmdWaitAgain(ctx);
    // Wakes: the animation-file player's end or its last play (its thread);
    // click and skip (input thread); a stop or a new play of the layer runs
    // in a script pass.
    IdleUntilWoken();
}

} // namespace

namespace {

// The play: loop 0 stops the active half where it stands; otherwise frame 0
// of the first file goes into the half the picture rule chooses, with a
// list when given, and the player starts once the lock is left.
void PlayFiles(ScriptContext& ctx, u16 layer, u8 loop, const char* name, const char* shown, const AniList* list,
               u8 order, const TransArgs* trans = nullptr)
{
    AniMoveStart start;
    if (loop != 0 && name[0]) start = AniMoveStartFor(name);
    bool loaded = false;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(layer);
        OpenDrawingBatch();
        l.Dirty = 1;
        l.AniSkip = 0;
        if (loop == 0) {
            // Stops where it stands; no file is read.
            ObjHalf& h = ActiveHalf(layer);
            MarkHalfRendered(h);
            h.AniMoveMode = 0;
            return;
        }
        ObjHalf& h = TakeHalfForNewPicture(l);
        loaded = !start.File.empty() && AnimFileLoadFrame(&h.Cg, start.File, start.Offset, 0);
        if (loaded && trans) {
            // Frame 0 drawn through the window unless it is the whole
            // frame; a render that fails leaves the frame as read.
            TransArgs t = *trans;
            t.W = i32(CgWidth(h.Cg));
            t.H = i32(CgHeight(h.Cg));
            bool whole = t.X == 0 && t.Y == 0 && t.SW == t.W && t.SH == t.H;
            CgBuffer out;
            if (!whole && ImageLibraryPicture(h.Cg) && TransRender(&out, false, &h.Cg, t, nullptr, nullptr)) {
                ReleaseCgBuffer(&h.Cg);
                h.Cg = out;
            }
        }
        if (loaded) {
            SetFreshAnimState(h, name, loop);
            if (trans) {
                h.CgSlotNo = kSlotRendered;
                h.Trans = TransWindow{trans->X, trans->Y, trans->SW, trans->SH, trans->Angle};
                h.TransSmooth = trans->Smooth;
                h.EFSTarget.Trans = h.Trans;
            }
            if (list) {
                std::memcpy(h.PlayRepeats, list->Repeats, sizeof h.PlayRepeats);
                std::memcpy(h.Playlist, list->Names, sizeof h.Playlist);
                h.PlayOrder = order;
                if (order == 4 || order == 5) AniShufflePlaylist(h);
            }
        }
    }
    if (!loaded) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgAniLoadFailed, shown);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    LaunchAniPlayer(layer, start);
    PauseAfterStart();
}

} // namespace

void CmdAniMovePlay(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    char name[kNameField];
    ReadArgStr(ctx, name);
    u8 loop = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    PlayFiles(ctx, layer, loop, name, name, nullptr, 0);
}

void CmdAniMovePlayTrans(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    char name[kNameField];
    ReadArgStr(ctx, name);
    u8 loop = u8(ReadArgInt(ctx));
    TransArgs t;
    t.X = ReadArgInt(ctx);
    t.Y = ReadArgInt(ctx);
    t.SW = ReadArgInt(ctx);
    t.SH = ReadArgInt(ctx);
    t.Angle = ReadArgInt(ctx);
    t.Smooth = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    PlayFiles(ctx, layer, loop, name, name, nullptr, 0, &t);
}

void CmdAniMoveTrans(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    TransWindow w;
    w.X = ReadArgInt(ctx);
    w.Y = ReadArgInt(ctx);
    w.W = ReadArgInt(ctx);
    w.H = ReadArgInt(ctx);
    w.Angle = ReadArgInt(ctx);
    u8 smooth = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjHalf& h = ActiveHalf(layer);
    h.Trans = w;
    h.TransSmooth = smooth;
    h.TransRedraw = 1;
    MarkHalfRendered(h);
    h.EFSTarget.Trans = w;
}

namespace {

// The list commands after their operands: the overflow message, the layer
// check, the play.
void PlayList(ScriptContext& ctx, u16 layer, u8 loop, u8 order, const AniList& list, const TransArgs* trans)
{
    if (ArgsBad(ctx)) return;
    if (list.Given > kPlaylistSize) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgAniListOverflow, list.First);
        ScriptErrorBox(&ctx, msg);
    }
    if (!CheckLayer(ctx, layer)) return;
    PlayFiles(ctx, layer, loop, list.Names[0], list.First, &list, order, trans);
}

} // namespace

void CmdAniMoveListPlay(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 loop = u8(ReadArgInt(ctx));
    u8 order = u8(ReadArgInt(ctx));
    AniList list;
    ReadAniList(ctx, list);
    PlayList(ctx, layer, loop, order, list, nullptr);
}

void CmdAniMoveListPlayTrans(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 loop = u8(ReadArgInt(ctx));
    TransArgs t;
    t.X = ReadArgInt(ctx);
    t.Y = ReadArgInt(ctx);
    t.SW = ReadArgInt(ctx);
    t.SH = ReadArgInt(ctx);
    t.Angle = ReadArgInt(ctx);
    t.Smooth = u8(ReadArgInt(ctx));
    u8 order = u8(ReadArgInt(ctx));
    AniList list;
    ReadAniList(ctx, list);
    PlayList(ctx, layer, loop, order, list, &t);
}

void CmdD_AniMovePlayControl(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 resume = ReadArgInt(ctx);
    u8 mode = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    AniMoveStart start;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(layer);
        bool anim = false;
        for (const ObjHalf& k : l.Half) anim = anim || (HalfHasPicture(k) && k.SourceIsAnim == 1);
        if (!anim) return;
        OpenDrawingBatch();
        l.Dirty = 1;
        ObjLayerToBack(layer);
        ObjHalf& h = l.Half[1];
        RedrawHalf(h);
        if (mode == 0) {
            MarkHalfRendered(h);
            h.AniMoveMode = 0;
            if (resume != 0) return;
            // Back to frame 0, drawn through the layer's window; the entry
            // starts its plays over.
            h.AniMoveFrame = 0;
            h.PlayCount = 0;
            start = AniMoveStartFor(h.FileName);
            CgBuffer frame, out;
            if (h.FileName[0] && !start.File.empty() && AnimFileLoadFrame(&frame, start.File, start.Offset, 0)) {
                TransArgs t;
                t.W = i32(CgWidth(frame));
                t.H = i32(CgHeight(frame));
                t.X = h.Trans.X;
                t.Y = h.Trans.Y;
                t.SW = h.Trans.W;
                t.SH = h.Trans.H;
                t.Angle = h.Trans.Angle;
                t.Smooth = h.TransSmooth;
                if (TransRender(&out, false, &frame, t, nullptr, nullptr)) {
                    i64 fromW = CgWidth(h.Cg), fromH = CgHeight(h.Cg);
                    ReleaseCgBuffer(&h.Cg);
                    h.Cg = out;
                    FitRectsToTransPicture(h, fromW, fromH);
                }
            }
            ReleaseCgBuffer(&frame);
            return;
        }
        if (resume == 0) {
            h.AniMoveFrame = 0;
            h.PlayCount = 0;
        }
        h.AniMoveMode = mode == 1 ? 1 : 2;
        start = AniMoveStartFor(h.FileName);
    }
    LaunchAniPlayer(layer, start);
    PauseAfterStart();
}

void CmdAniMoveStop(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjHalf& h = ActiveHalf(layer);
    if (h.AniMoveMode == 0) return;
    h.FileName[0] = 0;
    MarkHalfRendered(h);
    h.AniMoveMode = 0;
}

void CmdAniMoveLoop(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 loop = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    if (loop != 1 && loop != 2) {
        Report(ctx, MsgAniLoopRange);
        return;
    }
    CsHold render(RenderLock);
    ActiveHalf(layer).AniMoveMode = loop;
}

void CmdAniMoveSkipONOFF(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    if (on > 1) {
        Report(ctx, MsgAniSkipRange);
        return;
    }
    CsHold render(RenderLock);
    LayerAt(layer).AniSkip = on;
}

void CmdAniMoveSpeedPuls(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 ms = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ActiveHalf(layer).AniMoveSpeedAdd = ms;
}

void CmdAniMoveSpeedXX(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 n = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    f64 speed = f64(n) / 1000.0;
    CsHold render(RenderLock);
    ActiveHalf(layer).AniMoveSpeed = speed == 0.0 ? 1.0 : speed;
}

void CmdAniMovePlayCheck(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    i32 state = 0;
    if (LayerHasPicture(LayerAt(layer))) {
        const ObjHalf& h = ActiveHalf(layer);
        state = h.AniMoveMode;
        if (state == 2 && h.AniMoveLooped == 1) state = 3;
    }
    if (var) *var = state;
}

void CmdAniMoveWait(ScriptContext& ctx) { AniWaitCommon(ctx, true, false); }
void CmdAniMoveWaitNotSkip(ScriptContext& ctx) { AniWaitCommon(ctx, false, false); }
void CmdAniMoveWaitInput(ScriptContext& ctx) { AniWaitCommon(ctx, true, true); }
void CmdAniMoveWaitInputNotSkip(ScriptContext& ctx) { AniWaitCommon(ctx, false, true); }
