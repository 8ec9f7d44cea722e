// The information and text-skip search windows' models and the refresh.
#include "info_windows.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "../platform/plat_ini.h"
#include "../platform/plat_text.h"
#include "../script/msg_standins.h"
#include "../script/script_state.h"
#include "../base/dev_settings.h"
#include "../base/display_geometry.h"
#include "../base/start_state.h"
#include "debug_windows.h"
#include "dev_texts.h"
#include "watch.h"

namespace {

// Keeps one state record per debug window in g_Windows and works whether or not a window is drawn.
// Opening clears the text buffers, takes the placement from the developer file and shows the
// window; closing writes the placement back. In between, RefreshInfoWindows rebuilds the open
// windows' texts, and a changed one goes into Handed with a new Generation, which the window picks
// up through InfoWindowText. g_Lock guards placements, show states and handed texts, while Open is
// atomic and is read without it.
constexpr const char* kDebugSection = "Debug";
constexpr size_t kSearchReadMax = 497;
constexpr u32 kSearchWaitMs = 200;

struct InfoWindowState {
    InfoWindowState(const char* prefix, i32 w, i32 h) : KeyPrefix(prefix), DefaultW(w), DefaultH(h) {}
    const char* KeyPrefix;
    i32 DefaultW, DefaultH;
    std::atomic<bool> Open{false};
    InfoPlacement Placement;
    u8 ShowState = 0;
    std::string Handed; // the shown copy as handed to the window
    u32 Generation = 0;
    PlatUiScroll Scroll = PlatUiScroll::None;
};

const char* const kTitles[kInfoWindowCount] = {"システム情報", "テキストログ情報", "フラグ情報",
                                                "テキストスキップサーチ"};

std::mutex g_Lock; // placements, show states and the handed texts
InfoWindowState g_Windows[kInfoWindowCount] = {
    {"DBW_ALL_", kInfoDefaultW, kInfoDefaultH},
    {"DBW_TXT_", kInfoDefaultW, kInfoDefaultH},
    {"DBW_FLG_", kInfoDefaultW, kInfoDefaultH},
    {"DBW_TextSearchSkip_", kSkipSearchDefaultW, kSkipSearchDefaultH},
};
// The order matches the value arrays in WritePlacements and InfoWindowOpen. The keys "right" and
// "bottom" hold the width and height, not edge coordinates.
const char* const kPlacementKeys[4] = {"left", "top", "right", "bottom"};

std::vector<char>* NewText(InfoWindow w)
{
    switch (w) {
    case kInfoSysInfo: return &SysInfoText;
    case kInfoTextLog: return &TextLogText;
    case kInfoFlagInfo: return &FlagInfoText;
    default: return nullptr;
    }
}

std::vector<char>* ShownText(InfoWindow w)
{
    switch (w) {
    case kInfoSysInfo: return &SysInfoTextShown;
    case kInfoTextLog: return &TextLogTextShown;
    case kInfoFlagInfo: return &FlagInfoTextShown;
    default: return nullptr;
    }
}

// Centres the default size in the work area: with an area of 1920 by 1040 at 0,0, a 900 by 730
// window gets left 510 and top 155.
InfoPlacement DefaultPlacement(const InfoWindowState& s)
{
    LtwhRect area;
    GetWorkArea(&area);
    return InfoPlacement{area.Left + (area.Width - s.DefaultW) / 2, area.Top + (area.Height - s.DefaultH) / 2,
                         s.DefaultW, s.DefaultH};
}

std::string Key(const InfoWindowState& s, u32 i) { return std::string(s.KeyPrefix) + kPlacementKeys[i]; }

// A null only writes the keys of every window, and zero stores "0" in place of the placement. The
// caller holds g_Lock, since Placement is read here and the mutex cannot be taken twice.
void WritePlacements(const InfoWindowState* only, bool zero)
{
    // Only into an existing developer file: outside debug mode the reset
    // creates none.
    IniDoc ini;
    if (DebugIniPath.empty() || !IniLoad(DebugIniPath, ini)) return;
    for (InfoWindowState& s : g_Windows) {
        if (only && only != &s) continue;
        const i32 v[4] = {s.Placement.Left, s.Placement.Top, s.Placement.Width, s.Placement.Height};
        for (u32 i = 0; i < 4; ++i) IniSet(ini, kDebugSection, Key(s, i), zero ? "0" : std::to_string(v[i]));
    }
    IniSave(DebugIniPath, ini);
}

// Builds the window's text and hands it over when it differs from the shown copy.
void RefreshOne(InfoWindow w, void (*build)())
{
    std::vector<char>* fresh = NewText(w);
    std::vector<char>* shown = ShownText(w);
    if (!g_Windows[w].Open.load() || fresh->empty() || shown->empty()) return;
    build();
    size_t n = strnlen(fresh->data(), fresh->size());
    // The terminator is compared too, so a text that became a mere beginning of the old one still
    // counts as changed: "ab" against "abc" differs at the third byte.
    if (std::memcmp(fresh->data(), shown->data(), n + 1 <= shown->size() ? n + 1 : shown->size()) == 0) return;
    std::memcpy(shown->data(), fresh->data(), n < shown->size() ? n + 1 : shown->size());
    // Taken only now, so building and comparing the text do not keep the window from reading its
    // state.
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Windows[w].Handed.assign(fresh->data(), n);
    ++g_Windows[w].Generation;
    // The caret goes to the start, then (unless minimised) to the end.
    if (w == kInfoTextLog) g_Windows[w].Scroll = g_Windows[w].ShowState == 1 ? PlatUiScroll::Start : PlatUiScroll::End;
}

} // namespace

std::atomic<u8> TextLogScrollPending{0};

bool InfoWindowOpen(InfoWindow w)
{
    InfoWindowState& s = g_Windows[w];
    if (s.Open.load()) {
        DebugWindowShow(w, kTitles[w], InfoWindowPlacement(w)); // activated
        return true;
    }
    std::vector<char>* fresh = NewText(w);
    std::vector<char>* shown = ShownText(w);
    // The search window has no text pair and both pointers are null for it, so the test on w must
    // come first.
    if (w != kInfoSkipSearch && (fresh->empty() || shown->empty())) return false;
    if (w == kInfoSkipSearch && SkipSearchText.empty()) return false;
    IniDoc ini;
    if (!DebugIniPath.empty()) IniLoad(DebugIniPath, ini);
    i32 v[4];
    // Without a developer file the document stays empty and all four values come out as 0, which
    // selects the default placement below.
    for (u32 i = 0; i < 4; ++i) v[i] = IniInt(ini, kDebugSection, Key(s, i), 0);
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        s.ShowState = 0;
        if (w == kInfoSkipSearch) {
            std::fill(SkipSearchText.begin(), SkipSearchText.end(), 0);
        } else {
            // With both buffers zeroed, the first refresh hands over any text that is not empty.
            std::fill(fresh->begin(), fresh->end(), 0);
            std::fill(shown->begin(), shown->end(), 0);
        }
        s.Handed.clear();
        ++s.Generation;
        s.Scroll = PlatUiScroll::None;
        // Four zeros mean that no placement is stored, which is also what a reset writes. A window
        // at 0,0 with a real size keeps its stored placement.
        bool none = v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0;
        s.Placement = none ? DefaultPlacement(s) : InfoPlacement{v[0], v[1], v[2], v[3]};
    }
    // Set after the buffers are cleared, because RefreshOne starts working on them as soon as it
    // sees Open. InfoWindowPlacement takes g_Lock itself, so the block above has to end before the
    // next call.
    s.Open.store(true);
    DebugWindowShow(w, kTitles[w], InfoWindowPlacement(w));
    return true;
}

bool InfoWindowIsOpen(InfoWindow w) { return g_Windows[w].Open.load(); }

void InfoWindowClose(InfoWindow w)
{
    InfoWindowState& s = g_Windows[w];
    if (!s.Open.load()) return;
    // Cleared before the window is hidden, so later refreshes skip its text.
    s.Open.store(false);
    DebugWindowHide(w);
    std::lock_guard<std::mutex> lock(g_Lock);
    WritePlacements(&s, false);
}

void InfoWindowsResetPlacement()
{
    // These carry the new placements out of the locked block, so that DebugWindowMove runs without
    // g_Lock. Closed windows are not moved; their zeroed keys centre them when they next open.
    bool moved[kInfoWindowCount] = {};
    InfoPlacement to[kInfoWindowCount];
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        for (u32 i = 0; i < kInfoWindowCount; ++i) {
            InfoWindowState& s = g_Windows[i];
            if (!s.Open.load()) continue;
            s.Placement = to[i] = DefaultPlacement(s);
            moved[i] = true;
        }
        WritePlacements(nullptr, true);
    }
    // Command 2000 to each open window: it moves to its default place.
    for (u32 i = 0; i < kInfoWindowCount; ++i)
        if (moved[i]) DebugWindowMove(i, to[i]);
}

InfoPlacement InfoWindowPlacement(InfoWindow w)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Windows[w].Placement;
}

void InfoWindowMoved(InfoWindow w, const InfoPlacement& p)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // A minimised or maximised rectangle is dropped, so closing in that state still saves the last
    // normal placement.
    if (g_Windows[w].ShowState == 0) g_Windows[w].Placement = p;
}

void InfoWindowShowState(InfoWindow w, u8 state)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    u8 was = g_Windows[w].ShowState;
    g_Windows[w].ShowState = state;
    // Going from 1 to 0 or from 0 to 2 asks for a scroll; minimising or a repeated state does not.
    if (w == kInfoTextLog && state != was && state != 1) TextLogScrollPending = 1;
}

void InfoWindowResized(InfoWindow w)
{
    // The test on w comes first, so a resize of another window does not use up the text log's
    // pending flag.
    if (w != kInfoTextLog || !TextLogScrollPending.exchange(0)) return;
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Windows[w].Scroll = PlatUiScroll::End;
}

PlatUiScroll InfoWindowTakeScroll(InfoWindow w)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    PlatUiScroll s = g_Windows[w].Scroll;
    g_Windows[w].Scroll = PlatUiScroll::None;
    return s;
}

u32 InfoWindowGeneration(InfoWindow w)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Windows[w].Generation;
}

std::string InfoWindowText(InfoWindow w, u32* generation)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // Read under the same lock as the text, so the number belongs to exactly the copy returned.
    // The pointer may be null.
    if (generation) *generation = g_Windows[w].Generation;
    return g_Windows[w].Handed;
}

void RefreshInfoWindows(ScriptContext&)
{
    RefreshOne(kInfoTextLog, DumpTextLog);
    RefreshOne(kInfoSysInfo, DumpSystemInfo);
    RefreshOne(kInfoFlagInfo, DumpFlagInfo);
}

bool SkipSearchWndOpen() { return g_Windows[kInfoSkipSearch].Open.load(); }

bool SkipSearchSetText(const char* textCp932)
{
    if (SkipSearchText.empty()) return false;
    char scratch[kSkipSearchTextSize] = {};
    CopyCp932(scratch, kSearchReadMax + 1, textCp932, SIZE_MAX);
    // Zeroed in full, so the later copy of the whole array also wipes the rest of a longer old
    // text and leaves a terminator.
    char joined[kSkipSearchTextSize] = {};
    size_t n = 0;
    bool cut = false;
    for (const char* p = scratch; *p; ++p) {
        // "ab", CR, LF, "cd" becomes "abcd" and sets cut; a lone CR or LF stays in the text.
        // Looking at p[1] reaches the terminator at the furthest.
        if (p[0] == '\r' && p[1] == '\n') {
            ++p;
            cut = true;
            continue;
        }
        joined[n++] = *p;
    }
    // Read by MSGWNDTEXT between commands.
    // A script that keeps its state past the bound keeps the old text until
    // the control's next change.
    if (!ScriptStateTryEnterFor(kSearchWaitMs)) return cut;
    std::memcpy(SkipSearchText.data(), joined, sizeof joined);
    ScriptStateLeave();
    return cut;
}

std::string SkipSearchGetText()
{
    if (SkipSearchText.empty()) return {};
    return std::string(SkipSearchText.data(), strnlen(SkipSearchText.data(), SkipSearchText.size()));
}
