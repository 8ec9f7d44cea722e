// The movie commands: the file resolves inside the movie folder (never from
// a data pack); the main window opens and closes the movie window while the
// script thread waits. The two waits let the main window take the mouse
// while the cursor is over the movie, so that clicks there reach the game.
#include "../../gfx/compositor.h"
#include "../../platform/plat_movie.h"
#include "../../platform/plat_path.h"
#include "../../platform/plat_window.h"
#include "../../base/display_geometry.h"
#include "../../base/input.h"
#include "../../media/movie_wnd.h"
#include "../../base/window_state.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_context.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "commands.h"

namespace {

const CpText MsgPlayVideoFile("PlayVideo:　ファイル「%s」が見つかりません");
const CpText MsgPlayVideoPosFile("PlayVideoPos:　ファイル「%s」が見つかりません");

void Play(ScriptContext& ctx, const Rect& place, const char* file, const CpText& missing)
{
    std::string path;
    if (!ResolveGamePath(ctx.VideoDir, file, path, true)) path.clear();
    MovieWndSetFile(path, &place);
    bool played = PlatMainWindowExists() && PlatSendMessage(WM_COMMAND, kReqOpenMovie, 0) != 0;
    if (played) return;
    char msg[kMessageBufSize];
    FormatMessage(msg, missing, file);
    ScriptErrorBox(&ctx, msg);
}

bool CursorOverMovie()
{
    Rect r;
    {
        std::lock_guard<std::mutex> lock(MovieWnd.Lock);
        r = MovieWnd.MovieRect;
    }
    Point p = ClientToGame(PlatCursorPos());
    return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
}

// Ends on a click (or skip mode, when endsOnSkip) or once the movie stopped;
// otherwise the mouse is captured while the cursor is over the movie and the
// command stands on its opcode again.
void VideoWaitCommon(ScriptContext& ctx, bool endsOnSkip)
{
    bool main = ctx.CurProc == 0;
    if (ClickSignal.load() || (endsOnSkip && SkipActive.load()) || MovieWndGetMode() == kMovieModeStopped) {
        SendWindowCommand(kReqReleaseCapture);
        if (main) MainProcWaiting = 0;
        return;
    }
    // The movie waits for a click: the page it plays over is shown.
    CommitOwnBatch(ctx);
    bool over = CursorOverMovie();
    if (over && MouseCaptureCount.load() == 0) SendWindowCommand(kReqCaptureMouse);
    else if (!over && MouseCaptureCount.load() > 0) SendWindowCommand(kReqReleaseCapture);
    *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    ctx.CmdYield = 1;
    if (main) MainProcWaiting = 1;
    // Wakes: the movie's end (the movie thread's end signal); click and
    // skip, and the cursor's moves over or off the movie (input thread); the
    // window's requests, the open and close of the movie window and the
    // mouse capture among them (window procedure).
    IdleUntilWoken();
}

} // namespace

void CmdPlayVideo(ScriptContext& ctx)
{
    char file[kFileOperandSize];
    ReadArgStr(ctx, file, sizeof file);
    if (ArgsBad(ctx)) return;
    Play(ctx, Rect{0, 0, i32(TheCompositor.ScreenW), i32(TheCompositor.ScreenH)}, file, MsgPlayVideoFile);
}

void CmdPlayVideoPos(ScriptContext& ctx)
{
    Rect r;
    r.left = ReadArgInt(ctx);
    r.top = ReadArgInt(ctx);
    r.right = ReadArgInt(ctx);
    r.bottom = ReadArgInt(ctx);
    char file[kFileOperandSize];
    ReadArgStr(ctx, file, sizeof file);
    if (ArgsBad(ctx)) return;
    Play(ctx, r, file, MsgPlayVideoPosFile);
}

void CmdReleaseVideo(ScriptContext&) { SendWindowCommand(kReqCloseMovie); }

void CmdVideoWait(ScriptContext& ctx) { VideoWaitCommon(ctx, true); }

void CmdVideoWaitNotSkip(ScriptContext& ctx) { VideoWaitCommon(ctx, false); }

void CmdSetVideoVolume(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (!ArgsBad(ctx)) MovieWndSetVolume(v);
}

void CmdGetVideoPlayMode(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx) || !var) return;
    *var = MovieWndGetMode() != kMovieModeStopped ? 1 : 0;
}
