// Loading and freeing the scenario.
#include "scenario_loader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "../effects/effects.h"
#include "../gfx/data_pack.h"
#include "../media/sound_manager.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_file.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../base/byte_io.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "../base/engine_constants.h"
#include "../base/messages.h"
#include "../media/movie_wnd.h"
#include "../base/random.h"
#include "../base/start_state.h"
#include "../base/text_boxes.h"
#include "../base/threads.h"
#include "auto_mode.h"
#include "backlog.h"
#include "buttons.h"
#include "choice.h"
#include "dispatcher.h"
#include "jumps.h"
#include "key_input.h"
#include "msg_window.h"
#include "processes.h"
#include "save_held.h"
#include "script_error.h"
#include "script_messages.h"
#include "sound_defaults.h"
#include "variables.h"

u8 PackFlags[kDataFolderCount] = {};

namespace {

constexpr const char* kScriptExtension = "sdt";
constexpr size_t kSeenPrefixLen = 4; // "seen"
constexpr size_t kSeenDigits = 4;
constexpr u32 kUnloadEffectWaitMs = 500;
constexpr u16 kMaxSeenNumber = 9999;

const char* FolderName(u8 folder)
{
    const SysConfigRec& c = SysConfig;
    const char* names[kDataFolderCount] = {c.ScenarioFolder, c.CgFolder, c.MskFolder, c.BgmFolder,
                                           c.KoeFolder,      c.SeFolder, c.AniFolder};
    return names[folder];
}

// The program folder, or the program folder and a data folder inside it.
std::string DataDir(const char* folder)
{
    if (!folder[0]) return ExeFolder;
    std::string out;
    if (!ResolveGamePath(ExeFolder, folder, out)) ResolveGamePath(ExeFolder, folder, out, false);
    return out.empty() ? ExeFolder : out;
}

SeenNode& AppendNode(ScriptContext& ctx, const char* fileNameCp932)
{
    ctx.SeenNodes.push_back(std::make_unique<SeenNode>());
    SeenNode& node = *ctx.SeenNodes.back();
    node.Number = SeenNumberFromName(fileNameCp932);
    node.FileName = fileNameCp932;
    if (ctx.SeenNodes.size() > 1) ctx.SeenNodes[ctx.SeenNodes.size() - 2]->Next = &node;
    else ctx.SeenList = &node;
    return node;
}

// A refused script keeps its place in the list without data or tables.
void DropData(SeenNode& node)
{
    node.Data = {};
    node.Size = 0;
    node.CodeStart = node.KidokuSize = node.SelKidokuCount = node.LabelCount = node.KeyCodeOffset = 0;
    node.Labels = {};
}

// The key test of a script that was read; a refused script reports and
// loses its data.
bool TestScript(SeenNode& node, u32 scriptSize)
{
    const SysConfigRec& c = SysConfig;
    if (AcceptScript(node, c.KeyCode, strnlen(c.GameIdText, sizeof c.GameIdText), scriptSize)) {
        node.KidokuTable.assign(node.KidokuSize, 0);
        node.SelKidokuTable.assign(node.SelKidokuCount, 0);
        return true;
    }
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgScriptKeyMismatch, node.FileName.c_str());
    ScriptModalBox(msg, PlatBoxKind::Ok, IDOK);
    DropData(node);
    return false;
}

void TakeData(SeenNode& node, std::vector<u8>& bytes)
{
    node.Data = std::move(bytes);
    node.Size = static_cast<u32>(node.Data.size());
}

// Scripts from the scenario folder's packs; false when no pack holds one.
bool LoadPackedScripts(ScriptContext& ctx, bool& failed)
{
    std::vector<PackMember> members;
    if (!ListPackMembers(SysConfig.ScenarioFolder, members, kScriptExtension, true)) return false;
    for (const PackMember& m : members) {
        SeenNode& node = AppendNode(ctx, m.Name);
        std::vector<u8> bytes;
        if (!PlatReadFileAt(m.PackPath, m.Offset, m.Size, bytes)) continue;
        TakeData(node, bytes);
        if (!TestScript(node, m.Size)) failed = true;
    }
    return true;
}

// Loose scripts of the scenario folder, sorted by name without regard to case.
void LoadLooseScripts(ScriptContext& ctx, bool& failed)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files; // folded name, name
    std::error_code ec;
    for (fs::directory_iterator it(ctx.ScenarioDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (MatchesSeenPattern(name) && it->is_regular_file(ec)) files.emplace_back(FoldUtf8(name), name);
    }
    if (files.empty()) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgScenarioReadFailed);
        ScriptModalBox(msg, PlatBoxKind::Ok, IDOK);
        failed = true;
        return;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string cp932;
        if (!Utf8ToCp932(f.second, cp932)) cp932 = f.second;
        SeenNode& node = AppendNode(ctx, cp932.c_str());
        std::vector<u8> bytes;
        if (!PlatReadFile(JoinPath(ctx.ScenarioDir, f.second), bytes)) continue;
        u32 size = static_cast<u32>(bytes.size());
        TakeData(node, bytes);
        if (!TestScript(node, size)) {
            failed = true;
            return;
        }
    }
}

void IndexScripts(ScriptContext& ctx)
{
    ctx.SeenByNumber.assign(kMaxSeenNumber + 1, nullptr);
    for (SeenNode* n = ctx.SeenList; n; n = n->Next)
        if (!ctx.SeenByNumber[n->Number]) ctx.SeenByNumber[n->Number] = n;
}

// Variables, the insertion slots and the process slots.
bool BuildProcesses(ScriptContext& ctx)
{
    if (!AllocVariables(SysConfig)) return false;
    TextBoxTableAlloc(SysConfig.TextBoxKazu);
    for (InsStrSlot& s : ctx.InsStrTable) s = InsStrSlot{};
    for (u32 p = 0; p < kProcCount; ++p) {
        FreeCallStack(ctx.ProcSlots[p]);
        ctx.ProcSlots[p].Rec.reset();
        ctx.ProcSlots[p].LockedBy = -1;
    }
    ForgetChoicesAside();
    ctx.SubProcCount = 0;
    ctx.ProcSlots[0].Rec = NewProcRecord();
    ctx.CurProc = 0;
    return true;
}

} // namespace

SeenNode* FindSeen(const ScriptContext& ctx, u16 number)
{
    return number < ctx.SeenByNumber.size() ? ctx.SeenByNumber[number] : nullptr;
}

u16 SeenNumberFromName(const char* name)
{
    size_t len = std::strlen(name);
    u32 n = 0;
    for (size_t i = kSeenPrefixLen; i < kSeenPrefixLen + kSeenDigits && i < len; ++i) {
        if (name[i] < '0' || name[i] > '9') break;
        n = n * 10 + static_cast<u32>(name[i] - '0');
    }
    return static_cast<u16>(n);
}

bool MatchesSeenPattern(const std::string& name)
{
    // As the system's search matches "seen????.sdt": each ? takes one
    // character other than the dot, or none before the dot.
    std::string f = FoldUtf8(name);
    if (f.size() < 8 || f.compare(0, 4, "seen") != 0 || f.compare(f.size() - 4, 4, ".sdt") != 0) return false;
    std::string middle = f.substr(4, f.size() - 8);
    return middle.size() <= kSeenDigits && middle.find('.') == std::string::npos;
}

bool AcceptScript(SeenNode& node, const char* keyCode, size_t idLen, u32 scriptSize)
{
    std::vector<u8>& d = node.Data;
    size_t size = d.size();
    if (size < kSeenHeaderSize) return false;
    LeReader r(d.data(), size);
    node.CodeStart = r.U32();
    node.KidokuSize = r.U32();
    node.SelKidokuCount = r.U32();
    node.LabelCount = r.U32();
    node.KeyCodeOffset = r.U32();
    size_t keyLen = strnlen(keyCode, kNameField);
    if (node.CodeStart > size || u64(node.KeyCodeOffset) + keyLen + 1 > size || node.KidokuSize > size ||
        node.SelKidokuCount > size)
        return false;
    node.Labels.clear();
    size_t pos = kSeenLabelTableStart;
    for (u32 i = 0; i < node.LabelCount; ++i) {
        const void* term = pos < size ? std::memchr(d.data() + pos, kScriptTextKey, size - pos) : nullptr;
        if (!term) return false;
        size_t nameEnd = static_cast<size_t>(static_cast<const u8*>(term) - d.data());
        if (nameEnd + 1 + kSeenLabelFieldSize > size) return false;
        SeenLabel l;
        l.Name.resize(nameEnd - pos);
        for (size_t k = pos; k < nameEnd; ++k) l.Name[k - pos] = static_cast<char>(d[k] ^ kScriptTextKey);
        l.FieldOffset = static_cast<u32>(nameEnd + 1 - kSeenLabelTableStart);
        LeReader lr(d.data() + nameEnd + 1, kSeenLabelFieldSize);
        l.CodeOffset = lr.U32();
        node.Labels.push_back(std::move(l));
        pos = nameEnd + 1 + kSeenLabelFieldSize;
    }
    char* field = reinterpret_cast<char*>(d.data() + node.KeyCodeOffset);
    ScrambleScriptKeyCode(field, keyLen, scriptSize, idLen);
    return std::memcmp(field, keyCode, keyLen) == 0 && field[keyLen] == 0;
}

void LoadScenario(ScriptContext& ctx)
{
    ctx.EngineEnd = 0;
    ctx.EndPosted = 0;
    ctx.TempSavePath.clear();
    ctx.DebugOn = IsDebugMode() ? 1 : 0;
    // The voice volumes exist whatever the channel count; the channel
    // presets and the other records a save holds start from their defaults.
    ctx.KoeVolumes.assign(SysConfig.KoeVolumeKazu, 100);
    bool held = ResetSaveHeld() && ResetBakLogRing(ctx);
    ApplySoundDefaults(ctx);
    FreeKeyInputStack();
    AutoModeState.Running = 0;
    AutoModeState.State = kAutoOff;
    ResetEffectCounts();
    // Tables the configuration makes too large end the game as an unreadable
    // configuration does: the message, then exit status 0.
    bool tablesFailed = !BuildProcesses(ctx) || !held;
    bool failed = tablesFailed;
    if (tablesFailed) {
        ScriptModalBox(MsgConfigReadFailed.Cp(), PlatBoxKind::Ok, IDOK);
        // The end is posted by the main process's next turn: it exists even
        // when the tables for the game could not be made.
        if (!ctx.ProcSlots[0].Rec) ctx.ProcSlots[0].Rec = NewProcRecord();
    }
    if (!failed) {
        ctx.ScenarioDir = DataDir(SysConfig.ScenarioFolder);
        ctx.VideoDir = DataDir(SysConfig.VideoFolder);
        for (u8 f = 0; f < kDataFolderCount; ++f) PackFlags[f] = PackExists(FolderName(f)) ? 1 : 0;
        if (!PackFlags[kFolderScenario] || !LoadPackedScripts(ctx, failed)) LoadLooseScripts(ctx, failed);
        IndexScripts(ctx);
    }
    if (failed) {
        EndEngine(ctx, !tablesFailed);
        ScenarioReady = 1;
        return;
    }
    StartBakLogState(ctx);
    BuildMsgWindows(ctx);
    ctx.InsKeyOn = 1;
    ctx.ProcJumpRequest = ProcJumpRequestRec{};
    PlatLocalTime now;
    PlatGetLocalTime(&now);
    SeedRandom(u32(now.Second) * now.Milliseconds);
    CurButtonSet.Stopped = 0;
    ButtonStack.clear();
    ctx.HoverInChain = 0;
    ctx.LeaveLabelRan = -1;
    ctx.LeaveLabelProc = 0;
    if (!ctx.EngineEnd) JumpSeen(ctx, StartSeenNo);
    TimerStartF(EffectClock);
    TimerReset(EffectClock);
    ctx.ReadTextInstant = 0;
    ScenarioReady = 1;
}

void UnloadScenario(ScriptContext& ctx)
{
    if (!ctx.TempSavePath.empty()) PlatDeleteFile(ctx.TempSavePath);
    MovieWndFree(); // its sound is a stream of the mixer the sound manager closes
    SoundManagerShutdown();
    // Effect threads end on QuitThreads; they are given the time they need.
    WorkerAwait(ScriptWake, [] { return EffectCountAll.load() == 0; }, kUnloadEffectWaitMs);
    TimerStop(EffectClock);
    for (ProcSlot& slot : ctx.ProcSlots) {
        FreeCallStack(slot);
        slot.Rec.reset();
    }
    ForgetChoicesAside();
    ctx.SubProcCount = 0;
    ctx.SeenByNumber.clear();
    ctx.SeenList = nullptr;
    ctx.SeenNodes.clear();
    // The boxes and the list write into the variables: they go first.
    ReleaseTextBoxAll();
    FontSelectClose();
    FreeVariables();
    FreeMsgWindows(ctx);
}
