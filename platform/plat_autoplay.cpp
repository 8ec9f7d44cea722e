// The autoplay runner thread.
#include "plat_autoplay.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "plat_clock.h"
#include "plat_file.h"
#include "plat_keys.h"
#include "plat_textbox.h"
#include "plat_thread.h"
#include "plat_window.h"

namespace {

std::mutex g_Lock;
std::condition_variable g_Cv;
AutoplayHooks g_Hooks;
bool g_Scripted = false;
bool g_Running = false;  // a runner exists and has lines left
bool g_Stop = false;
bool g_EngineEnded = false;
bool g_WindowReady = false; // start-up has made the window and set the game size
u32 g_Closes = 0;

// Boxes that are open, innermost last: a box asked while another waits (the
// main thread answers requests from inside a box) is answered first.
struct OpenBox {
    PlatBoxKind Kind;
    int Default;
    bool Answered;
    int Answer;
};
std::vector<OpenBox*> g_Boxes;

std::vector<std::string> g_Lines;
size_t g_NextLine = 0; // the line the runner takes next

// An "answer" line that waits for a box: a box that does not wait (Retry or
// Cancel) takes its answer.
struct PendingAnswer {
    bool Active = false;
    bool Affirmative = false;
    bool Taken = false;
};
PendingAnswer g_Pending;

constexpr u32 kPressPasses = 2;      // input passes a press or a release is held
constexpr u32 kPressBoundMs = 5000;  // bound on that wait: only a stuck input thread meets it
// Script passes after a press before a wait for the player counts: the
// click signal is seen for one full pass and expires at the start of the
// next, so after these the script has either taken the press or let it go.
constexpr u32 kPressScriptPasses = 3;

int AnswerFor(PlatBoxKind kind, bool affirmative)
{
    switch (kind) {
    case PlatBoxKind::Ok: return IDOK;
    case PlatBoxKind::OkCancel: return affirmative ? IDOK : IDCANCEL;
    case PlatBoxKind::YesNo: return affirmative ? IDYES : IDNO;
    case PlatBoxKind::RetryCancel: return affirmative ? IDRETRY : IDCANCEL;
    }
    return IDOK;
}

// The innermost open box that waits for its answer. Lock held.
OpenBox* WaitingBox()
{
    return g_Boxes.empty() || g_Boxes.back()->Answered ? nullptr : g_Boxes.back();
}

// Answers the waiting box: the default when answer is 0, or, for an
// affirmative or negative answer word, the matching button. Lock held.
void AnswerLocked(int answer)
{
    OpenBox* box = WaitingBox();
    if (!box) return;
    box->Answer = answer ? answer : box->Default;
    box->Answered = true;
    g_Cv.notify_all();
}

void AnswerWordLocked(bool affirmative)
{
    if (OpenBox* box = WaitingBox()) AnswerLocked(AnswerFor(box->Kind, affirmative));
}

// Splits a line of the file into its command and argument; false for a
// blank line or a comment.
bool SplitLine(std::string line, std::string& cmd, std::string& arg)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') return false;
    line = line.substr(start);
    size_t sp = line.find_first_of(" \t");
    cmd = line.substr(0, sp);
    arg = sp == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", sp));
    return true;
}

void Report(size_t lineNo, const std::string& what)
{
    std::fprintf(stderr, "autoplay: line %zu: %s\n", lineNo, what.c_str());
}

// Waits, a millisecond at a time, until done() holds or the run ends. True
// when done() held.
template <class F> bool WaitFor(F done, u64 boundMs = ~0ull)
{
    u64 end = boundMs == ~0ull ? ~0ull : PlatRealMs() + boundMs;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(g_Lock);
            if (g_Stop || g_EngineEnded) return false;
        }
        if (done()) return true;
        if (PlatRealMs() >= end) return false;
        std::unique_lock<std::mutex> lock(g_Lock);
        g_Cv.wait_for(lock, std::chrono::milliseconds(1));
    }
}

bool BoxOpen()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return WaitingBox() != nullptr;
}

// Holds a press or a release until the window has taken it and the input
// thread and the script have each made two passes since, so that a release
// and the next press never fall into one pass (they would count as no press
// at all). A box the press opened ends the hold: the window takes nothing
// while it is up.
// Holds an event until the window has taken it and the input thread has
// made two passes since; false when a box opened or the wait ran out.
bool HoldForInput(u64 eventSeq)
{
    if (!WaitFor([eventSeq] { return BoxOpen() || PlatSettledEventSeq() >= eventSeq; }, kPressBoundMs) || BoxOpen())
        return false;
    if (!g_Hooks.InputPasses) {
        PlatSleepMs(20);
        return false;
    }
    u32 start = g_Hooks.InputPasses();
    return WaitFor([start] { return BoxOpen() || g_Hooks.InputPasses() - start >= kPressPasses; }, kPressBoundMs) &&
           !BoxOpen();
}

void HoldEvent(u64 eventSeq)
{
    if (!HoldForInput(eventSeq) || !g_Hooks.ScriptPasses) return;
    // The script reads key edges once a pass: two presses inside one of its
    // passes would be one.
    u32 passes = g_Hooks.ScriptPasses();
    WaitFor([passes] { return BoxOpen() || g_Hooks.ScriptPasses() - passes >= kPressPasses; }, kPressBoundMs);
}

// Holds a move until the input thread has the pointer's place, the buttons
// have been tested there and the hover and leave labels the change started
// have had the script's passes to run (a press during a label's drawing
// batch would pass its click by), so that a press that follows goes to the
// button under it.
void HoldMove(u64 eventSeq)
{
    if (!HoldForInput(eventSeq) || !g_Hooks.PointerTested || !g_Hooks.ScriptPasses ||
        !WaitFor([] { return BoxOpen() || g_Hooks.PointerTested(); }, kPressBoundMs))
        return;
    u32 passes = g_Hooks.ScriptPasses();
    WaitFor([passes] { return BoxOpen() || g_Hooks.ScriptPasses() - passes >= kPressScriptPasses; }, kPressBoundMs);
}

// The script pass count at the last press, and whether a wait-input has
// come since. Runner thread only.
u32 g_PassesAtPress = 0;
bool g_PressPending = false;

void NotePress()
{
    if (!g_Hooks.ScriptPasses) return;
    g_PassesAtPress = g_Hooks.ScriptPasses();
    g_PressPending = true;
}

// A move since the last wait-input: that wait-input counts the script's
// passes from its own start (asking for them wakes the script).
bool g_MovePending = false;

bool PressSeenByScript()
{
    return !g_PressPending || !g_Hooks.ScriptPasses || g_Hooks.ScriptPasses() - g_PassesAtPress >= kPressScriptPasses;
}

Point ToClient(i32 x, i32 y) { return g_Hooks.GameToClient ? g_Hooks.GameToClient(Point{x, y}) : Point{x, y}; }

u64 Mouse(PlatEventKind kind, u8 button, Point p)
{
    PlatEvent e;
    e.Kind = kind;
    e.Button = button;
    e.X = p.x;
    e.Y = p.y;
    return PlatInjectEvent(e);
}

// The event's sequence number, or 0 for an unknown key name.
u64 Key(PlatEventKind kind, const std::string& name)
{
    PlatEvent e;
    e.Kind = kind;
    if (!PlatKeyFromName(name, &e.Scancode, &e.Keycode)) return 0;
    return PlatInjectEvent(e);
}

bool ParseAnswer(const std::string& word, bool* affirmative)
{
    if (word == "yes" || word == "retry" || word == "ok") *affirmative = true;
    else if (word == "no" || word == "cancel") *affirmative = false;
    else return false;
    return true;
}

void RunLine(size_t lineNo, const std::string& cmd, const std::string& arg)
{
    if (cmd == "wait-input") {
        // A wait that stood before the last press or move counts only once
        // the script has had its passes to take that press.
        if (g_MovePending) NotePress();
        g_MovePending = false;
        WaitFor([] {
            return BoxOpen() || (PressSeenByScript() && g_Hooks.InputWaiting && g_Hooks.InputWaiting());
        });
        g_PressPending = false;
    } else if (cmd == "wait") {
        u64 ms = std::strtoull(arg.c_str(), nullptr, 10);
        u64 end = PlatRealMs() + ms;
        std::unique_lock<std::mutex> lock(g_Lock);
        for (u64 now = PlatRealMs(); !g_Stop && !g_EngineEnded && now < end; now = PlatRealMs())
            g_Cv.wait_for(lock, std::chrono::milliseconds(end - now));
    } else if (cmd == "click" || cmd == "rclick") {
        Point p = PlatCursorPos();
        int x, y;
        if (cmd == "click" && std::sscanf(arg.c_str(), "%d %d", &x, &y) == 2) {
            p = ToClient(x, y);
            HoldMove(Mouse(PlatEventKind::MouseMove, 0, p));
        }
        u8 button = cmd == "click" ? 1 : 2;
        HoldEvent(Mouse(PlatEventKind::MouseDown, button, p));
        HoldEvent(Mouse(PlatEventKind::MouseUp, button, p));
        NotePress();
    } else if (cmd == "wheel") {
        int n = std::atoi(arg.c_str());
        for (int i = 0; i < (n < 0 ? -n : n); ++i) {
            PlatEvent e;
            e.Kind = PlatEventKind::Wheel;
            e.Wheel = n < 0 ? -1 : 1;
            PlatInjectEvent(e);
        }
    } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
        u64 seq = 1;
        if (cmd != "keyup") seq = Key(PlatEventKind::KeyDown, arg);
        if (seq && cmd != "keyup") HoldEvent(seq);
        if (seq && cmd != "keydown") {
            seq = Key(PlatEventKind::KeyUp, arg);
            if (seq) HoldEvent(seq);
        }
        if (!seq) Report(lineNo, "unknown key: " + arg);
        else NotePress();
    } else if (cmd == "move") {
        int x, y;
        // The pointer stays where it is put, so the move waits until the
        // window is shown (the script's first SetDisplay fits it to the game,
        // which would move the game under the pointer) or the game waits for
        // the player in a window that stays hidden. The input thread has the
        // pointer's place, and the buttons have been tested there, when the
        // line ends; a wait-input after it waits for the script to have seen
        // it. The script is not woken before the hover change is shown: a
        // wait the move ends must end by itself (the passes asked for
        // afterwards let the labels it started run).
        if (std::sscanf(arg.c_str(), "%d %d", &x, &y) == 2) {
            if (!WaitFor([] { return PlatMainWindowVisible() || (g_Hooks.InputWaiting && g_Hooks.InputWaiting()); }))
                return;
            HoldMove(Mouse(PlatEventKind::MouseMove, 0, ToClient(x, y)));
            g_MovePending = true;
        } else {
            Report(lineNo, "move needs X Y");
        }
    } else if (cmd == "type") {
        // In pieces that fit the event, never splitting a UTF-8 sequence.
        size_t i = 0;
        u64 last = 0;
        while (i < arg.size()) {
            PlatEvent e;
            e.Kind = PlatEventKind::Text;
            size_t n = 0;
            while (i + n < arg.size()) {
                size_t w = 1;
                unsigned char b = static_cast<unsigned char>(arg[i + n]);
                if (b >= 0xF0) w = 4;
                else if (b >= 0xE0) w = 3;
                else if (b >= 0xC0) w = 2;
                if (n + w >= sizeof e.Text) break;
                n += w;
            }
            arg.copy(e.Text, n, i);
            i += n;
            last = PlatInjectEvent(e);
        }
        // The text is in the box and the script has seen it.
        if (last) HoldEvent(last);
    } else if (cmd == "pick") {
        // A face of the open font list, chosen as a click on its row would.
        if (!PlatFontListPick(arg.c_str())) Report(lineNo, "no such face in the open font list: " + arg);
        else HoldEvent(PlatInjectEvent(PlatEvent{})); // until the script has run past it
    } else if (cmd == "answer") {
        bool affirmative;
        if (!ParseAnswer(arg, &affirmative)) {
            Report(lineNo, "unknown answer: " + arg);
            return;
        }
        auto taken = [] {
            std::lock_guard<std::mutex> lock(g_Lock);
            return g_Pending.Taken;
        };
        bool opened = WaitFor([&] { return BoxOpen() || taken(); });
        std::lock_guard<std::mutex> lock(g_Lock);
        bool wasTaken = g_Pending.Taken;
        g_Pending = PendingAnswer{};
        if (opened && !wasTaken) AnswerWordLocked(affirmative);
    } else if (cmd == "shot" || cmd == "save-state" || cmd == "sound-capture") {
        bool (*hook)(const char*) = cmd == "shot"         ? g_Hooks.Shot
                                    : cmd == "save-state" ? g_Hooks.SaveState
                                                          : g_Hooks.SoundCapture;
        if (!hook) Report(lineNo, cmd + " is not available in this build");
        else if (!hook(arg.c_str())) Report(lineNo, cmd + " failed: " + arg);
    } else if (cmd == "menu") {
        // Posted as a picked menu item is, so that a box the command opens
        // can be answered by the following lines.
        char* end = nullptr;
        unsigned long id = std::strtoul(arg.c_str(), &end, 10);
        if (arg.empty() || *end != 0) Report(lineNo, "menu needs a number: " + arg);
        else PlatPostMessage(WM_SYSCOMMAND, static_cast<uintptr_t>(id), 0);
    } else if (cmd == "real-boxes") {
        // From here on the boxes are the window system's, answered by
        // whoever sits at the screen (a test that drives a real window).
        AutoplaySetScriptedBoxes(false);
    } else if (cmd == "quit") {
        u32 before;
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            before = g_Closes;
        }
        PlatEvent e;
        e.Kind = PlatEventKind::CloseRequest;
        PlatInjectEvent(e);
        // The player answers yes to a box that opens meanwhile (the exit
        // question), and the line ends once the close has led as far as it will.
        WaitFor([before] {
            bool closed;
            {
                std::lock_guard<std::mutex> lock(g_Lock);
                AnswerWordLocked(true);
                closed = g_Closes != before;
            }
            return closed && (!g_Hooks.QuitSettled || g_Hooks.QuitSettled());
        });
    } else {
        Report(lineNo, "unknown command: " + cmd);
    }
}

bool WindowReady()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_WindowReady;
}

void RunnerThread()
{
    for (;;) {
        std::string cmd, arg;
        size_t lineNo;
        // Lines map game points into the window: before it exists with the
        // game's size only a box of the start-up is answered (by an answer
        // line, else with its default), and the other lines wait.
        if (!WindowReady()) WaitFor([] { return WindowReady() || BoxOpen(); });
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            if (g_NextLine >= g_Lines.size() || g_Stop || g_EngineEnded) break;
            lineNo = g_NextLine + 1;
            if (!SplitLine(g_Lines[g_NextLine], cmd, arg)) {
                ++g_NextLine;
                continue;
            }
            bool affirmative;
            bool answer = cmd == "answer" && ParseAnswer(arg, &affirmative);
            if (!g_WindowReady && !answer) {
                AnswerLocked(0);
                continue;
            }
            ++g_NextLine;
            if (WaitingBox()) {
                if (answer) {
                    AnswerWordLocked(affirmative);
                    continue;
                }
                AnswerLocked(0);
            }
            // Taken with the line, so that a box that does not wait finds it.
            if (answer) g_Pending = PendingAnswer{true, affirmative, false};
        }
        RunLine(lineNo, cmd, arg);
    }
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Running = false;
    for (OpenBox* box : g_Boxes)
        if (!box->Answered) {
            box->Answer = box->Default;
            box->Answered = true;
        }
    g_Cv.notify_all();
}

// A Retry/Cancel box does not wait for the runner: it takes the answer of an
// "answer" line that waits for a box, or of the file's next line when that
// is an "answer" line (which is then used up), and otherwise its default.
// Lock held.
int AnswerAtOnceLocked(PlatBoxKind kind, int defaultAnswer)
{
    if (g_Pending.Active && !g_Pending.Taken) {
        g_Pending.Taken = true;
        g_Cv.notify_all();
        return AnswerFor(kind, g_Pending.Affirmative);
    }
    for (size_t i = g_NextLine; i < g_Lines.size(); ++i) {
        std::string cmd, arg;
        if (!SplitLine(g_Lines[i], cmd, arg)) continue;
        bool affirmative;
        if (cmd != "answer" || !ParseAnswer(arg, &affirmative)) break;
        g_NextLine = i + 1;
        return AnswerFor(kind, affirmative);
    }
    return defaultAnswer;
}

} // namespace

void AutoplaySetHooks(const AutoplayHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Hooks = hooks;
}

void AutoplaySetScriptedBoxes(bool scripted)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Scripted = scripted;
}

bool AutoplayScriptedBoxes()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Scripted;
}

bool AutoplayStart(const char* path)
{
    std::vector<u8> bytes;
    if (!PlatReadFile(path, bytes)) return false;
    g_Lines.clear();
    g_NextLine = 0;
    std::string cur;
    for (u8 b : bytes) {
        if (b == '\n') {
            g_Lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(b));
        }
    }
    if (!cur.empty()) g_Lines.push_back(cur);
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Scripted = true;
        g_Running = true;
    }
    if (!PlatStartThread("Autoplay", RunnerThread)) {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Running = false;
        return false;
    }
    return true;
}

void AutoplayStop()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Stop = true;
    g_Running = false;
    for (OpenBox* box : g_Boxes)
        if (!box->Answered) {
            box->Answer = box->Default;
            box->Answered = true;
        }
    g_Cv.notify_all();
}

void AutoplayEngineEnded()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_EngineEnded = true;
    g_Cv.notify_all();
}

void AutoplayWindowReady()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_WindowReady = true;
    g_Cv.notify_all();
}

void AutoplayNoteClose()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    ++g_Closes;
    g_Cv.notify_all();
}

int AutoplayAnswerBox(const char* textUtf8, PlatBoxKind kind, int defaultAnswer)
{
    std::string line = "message: ";
    for (const char* p = textUtf8; *p; ++p) {
        if (*p == '\r' && p[1] == '\n') continue;
        if (*p == '\r' || *p == '\n') line += "\\n";
        else line.push_back(*p);
    }
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);

    std::unique_lock<std::mutex> lock(g_Lock);
    if (!g_Running || g_Stop) return defaultAnswer;
    if (kind == PlatBoxKind::RetryCancel) return AnswerAtOnceLocked(kind, defaultAnswer);
    OpenBox box{kind, defaultAnswer, false, defaultAnswer};
    g_Boxes.push_back(&box);
    g_Cv.notify_all();
    bool onMain = PlatOnMainThread();
    while (!box.Answered) {
        if (onMain) {
            // The main thread goes on answering what other threads send, as a
            // modal box's own loop does.
            lock.unlock();
            PlatServeSentMessages();
            lock.lock();
            if (box.Answered) break;
        }
        g_Cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    for (auto it = g_Boxes.begin(); it != g_Boxes.end(); ++it)
        if (*it == &box) {
            g_Boxes.erase(it);
            break;
        }
    g_Cv.notify_all();
    return box.Answer;
}
