// Message boxes over the window: the system's box on a thread of its own
// while the window is served, the backend's drawn box on the main thread,
// and the autoplay runner's answers.
#include "plat_msgbox.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat_autoplay.h"
#include "plat_driver.h"
#include "plat_text.h"
#include "plat_thread.h"
#include "plat_window.h"

namespace {

struct BoxRequest {
    const char* Text;
    const char* Caption;
    PlatBoxKind Kind;
    int Default;
    u32 Owner = kPlatOwnerGame;
};

// A box asked while a tool window draws: drawing it then would draw the
// tool windows again inside their own frame. It is shown, over that tool
// window, once the frame has ended (main thread only).
struct HeldBox {
    std::string Text, Caption; // CP932
    PlatBoxKind Kind = PlatBoxKind::Ok;
    int Default = 0;
    u32 Owner = kPlatOwnerGame;
};
std::vector<HeldBox> g_Held;
bool g_InToolFrame = false;
u32 g_FrameTool = kPlatOwnerGame;
bool g_ShowingHeld = false;

// Boxes up now: the game window's presses meanwhile are not the game's.
std::atomic<int> g_BoxesOpen{0};
// The engine is ending: an open box gives its escape answer and a new one
// its default at once.
std::atomic<bool> g_BoxesEnding{false};
constexpr u32 kBoxServeWaitMs = 100;

// The system's box on a thread of its own, so that the thread that asked,
// and above all the main thread, goes on serving the window meanwhile.
struct SystemBoxRun {
    std::string Text, Caption; // UTF-8
    PlatBoxKind Kind = PlatBoxKind::Ok;
    int Default = 0;
    u32 Owner = kPlatOwnerGame;
    std::mutex Lock;
    std::condition_variable Cv;
    bool Done = false;
    int Answer = 0;
    pid_t Tid = 0; // the box thread; a box the backend runs as a process of its own is its child
};
std::mutex g_RunsLock;
std::condition_variable g_RunsCv; // a box thread has ended
std::vector<std::shared_ptr<SystemBoxRun>> g_Runs;
u32 g_BoxThreads = 0; // box threads still running (under g_RunsLock)

bool RunDone(const std::shared_ptr<SystemBoxRun>& run)
{
    std::lock_guard<std::mutex> l(run->Lock);
    return run->Done;
}

int BoxOnMainThread(const BoxRequest& r)
{
    if (AutoplayScriptedBoxes() || !PlatCurrentDriver() || !PlatCurrentDriver()->MessageBox)
        return AutoplayAnswerBox(Utf8FromCp932(r.Text).c_str(), r.Kind, r.Default);
    return PlatCurrentDriver()->MessageBox(Utf8FromCp932(r.Text).c_str(), Utf8FromCp932(r.Caption).c_str(), r.Kind,
                                           r.Default);
}

// The system's box, with the window served until it is answered; 0 when
// the system's box cannot show.
int ServedSystemBox(const BoxRequest& r)
{
    auto run = std::make_shared<SystemBoxRun>();
    run->Text = Utf8FromCp932(r.Text);
    run->Caption = Utf8FromCp932(r.Caption);
    run->Kind = r.Kind;
    run->Default = r.Default;
    run->Owner = r.Owner;
    {
        std::lock_guard<std::mutex> l(g_RunsLock);
        g_Runs.push_back(run);
        ++g_BoxThreads;
    }
    int (*show)(const char*, const char*, PlatBoxKind, int, u32) = PlatCurrentDriver()->SystemBox;
    std::thread([run, show] {
        {
            std::lock_guard<std::mutex> l(run->Lock);
            run->Tid = static_cast<pid_t>(syscall(SYS_gettid));
        }
        int answer = g_BoxesEnding.load() ? 0 : show(run->Text.c_str(), run->Caption.c_str(), run->Kind, run->Default, run->Owner);
        {
            std::lock_guard<std::mutex> l(run->Lock);
            run->Answer = answer;
            run->Done = true;
        }
        run->Cv.notify_all();
        {
            std::lock_guard<std::mutex> l(g_RunsLock);
            --g_BoxThreads;
        }
        g_RunsCv.notify_all();
        PlatWakeMainThread();
    }).detach();
    bool ended = false;
    if (PlatOnMainThread()) {
        while (!RunDone(run)) {
            if (!PlatServeWindowDuringBox()) {
                ended = true;
                break;
            }
            PlatWaitMessage(kBoxServeWaitMs);
        }
    } else {
        std::unique_lock<std::mutex> l(run->Lock);
        while (!run->Done && !g_BoxesEnding.load()) {
            run->Cv.wait_for(l, std::chrono::milliseconds(kBoxServeWaitMs));
            l.unlock();
            bool closed = PlatMessageLoopClosed();
            l.lock();
            if (closed) break;
        }
    }
    int answer;
    {
        std::lock_guard<std::mutex> l(run->Lock);
        answer = run->Done ? run->Answer : 0;
        ended = ended || !run->Done;
    }
    {
        std::lock_guard<std::mutex> l(g_RunsLock);
        for (auto it = g_Runs.begin(); it != g_Runs.end(); ++it)
            if (*it == run) {
                g_Runs.erase(it);
                break;
            }
    }
    // Left open as the engine ends: its escape answer.
    if (ended && answer == 0) return -1;
    return answer;
}

int DrawnBoxOnMainThread(const BoxRequest& r)
{
    if (!PlatCurrentDriver()->DrawnBox) return 0;
    return PlatCurrentDriver()->DrawnBox(Utf8FromCp932(r.Text).c_str(), Utf8FromCp932(r.Caption).c_str(), r.Kind,
                                         r.Default, r.Owner);
}

} // namespace

bool PlatBoxesEnding() { return g_BoxesEnding.load(); }

void PlatMessageBoxesReset() { g_BoxesEnding = false; }

int PlatBoxEscapeAnswer(PlatBoxKind kind)
{
    return kind == PlatBoxKind::Ok ? IDOK : kind == PlatBoxKind::YesNo ? IDNO : IDCANCEL;
}

intptr_t PlatAnswerBoxRequest(const PlatMsg& msg)
{
    const BoxRequest& r = *reinterpret_cast<const BoxRequest*>(msg.LParam);
    return msg.Message == kPlatDrawnBoxRequest ? DrawnBoxOnMainThread(r) : BoxOnMainThread(r);
}

bool PlatMessageBoxOpen() { return g_BoxesOpen.load() > 0; }

void PlatEndMessageBoxes()
{
    g_BoxesEnding = true;
    std::vector<std::shared_ptr<SystemBoxRun>> runs;
    {
        std::lock_guard<std::mutex> l(g_RunsLock);
        runs = g_Runs;
    }
    for (const std::shared_ptr<SystemBoxRun>& run : runs) {
        pid_t tid;
        {
            std::lock_guard<std::mutex> l(run->Lock);
            tid = run->Tid;
        }
        // A box shown by a process of its own would outlive the engine.
        std::ifstream children("/proc/self/task/" + std::to_string(tid) + "/children");
        for (pid_t child; tid > 0 && children >> child;)
            if (child > 0) kill(child, SIGTERM);
        run->Cv.notify_all();
    }
    PlatWakeMainThread();
}

void PlatAwaitBoxThreads(u32 boundMs)
{
    std::unique_lock<std::mutex> l(g_RunsLock);
    g_RunsCv.wait_for(l, std::chrono::milliseconds(boundMs), [] { return g_BoxThreads == 0; });
}

namespace {

int ShowBox(const BoxRequest& r)
{
    const PlatBoxKind kind = r.Kind;
    const int defaultAnswer = r.Default;
    bool real = !AutoplayScriptedBoxes() && PlatCurrentDriver() && PlatCurrentDriver()->SystemBox;
    if (!real || !PlatMainWindowExists()) {
        if (PlatOnMainThread() || !PlatMainWindowExists()) return BoxOnMainThread(r);
        if (PlatMessageLoopClosed()) return defaultAnswer;
        return static_cast<int>(PlatSendMessage(kPlatBoxRequest, 0, reinterpret_cast<intptr_t>(&r)));
    }
    // A real box over the window: the window is served while it is up.
    if (PlatMessageLoopClosed()) return defaultAnswer;
    if (g_BoxesEnding.load()) return defaultAnswer;
    g_BoxesOpen.fetch_add(1);
    int answer = ServedSystemBox(r);
    if (answer == 0) {
        // The system's box cannot open: the backend draws its own on the
        // main thread, which serves the window meanwhile.
        answer = PlatOnMainThread()
                     ? DrawnBoxOnMainThread(r)
                     : static_cast<int>(PlatSendMessage(kPlatDrawnBoxRequest, 0, reinterpret_cast<intptr_t>(&r)));
    }
    g_BoxesOpen.fetch_sub(1);
    if (answer == -1) return PlatBoxEscapeAnswer(kind);
    if (answer != 0) return answer;
    // Nothing can show a box: it is written where a player may read it.
    std::fprintf(stderr, "message: %s\n", Utf8FromCp932(r.Text).c_str());
    std::fflush(stderr);
    return defaultAnswer;
}

} // namespace

int PlatMessageBox(const char* textCp932, const char* captionCp932, PlatBoxKind kind, int defaultAnswer)
{
    BoxRequest r{textCp932 ? textCp932 : "", captionCp932 ? captionCp932 : "", kind, defaultAnswer};
    if (PlatOnMainThread() && g_InToolFrame) {
        // Asked from a tool window's draw: it tells, and its caller goes on
        // with the default answer; the box shows once the frame has ended.
        g_Held.push_back(HeldBox{r.Text, r.Caption, kind, defaultAnswer, g_FrameTool});
        return defaultAnswer;
    }
    return ShowBox(r);
}

void PlatToolFrameBegins(u32 toolId)
{
    g_InToolFrame = true;
    g_FrameTool = toolId;
}

void PlatToolFrameEnds()
{
    g_InToolFrame = false;
    g_FrameTool = kPlatOwnerGame;
}

void PlatShowHeldBoxes()
{
    // One at a time: a box asked while a held one is up waits its turn, as
    // the tool window is behind a modal box.
    if (g_InToolFrame || g_ShowingHeld) return;
    g_ShowingHeld = true;
    while (!g_Held.empty()) {
        HeldBox b = std::move(g_Held.front());
        g_Held.erase(g_Held.begin());
        ShowBox(BoxRequest{b.Text.c_str(), b.Caption.c_str(), b.Kind, b.Default, b.Owner});
    }
    g_ShowingHeld = false;
}
