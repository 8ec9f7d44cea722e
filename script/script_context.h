// The interpreter's records: the loaded scripts, the process slots with their
// running records and call stacks, and the script context that the script
// thread owns for the whole run.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../platform/plat_clock.h"
#include "../base/config.h"
#include "../base/timer.h"

constexpr u32 kProcCount = 256;
constexpr u32 kInsStrSlots = 26;
constexpr size_t kStrVarSize = 250;

// The stored layout of a script file: five u32 header words, the label table
// from byte 20, the key-code field at KeyCodeOffset, the code from CodeStart.
constexpr size_t kSeenHeaderSize = 20;
constexpr size_t kSeenLabelTableStart = 20;
constexpr size_t kSeenLabelFieldSize = 4;
constexpr u16 kMessageMarker = 0x1111; // follows the MSGWNDTEXT and R opcodes

// One entry of a script's label table.
struct SeenLabel {
    u32 FieldOffset = 0; // of its code-offset field, counted from the table's start
    u32 CodeOffset = 0;  // relative to CodeStart
    std::string Name;    // unscrambled
};

// One loaded script, kept whole. A file that could not be opened or was
// refused keeps its place with no data and empty tables.
struct SeenNode {
    SeenNode* Next = nullptr;
    u16 Number = 0;
    std::vector<u8> Data; // the whole file
    u32 Size = 0;
    u32 CodeStart = 0, KidokuSize = 0, SelKidokuCount = 0, LabelCount = 0, KeyCodeOffset = 0;
    std::vector<SeenLabel> Labels;       // in table order
    std::vector<u8> KidokuTable;         // read flags, 0 = not read
    std::vector<u32> SelKidokuTable;     // per choice point, the options taken
    std::string FileName;                // file or member name, for messages

    bool HasData() const { return Size != 0; }
    const u8* LabelTable() const { return Data.data() + kSeenLabelTableStart; }
};

// The running state of a process, or a caller's state saved on its call stack.
struct ProcRecord {
    u16 Seen = 0;
    SeenNode* Node = nullptr; // null: no script (the record is never fetched)
    u32 Pc = 0;               // byte offset of the next opcode in the script data
    i32 DebugMarker = 0;      // the main process's message line in debug mode, -1 after a jump
    u8 IfState = 0;           // 1 after an if{ whose condition was false
    u8 Waiting = 0;           // a blocking command has started its wait
    Timer WaitTimer;          // integer clock, step 1 ms
    u8 CountState = 0;        // 0 stopped, 1 running, 2 paused
    Timer CountTimer{TimerGaps::Count}; // floating-point clock, a stopwatch
    u8 DispWaitFlag = 0;      // DispWait has committed and waits for the effects
    u32 SavedWaitTimer = 0;   // written only by the local save
    f64 SavedCountTimer = 0.0;
    u32 ButtonValue = 0;      // value of the button whose label started the process
};

// One saved caller.
struct CallStackNode {
    std::unique_ptr<ProcRecord> Saved;
    CallStackNode* Next = nullptr; // older node
    u8 Kind = 0;                   // 0 an ordinary call, 1 a call of the game-end handler
    u32 ChoiceMark = 0;            // extended rows stood when the call was made (MarkStandingChoice)
};

constexpr u8 kCallOrdinary = 0;
constexpr u8 kCallGameEnd = 1;

struct ProcSlot {
    std::unique_ptr<ProcRecord> Rec; // null: the process does not run
    CallStackNode* CallStack = nullptr; // newest node
    i32 LockedBy = -1;                  // process that locked this one, -1 none

    ProcSlot() = default;
    ProcSlot(const ProcSlot&) = delete;
    ProcSlot& operator=(const ProcSlot&) = delete;
    ~ProcSlot();
};

// Where an insertion byte of a message text takes its text from.
struct InsStrSlot {
    u8 Kind = 0; // 0 SI, 1 SG, 2 ST
    u32 Index = 0;
};

// A call or jump one process asks another to make between two commands.
struct ProcJumpRequestRec {
    u8 Pending = 0;
    u8 Kind = 0; // 10 call, 11 jump
    u16 Proc = 0;
    u16 Seen = 0;
    char Label[kNameField] = {}; // "" = the start of the script
};

// The operand readers read here: the running process's script and program
// counter, set by the dispatcher when it fetches an opcode.
struct ScriptCursor {
    const SeenNode* Node = nullptr;
    const u8* Data = nullptr;
    u32 Size = 0;
    u32* Pc = nullptr;
    u16 Seen = 0;
};

// The state of the command that runs now. A modal question of the main
// process lets the sub-process thread run commands meanwhile; it keeps this
// frame and CurProc and puts them back afterwards.
struct CommandFrame {
    u16 Opcode = 0;
    u32 OpcodePc = 0;   // where the opcode stands; a waiting command returns here
    ScriptCursor Cur;
    u8 ArgBad = 0;      // an operand was bad: the command's work is skipped
    u8 ArgFatal = 0;    // the operands ran off their script: the engine ends
};

struct TextDraw;

// One backlog page: where its speaker name and text stand in a loaded
// script, and the voice it played.
constexpr size_t kBakLogVoiceFileSize = 30; // a name of up to 29 bytes and its terminator
constexpr u16 kBakLogNoVoice = 0xFFFF;
struct BakLogRec {
    u16 Seen = 0;
    i32 NamePos = -1; // just past the MSGWNDNAME opcode; -1 no name
    i32 TextPos = -1; // just past the page's first MSGWNDTEXT opcode; -1 an empty record
    u16 VoiceChara = kBakLogNoVoice;
    u8 HasVoiceFile = 0;
    char VoiceFile[kBakLogVoiceFileSize] = {};
};

struct ScriptContext {
    ScriptContext();
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // engine
    std::atomic<u8> EngineEnd{0}; // 1: the engine ends at the next turn
    u8 EndPosted = 0;       // the close request of the end has been posted
    u8 DebugOn = 0;         // debug mode, decided once at start-up

    // scripts
    SeenNode* SeenList = nullptr;
    std::vector<std::unique_ptr<SeenNode>> SeenNodes; // owns the list's nodes
    std::vector<SeenNode*> SeenByNumber;              // first node of each number

    // text insertion
    InsStrSlot InsStrTable[kInsStrSlots];

    // mouse cursor
    char CursorFile[kNameField] = {};

    // styles and fonts
    u16 MsgWndNo = 0, SelWndNo = 0, MsgFontNo = 0, MsgLineAdvance = 0;
    char FontFaceName[kNameField] = {};

    // colours (B, G, R)
    u8 NameState = 0;
    u8 WndBgColor[3] = {};
    u8 WndBgAlpha = 0;
    u8 ColorOnSet = 0;
    u8 CurTextColor[3] = {}, SpeakerColor[3] = {}, DefaultTextColor[3] = {}, NameTextColor[3] = {};
    u8 ColorLockOn = 0;
    u8 ColorLockColor[3] = {};

    // message state
    u32 TextSpeed = 0;
    u8 PageFadeOn = 0, GlyphFadeOn = 0, ScreenEffectPending = 0, MsgPageNew = 0, MsgAfterPause = 0;
    u8 SelLayerSpan = 0; // SelLayerEnd - SelLayerFirst in 8 bits
    u8 InsKeyOn = 1;     // key calls and jumps and the per-pass input step run only while 1
    std::atomic<u8> MsgWaitState{0}; // read by the autoplay runner
    u8 ScriptClickPending = 0, MsgAllShow = 0, MsgInstant = 0;
    // The page a load restored is shown again by its text: that page's
    // backlog record is already made. Cleared by the next page start.
    u8 MsgPageRestored = 0;
    // A text a load goes on with on its continued page: where it stands and
    // the bytes of it the page already shows, which are not typed again.
    // Taken by the next text that starts.
    u16 MsgResumeSeen = 0xFFFF;
    u32 MsgResumePc = 0xFFFFFFFF, MsgResumeTyped = 0;
    u32 MsgLineNo = 0;          // source line of the text being typed
    Rect GlyphEndRect;          // screen rectangle of the last glyph drawn
    char MsgName[256] = {};     // the page's speaker name
    char MsgText[512] = {};     // the page's text as typed
    char MsgPageText[1000] = {}; // the page's texts for the debug text-skip search
    // The message and name drawers (the Alt ones draw the off-screen copies
    // MsgWndCg with the other shadow setting) and the choice drawer.
    TextDraw* MsgTextDraw = nullptr;
    TextDraw* MsgTextDrawAlt = nullptr;
    TextDraw* NameTextDraw = nullptr;
    TextDraw* NameTextDrawAlt = nullptr;
    TextDraw* SelTextDraw = nullptr;

    // choices
    u8 SelRows = 0, SelShown = 0;
    u32 SelNo = 0;
    std::vector<f32> SelRowX, SelRowY;
    std::vector<i32> SelRowWiden;
    i32 SelWidenMax = 0;
    u8 SelEXActive = 0;
    u16 SelEXSeen = 0xFFFF;
    u8 SelEXflg = 0;

    // voice
    std::vector<u8> KoeVolumes;
    u8 KoeStopAtR = 0;
    u16 KoeRepeatChara = 0;
    char KoeRepeatFile[kNameField] = {};
    u16 KoeCurChara = 0;
    u8 ReadTextInstant = 0, MsgReadBefore = 0;

    // buttons
    u8 HoverInChain = 0, MsgRestart = 0, BakLogOn = 0;
    // Two buttons sharing a hover process: the shown button whose leave
    // label has run ahead of the new button's hover label (-1 none), and
    // the process that runs it (0 once its record has ended or been
    // replaced), which the hover label waits for.
    i32 LeaveLabelRan = -1;
    u16 LeaveLabelProc = 0;

    // backlog: the ring (BakLogHead the record being filled, never complete;
    // BakLogCount complete records) and the open page (BakLogLayer -1: none)
    std::vector<BakLogRec> BakLogTable;
    u32 BakLogHead = 0, BakLogCount = 0;
    i32 BakLogLayer = -1;
    u8 BakLogHalf = 0;
    u8 BakLogColor[3] = {}; // B, G, R
    GameFontRec BakLogStyle;
    TextDraw* BakLogTextDraw = nullptr;

    // directories (full native paths)
    std::string ScenarioDir, VideoDir;

    // counters
    Timer AllCountTimer{TimerGaps::Count};
    u8 AllCountState = 0;

    // requests
    ProcJumpRequestRec ProcJumpRequest;

    // save
    PlatLocalTime SaveTime = {};

    // processes
    u16 CurProc = 0;
    std::string TempSavePath; // the temporary save of the last LocalSaveCreate (native path)
    ProcSlot ProcSlots[kProcCount];
    u8 CmdYield = 0;
    u16 SubProcCount = 0; // slots 1..255 that have a record
    // The process whose command opened the drawing batch that is open now
    // (-1: none): the batch is its own, committed when it ends.
    i32 BatchProc = -1;
    // Per process, the scheduler priority holds it has raised and not yet
    // lowered: given back when it ends.
    u32 PriorityHeld[kProcCount] = {};

    // the command that runs now
    CommandFrame Cmd;
    // The record of a sub-process whose command loaded a save: it lives
    // until that command has returned (the slot holds the restored one).
    std::unique_ptr<ProcRecord> RetiredRecord;
    // The script thread may hand the sub-processes to their own thread while
    // the main process sits in a modal question (off in the stepper).
    u8 SubProcRunnerEnabled = 0;

    // Scratch targets of bad variable operands: writes through them go nowhere.
    i32 ScratchInt = 0;
    char ScratchStr[kStrVarSize] = {};
};

// The first loaded script with that number, or null.
SeenNode* FindSeen(const ScriptContext& context, u16 number);
