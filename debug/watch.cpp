// The watch window's model.
#include "watch.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "../platform/plat_ini.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_text.h"
#include "../script/script_state.h"
#include "../script/variables.h"
#include "../base/dev_settings.h"
#include "../base/start_state.h"
#include "../base/threads.h"
#include "debug_windows.h"

namespace {

// Holds a list of watched script variables with one text line each and marks the lines whose
// variable changed. After a command, WatchWndCommand compares the current values with the shown
// ones, rewrites the lines that differ and, in step mode, sets StepPause. The window's controls
// change the same model through the other Watch functions and draw the copy from WatchSnapshot.
// The model's Lock guards the list; code that also needs the script state takes that first and
// Lock second. WatchOpen loads the list from the developer file, and WatchClose saves it before
// clearing it.
constexpr const char* kWatchSection = "DebugWindow";
constexpr i32 kMissingKey = 9999;
constexpr u32 kEditWaitMs = 200;
const CpText kWatchCaption{"監視ウインドウ"};
const CpText kMsgFull{"これ以上登録できません"};
const CpText kMsgBadNumber{"変数番号が有効ではありません"};

// The watch kinds in their radio buttons' order, as stores.
const u8 kKindStore[kWatchKindCount] = {kVarDG, kVarDI, kVarDT, kVarSG, kVarSI, kVarST};
const char* const kKindLabel[kWatchKindCount] = {"DG[%u]", "DI[%u]", "DT[%u]", "SG[%u]", "SI[%u]", "ST[%u]"};

struct WatchEntry {
    // The numeric variable (null for strings or outside its store) and the
    // value the line shows, compared after each command.
    const i32* Value = nullptr;
    i32 Shown = 0;
    u32 Kind = 0;
    u32 Number = 0;
    char Label[kWatchLabelSize] = {};
    std::string ShownText;
};

// Entries and Lines run in step, one line per entry at the same index. NumValue and NumShown also
// have one slot per entry, while StrIndex lists only the string entries. Any change to Entries
// needs a Reindex before the next compare.
struct WatchModel {
    std::mutex Lock;
    std::atomic<bool> Open{false};
    std::vector<WatchEntry> Entries;
    std::vector<std::string> Lines;
    // The compare after every command, compact: each entry's numeric
    // variable (a zero for strings) and shown value, and the string entries.
    std::vector<const i32*> NumValue;
    std::vector<i32> NumShown;
    std::vector<u32> StrIndex;
    i32 Selected = -1;
    bool StepMode = false;
    // -1 stands for no process and no script number shown. Script numbers arrive as 0 to 65535, so
    // -1 differs from each of them and forces the next update.
    i32 ProcNo = -1, LastTypedProc = -1, ShownSeen = -1;
    std::string ProcField, SeenField;
};
WatchModel g_Watch;

// Relies on the order of kKindStore, where the three integer stores come first.
bool Numeric(const WatchEntry& e) { return e.Kind < 3; }

// "%s = %d" or "%s = %s" with the current value, cut to the line's size at
// a whole character; the shown value is taken at the same time.
std::string ValueText(WatchEntry& e)
{
    char text[kWatchLineMax + 1] = {};
    u8 store = kKindStore[e.Kind];
    if (Numeric(e)) {
        const i32* v = IntVar(store, e.Number);
        e.Shown = v ? *v : 0;
        // A label and a number always fit the line.
        size_t n = std::strlen(e.Label);
        std::memcpy(text, e.Label, n);
        std::memcpy(text + n, " = ", 3);
        n += 3;
        // to_chars writes no terminator, so the length comes from the returned pointer: "DI[5]"
        // with -12 gives 5 + 3 + 3 = 11 characters.
        n = size_t(std::to_chars(text + n, text + sizeof text - 1, e.Shown).ptr - text);
        return std::string(text, n);
    } else {
        const char* s = StrVar(store, e.Number);
        // Keeps the string apart from the line, so Changed also notices a difference in the part
        // that the line cuts off.
        e.ShownText.assign(s ? s : "", s ? strnlen(s, kStrVarSize) : 0);
        // The four bytes held back leave room for the prefix that callers put in front, such as
        // "--- " or "012 ".
        AppendFormatCp932(text, sizeof text - 4, "%s = %s", e.Label, e.ShownText.c_str());
    }
    return text;
}

bool Changed(const WatchEntry& e)
{
    if (Numeric(e)) return (e.Value ? *e.Value : 0) != e.Shown;
    const char* s = StrVar(kKindStore[e.Kind], e.Number);
    return e.ShownText.compare(0, std::string::npos, s ? s : "", s ? strnlen(s, kStrVarSize) : 0) != 0;
}

// The numeric entries point into the stores; a store allocated anew (a
// scenario loaded again) points them again.
const i32* g_StoreBases[3] = {};

// Gives entries without a numeric variable something to point at. The compare loop can then
// dereference every slot, and 0 against 0 never marks a line.
const i32 kNoValue = 0;

// Rebuilds the compact compare of the entries (with the model locked).
void Reindex()
{
    WatchModel& w = g_Watch;
    w.NumValue.clear();
    w.NumShown.clear();
    w.StrIndex.clear();
    for (u32 i = 0; i < w.Entries.size(); ++i) {
        const WatchEntry& e = w.Entries[i];
        bool num = Numeric(e) && e.Value;
        w.NumValue.push_back(num ? e.Value : &kNoValue);
        w.NumShown.push_back(num ? e.Shown : 0);
        if (!Numeric(e)) w.StrIndex.push_back(i);
    }
}

void PointEntries()
{
    // The three store addresses tell whether anything was allocated anew, so the usual call ends
    // after one small compare.
    const i32* bases[3] = {Vars.DG.data(), Vars.DI.data(), Vars.DT.data()};
    if (std::memcmp(bases, g_StoreBases, sizeof bases) == 0) return;
    std::memcpy(g_StoreBases, bases, sizeof bases);
    for (WatchEntry& e : g_Watch.Entries)
        if (Numeric(e)) e.Value = IntVar(kKindStore[e.Kind], e.Number);
    // Copies the new addresses into NumValue, which would otherwise still point into the old
    // store. The shown values stay, so a value that differs after the reload is still marked.
    Reindex();
}

std::string PlainLine(WatchEntry& e) { return "--- " + ValueText(e); }

bool ParseUnsigned(const char* text, u32* out)
{
    // Only digits pass: "007" gives 7, while "-1", "1 " and an empty text fail and leave *out
    // untouched.
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    *out = static_cast<u32>(std::strtoul(text, nullptr, 10));
    return true;
}

bool ParseSigned(const char* text, i32* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be used up. strtol skips leading blanks and takes a sign, so " -5" gives
    // -5, but "5x" fails.
    if (*end != 0 || end == text) return false;
    *out = static_cast<i32>(v);
    return true;
}

void Box(const CpText& text)
{
    PlatMessageBox(text.Cp(), kWatchCaption.Cp(), PlatBoxKind::Ok, IDOK);
}

// Steps 3 to 6 of adding; with the model locked. Boxes are left to the caller.
WatchAddResult AddLocked(u32 kind, u32 number)
{
    // Checked before the search for duplicates, so a full list answers Full even for a variable it
    // already holds.
    if (g_Watch.Entries.size() >= kWatchMax) return WatchAddResult::Full;
    // The kind is tested first because it indexes kKindStore.
    if (kind >= kWatchKindCount || number >= VarCount(kKindStore[kind])) return WatchAddResult::BadNumber;
    WatchEntry e;
    std::snprintf(e.Label, sizeof e.Label, kKindLabel[kind], number);
    e.Kind = kind;
    e.Number = number;
    if (Numeric(e)) e.Value = IntVar(kKindStore[kind], number);
    for (size_t j = 0; j < g_Watch.Entries.size(); ++j)
        if (std::strcmp(g_Watch.Entries[j].Label, e.Label) == 0) {
            g_Watch.Selected = static_cast<i32>(j);
            return WatchAddResult::Selected;
        }
    // Built before the entry is stored, because PlainLine also records the shown value in e. An
    // entry pushed earlier would lack it, and the next command could mark it as changed.
    std::string line = PlainLine(e);
    g_Watch.Entries.push_back(e);
    g_Watch.Lines.push_back(std::move(line));
    Reindex();
    g_Watch.Selected = static_cast<i32>(g_Watch.Entries.size() - 1);
    return WatchAddResult::Added;
}

void LoadList()
{
    IniDoc ini;
    if (DebugIniPath.empty() || !IniLoad(DebugIniPath, ini)) return;
    for (u32 n = 0; n < kWatchMax; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "HList_%u_Flg", n);
        i32 kind = IniInt(ini, kWatchSection, key, kMissingKey);
        std::snprintf(key, sizeof key, "HList_%u_No", n);
        i32 number = IniInt(ini, kWatchSection, key, kMissingKey);
        // A gap in the numbering does not end the loop; the remaining slots are still read.
        if (kind == kMissingKey || number == kMissingKey) continue;
        // A kind the window cannot have written is skipped silently.
        if (kind < 0 || kind >= i32(kWatchKindCount)) continue;
        WatchAddResult r;
        {
            std::lock_guard<std::mutex> lock(g_Watch.Lock);
            r = AddLocked(static_cast<u32>(kind), static_cast<u32>(number));
        }
        // Shown after the lock is released, since the script thread needs the model's lock after
        // its commands while the window is open.
        if (r == WatchAddResult::BadNumber) Box(kMsgBadNumber);
        if (r == WatchAddResult::Full) Box(kMsgFull);
    }
}

void SaveList()
{
    if (DebugIniPath.empty()) return;
    IniDoc ini;
    IniLoad(DebugIniPath, ini);
    // Removes the old list first. Otherwise, going from five entries to two would leave the keys
    // of entries 2 to 4 behind, and they would load again.
    IniDeleteSection(ini, kWatchSection);
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    for (size_t i = 0; i < g_Watch.Entries.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "HList_%zu_flg", i);
        IniSet(ini, kWatchSection, key, std::to_string(g_Watch.Entries[i].Kind));
        std::snprintf(key, sizeof key, "HList_%zu_No", i);
        IniSet(ini, kWatchSection, key, std::to_string(g_Watch.Entries[i].Number));
    }
    IniSave(DebugIniPath, ini);
}

// The line with its current value and the "--- " prefix, selected; with the
// script state held.
void ReplainLocked(i32 line)
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    // Tested here again, because the list may have changed since the caller picked the line.
    if (line < 0 || size_t(line) >= g_Watch.Entries.size()) return;
    g_Watch.Lines[line] = PlainLine(g_Watch.Entries[line]);
    // Brings the fresh shown value into NumShown, so the next command does not mark an edit made
    // in this window as a change by the script.
    Reindex();
    g_Watch.Selected = line;
}

void ResetProcWatch()
{
    g_Watch.ProcNo = g_Watch.LastTypedProc = g_Watch.ShownSeen = -1;
    g_Watch.ProcField.clear();
    g_Watch.SeenField.clear();
}

} // namespace

bool WatchWndOpen() { return g_Watch.Open.load(std::memory_order_acquire); }

void WatchWndCommand(u32 id, intptr_t lParam)
{
    if (id != kWatchCommandStep || !WatchWndOpen()) return;
    // The process is in the high half and the script number in the low half: 0x00030064 is process
    // 3, script 100.
    u32 proc = static_cast<u32>(lParam) >> 16;
    i32 seen = static_cast<i32>(static_cast<u32>(lParam) & 0xFFFF);
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    // Has to come before the compare, which follows the stored pointers.
    PointEntries();
    i32 selected = g_Watch.Selected;
    i32 lastChanged = -1;
    auto mark = [&](u32 i) {
        WatchEntry& e = g_Watch.Entries[i];
        // "%03d " of the process number.
        char prefix[16];
        char* end = std::to_chars(prefix, prefix + 8, proc).ptr;
        size_t digits = size_t(end - prefix);
        std::string& line = g_Watch.Lines[i];
        // Pads to three digits: process 7 gives "007 ", and 1234 stays as it is.
        line.assign(digits < 3 ? 3 - digits : 0, '0');
        line.append(prefix, digits);
        line.push_back(' ');
        line.append(ValueText(e));
        // Keeps the compact copy in step with the entry without a full Reindex; otherwise every
        // later command would mark the line again.
        if (Numeric(e)) g_Watch.NumShown[i] = e.Shown;
        // Numeric entries are marked before strings, so the last one marked need not be the lowest
        // in the list. The highest index is kept instead.
        if (i32(i) > lastChanged) lastChanged = i32(i);
    };
    const u32 count = static_cast<u32>(g_Watch.NumValue.size());
    const i32* const* values = g_Watch.NumValue.data();
    i32* shown = g_Watch.NumShown.data();
    for (u32 i = 0; i < count; ++i)
        if (*values[i] != shown[i]) mark(i);
    for (u32 i : g_Watch.StrIndex)
        if (Changed(g_Watch.Entries[i])) mark(i);
    // Only step mode pauses the script and moves the selection to the lowest changed line;
    // otherwise the user's selection stays.
    if (lastChanged >= 0 && g_Watch.StepMode) {
        StepPause = 1;
        selected = lastChanged;
    }
    g_Watch.Selected = selected;
    // Step mode follows whichever process ran the command. Otherwise only the process typed into
    // the field updates the script number.
    if (g_Watch.StepMode) {
        g_Watch.ProcField = std::to_string(proc);
        if (seen != g_Watch.ShownSeen) {
            g_Watch.ShownSeen = seen;
            g_Watch.SeenField = std::to_string(seen);
        }
    } else if (g_Watch.ProcNo >= 0 && u32(g_Watch.ProcNo) == proc && seen != g_Watch.ShownSeen) {
        g_Watch.ShownSeen = seen;
        g_Watch.SeenField = std::to_string(seen);
    }
}

bool WatchOpen()
{
    if (!IsDebugMode() || WatchWndOpen()) return false;
    {
        std::lock_guard<std::mutex> lock(g_Watch.Lock);
        g_Watch.Entries.clear();
    Reindex();
        g_Watch.Entries.reserve(kWatchMax);
        g_Watch.Lines.clear();
        g_Watch.Selected = -1;
        g_Watch.StepMode = false;
        ResetProcWatch();
    }
    // Called without the lock, because LoadList takes it for each entry.
    LoadList();
    // Set once the list is complete, so WatchWndCommand does not compare a half-loaded one. The
    // release pairs with the acquire in WatchWndOpen.
    g_Watch.Open.store(true, std::memory_order_release);
    DebugWatchWindowShow();
    return true;
}

void WatchClose()
{
    if (!WatchWndOpen()) return;
    // Has to run while the entries still exist; they are cleared further down.
    SaveList();
    g_Watch.Open.store(false, std::memory_order_release);
    DebugWatchWindowHide();
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    g_Watch.StepMode = false;
    // Cleared before the wake-up, so a script that was held finds the pause already gone.
    StepPause = 0;
    WakeScript();
    g_Watch.Entries.clear();
    Reindex();
    g_Watch.Lines.clear();
    g_Watch.Selected = -1;
}

WatchView WatchSnapshot()
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    WatchView v{g_Watch.Lines, {}, g_Watch.Selected, g_Watch.StepMode, g_Watch.ProcField, g_Watch.SeenField};
    for (const WatchEntry& e : g_Watch.Entries) v.Labels.emplace_back(e.Label);
    return v;
}

WatchAddResult WatchAdd(u32 kind, const char* numberText)
{
    u32 number = 0;
    WatchAddResult r;
    {
        std::lock_guard<std::mutex> lock(g_Watch.Lock);
        // A full list is reported before the text is looked at, so even a text that is no number
        // gives Full there.
        if (g_Watch.Entries.size() >= kWatchMax) r = WatchAddResult::Full;
        else if (!ParseUnsigned(numberText, &number)) return WatchAddResult::NotANumber;
        else r = AddLocked(kind, number);
    }
    if (r == WatchAddResult::Full) Box(kMsgFull);
    if (r == WatchAddResult::BadNumber) Box(kMsgBadNumber);
    return r;
}

void WatchDelete(i32 line)
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    if (line < 0 || size_t(line) >= g_Watch.Entries.size()) return;
    g_Watch.Entries.erase(g_Watch.Entries.begin() + line);
    g_Watch.Lines.erase(g_Watch.Lines.begin() + line);
    Reindex();
    g_Watch.Selected = -1;
}

void WatchDeleteAll()
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    g_Watch.Entries.clear();
    Reindex();
    g_Watch.Lines.clear();
    g_Watch.Selected = -1;
}

void WatchSelect(i32 line)
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    // A line outside the list clears the selection.
    g_Watch.Selected = line >= 0 && size_t(line) < g_Watch.Entries.size() ? line : -1;
}

bool WatchEdit(i32 line, const char* textCp932)
{
    u32 kind;
    u32 number;
    {
        // Kind and number are copied out so that the wait for the script state runs without the
        // model's lock. Holding it would block WatchWndCommand, and with it the script that is to
        // hand over its state.
        std::lock_guard<std::mutex> lock(g_Watch.Lock);
        if (line < 0 || size_t(line) >= g_Watch.Entries.size()) return true;
        kind = g_Watch.Entries[line].Kind;
        number = g_Watch.Entries[line].Number;
    }
    i32 value = 0;
    // Checked before anything is written: "12x" returns false and leaves the variable as it was.
    if (kind < 3 && !ParseSigned(textCp932, &value)) return false;
    // The variable is written between commands; a script that does not let
    // go of its state in time keeps its value.
    if (ScriptStateTryEnterFor(kEditWaitMs)) {
        if (kind < 3) {
            if (i32* v = IntVar(kKindStore[kind], number)) *v = value;
        } else if (char* s = StrVar(kKindStore[kind], number)) {
            SetStrVar(s, textCp932);
        }
        ReplainLocked(line);
        ScriptStateLeave();
    }
    // Also reached when the wait ran out, so true does not prove that the value was written.
    return true;
}

void WatchEditClosed(i32 line)
{
    // Reading the variable needs the script state. If the wait runs out, the line keeps its old
    // text and the selection does not move.
    if (!ScriptStateTryEnterFor(kEditWaitMs)) return;
    ReplainLocked(line);
    ScriptStateLeave();
}

void WatchSetStepMode(bool on)
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    g_Watch.StepMode = on;
    if (!on) {
        StepPause = 0;
        WakeScript();
    }
    // Runs in both directions, so switching the mode either way empties the process and script
    // fields.
    ResetProcWatch();
}

void WatchStepOn()
{
    // Step mode itself stays on, so the next change pauses the script again.
    StepPause = 0;
    WakeScript(); // the step pause of the script thread ends
}

void WatchSetProcText(const char* text)
{
    std::lock_guard<std::mutex> lock(g_Watch.Lock);
    // In step mode WatchWndCommand fills these fields, so typed text is ignored.
    if (g_Watch.StepMode) return;
    u32 n = 0;
    g_Watch.ProcNo = ParseUnsigned(text, &n) ? static_cast<i32>(n) : -1;
    g_Watch.ProcField = text ? text : "";
    // Compares numbers, not texts: changing "7" to "07" keeps the script number on show, while
    // another process clears it until that process runs a command.
    if (g_Watch.ProcNo != g_Watch.LastTypedProc) {
        g_Watch.LastTypedProc = g_Watch.ProcNo;
        g_Watch.ShownSeen = -1;
        g_Watch.SeenField.clear();
    }
}
