// The debug windows' layouts (dialog units of their templates) and the
// glue between the tool windows' events and the models.
#include "debug_windows.h"

#include <string>

#include "../platform/plat_text.h"
#include "../platform/plat_toolwin.h"
#include "../base/display_geometry.h"
#include "info_windows.h"
#include "watch.h"

namespace {

// Puts the debug tools on screen by giving the platform a set of hooks for each window. The draw
// hook builds the controls and acts at once on what they return, so a click or an edit reaches the
// model within the same draw. The models keep text as CP932 and the controls take UTF-8, so text
// is converted here in both directions. What must outlive one draw, such as half-typed input,
// stays in the g_ statics, and opening a window resets its share of them.
constexpr size_t kSearchEditBytes = 497 * 3; // 497 CP932 characters as UTF-8
constexpr size_t kNumberEditBytes = 10;
// Up to three UTF-8 bytes for each of 249 CP932 characters, 747 bytes in all.
constexpr size_t kValueEditBytes = 249 * 3;
// The watch template's 223 x 235 units, as pixels with a frame.
constexpr i32 kWatchW = 340, kWatchH = 380;

// What a text view shows: the CP932 text converted once per generation.
struct TextView {
    // Starts at ~0u so that the first draw of a fresh view finds a different generation and
    // converts the text.
    u32 Generation = ~0u;
    std::string Utf8;
};
TextView g_Views[kInfoWindowCount];
std::string g_SearchEdit;
// A request for one draw only: DrawSearch clears it as soon as it has been turned into a flag.
bool g_SearchFocus = false;

struct WatchUi {
    u32 Kind = 0;
    std::string Number, Proc, Value;
    bool StepMode = false;
    // The list index of the variable in the editor, or -1 when none is being edited.
    i32 Editing = -1;
    // Set by a double click in the list and used up by DrawWatchEditor later in the same draw.
    bool OpenEditor = false;
    std::string EditorLabel;
};
WatchUi g_WatchUi;

PlatToolPlace ToPlace(const InfoPlacement& p) { return PlatToolPlace{p.Left, p.Top, p.Width, p.Height}; }

void DrawInfo(InfoWindow w)
{
    TextView& v = g_Views[w];
    // The text and its generation come from one call, so the number kept belongs to the text
    // converted, even if the model moved on after the comparison.
    if (InfoWindowGeneration(w) != v.Generation) v.Utf8 = Utf8FromCp932(InfoWindowText(w, &v.Generation));
    PlatUiTextView(PlatUiBox{0, 0, 0, 0}, "text", v.Utf8, v.Generation, InfoWindowTakeScroll(w));
}

void DrawSearch()
{
    // Handled before the edit area is drawn, so the emptied field and the focus request take
    // effect in this same draw.
    if (PlatUiButton(PlatUiBox{0, 0, 37, 13}, "クリア")) {
        SkipSearchSetText("");
        g_SearchEdit.clear();
        g_SearchFocus = true;
    }
    PlatUiLabel(PlatUiBox{40, 3, 164, 8}, "※入力した文字列と一致するテキストでスキップを停止します");
    u32 flags = kPlatUiOneLine | (g_SearchFocus ? kPlatUiFocus : 0u);
    g_SearchFocus = false;
    if (PlatUiEditArea(PlatUiBox{0, 14, 0, 0}, "search", &g_SearchEdit, kSearchEditBytes, flags)) {
        std::string cp = Cp932FromUtf8(g_SearchEdit);
        // The model has the last word: when its text is not what was sent, the field is refilled
        // from it. Otherwise the typed text is left alone.
        if (SkipSearchSetText(cp.c_str()) || SkipSearchGetText() != cp) g_SearchEdit = Utf8FromCp932(SkipSearchGetText());
    }
}

void DrawInfoWindow(u32 id)
{
    // The search box has its own layout, so it is picked out first. Other ids must be below the
    // count, because DrawInfo uses them as an index into g_Views.
    if (id == kInfoSkipSearch) DrawSearch();
    else if (id < kInfoWindowCount) DrawInfo(static_cast<InfoWindow>(id));
}

void DrawWatchEditor()
{
    WatchUi& ui = g_WatchUi;
    bool openNow = ui.OpenEditor;
    // Cleared before the modal begins, so one double click asks for one opening. Later draws pass
    // false and neither reopen the editor nor take the focus again.
    ui.OpenEditor = false;
    if (!PlatUiModalBegin("監視ウインドウ##editor", openNow, PlatUiBox{0, 0, 186, 55})) return;
    std::string caption = ui.EditorLabel + " の変数値を変更";
    PlatUiLabel(PlatUiBox{7, 7, 172, 8}, caption.c_str());
    PlatUiEdit(PlatUiBox{21, 19, 158, 12}, "value", &ui.Value, kValueEditBytes, openNow ? kPlatUiFocus : 0u);
    bool close = false;
    // OK is the default button.
    PlatUiDialogKey key = PlatUiModalKey();
    if (PlatUiButton(PlatUiBox{73, 34, 50, 14}, "OK") || key == PlatUiDialogKey::Default) {
        std::string cp = Cp932FromUtf8(ui.Value);
        // A refused value empties the field and leaves the editor open for another try.
        if (WatchEdit(ui.Editing, cp.c_str())) close = true;
        else ui.Value.clear();
    }
    if (PlatUiButton(PlatUiBox{129, 34, 50, 14}, "キャンセル") || key == PlatUiDialogKey::Cancel) close = true;
    if (close) {
        // Runs for OK and cancel alike. The model must be told the index before it is reset to -1
        // below.
        WatchEditClosed(ui.Editing);
        ui.Editing = -1;
    }
    PlatUiModalEnd(close);
}

void DrawWatch(u32)
{
    WatchUi& ui = g_WatchUi;
    // The whole draw works from this one snapshot, so lines, labels and selection match each
    // other. Changes made by the buttons below show at the next draw.
    WatchView v = WatchSnapshot();
    std::vector<std::string> lines;
    lines.reserve(v.Lines.size());
    for (const std::string& l : v.Lines) lines.push_back(Utf8FromCp932(l));
    i32 selected = v.Selected;
    bool twice = PlatUiList(PlatUiBox{7, 7, 209, 104}, "list", lines, &selected);
    // Passed on only when the user changed it, so plain redraws do not select again.
    if (selected != v.Selected) WatchSelect(selected);
    if (twice && selected >= 0 && size_t(selected) < v.Labels.size()) {
        ui.Editing = selected;
        ui.EditorLabel = v.Labels[size_t(selected)];
        ui.Value.clear();
        ui.OpenEditor = true;
    }
    if (PlatUiButton(PlatUiBox{147, 112, 33, 12}, "全削除")) WatchDeleteAll();
    if (PlatUiButton(PlatUiBox{183, 112, 33, 12}, "削除")) WatchDelete(v.Selected);
    PlatUiGroup(PlatUiBox{7, 122, 209, 60}, "監視変数追加");
    // A row's position is the kind given to WatchAdd, so rows cannot be reordered for looks alone.
    // For example, the fourth row, at 101, 131, is kind 3, the global string variable.
    static const struct {
        PlatUiBox At;
        const char* Caption;
    } kRadios[kWatchKindCount] = {
        {{9, 131, 88, 10}, "グローバル数値変数"},  {{9, 142, 80, 10}, "ローカル数値変数"},
        {{9, 154, 88, 10}, "テンポラリ数値変数"},  {{101, 131, 88, 10}, "グローバル文字変数"},
        {{101, 142, 80, 10}, "ローカル文字変数"}, {{101, 154, 88, 10}, "テンポラリ文字変数"},
    };
    for (u32 k = 0; k < kWatchKindCount; ++k)
        if (PlatUiRadio(kRadios[k].At, kRadios[k].Caption, ui.Kind == k)) ui.Kind = k;
    PlatUiLabel(PlatUiBox{10, 168, 33, 8}, "変数番号");
    PlatUiEdit(PlatUiBox{44, 166, 43, 12}, "number", &ui.Number, kNumberEditBytes, kPlatUiDigits);
    if (PlatUiButton(PlatUiBox{101, 166, 33, 12}, "追加")) {
        WatchAddResult r = WatchAdd(ui.Kind, ui.Number.c_str());
        // With other results the number stays in the field so that it can be corrected.
        if (r == WatchAddResult::Added || r == WatchAddResult::Selected) ui.Number.clear();
    }
    PlatUiGroup(PlatUiBox{7, 187, 209, 40}, "プロセス監視＆変数ポイントステップ実行");
    PlatUiLabel(PlatUiBox{12, 199, 49, 8}, "プロセスＮｏ");
    // Step mode shows the model's process through a local copy in a disabled field, so ui.Proc is
    // not touched. Outside it, each edit goes straight to the model.
    if (v.StepMode) {
        // The field shows the process of each command.
        std::string shown = v.ProcField;
        PlatUiEdit(PlatUiBox{64, 197, 31, 12}, "proc", &shown, kNumberEditBytes, kPlatUiDisabled);
    } else if (PlatUiEdit(PlatUiBox{64, 197, 31, 12}, "proc", &ui.Proc, kNumberEditBytes, kPlatUiDigits)) {
        WatchSetProcText(ui.Proc.c_str());
    }
    PlatUiLabel(PlatUiBox{12, 212, 41, 8}, "シーンＮｏ");
    PlatUiLabel(PlatUiBox{64, 210, 30, 11}, v.SeenField.c_str(), kPlatUiRight | kPlatUiSunken);
    // Reloaded from the model at every draw, so the box follows a mode change made elsewhere.
    ui.StepMode = v.StepMode;
    if (PlatUiCheck(PlatUiBox{102, 197, 112, 10}, "変数ポイントステップ実行", &ui.StepMode)) {
        WatchSetStepMode(ui.StepMode);
        ui.Proc.clear();
    }
    if (PlatUiButton(PlatUiBox{160, 209, 53, 14}, "ステップ送り")) WatchStepOn();
    // Comes last so that a double click handled above opens the editor in this draw.
    DrawWatchEditor();
}

void InfoCloseBox(u32 id) { InfoWindowClose(static_cast<InfoWindow>(id)); }

void InfoPlaced(u32 id, const PlatToolPlace& p)
{
    // The new placement is handed over before the resize is reported.
    InfoWindowMoved(static_cast<InfoWindow>(id), InfoPlacement{p.Left, p.Top, p.Width, p.Height});
    InfoWindowResized(static_cast<InfoWindow>(id));
}

void InfoShowState(u32 id, u8 state)
{
    InfoWindowShowState(static_cast<InfoWindow>(id), state);
    // A maximised or restored window was resized too.
    InfoWindowResized(static_cast<InfoWindow>(id));
}

void WatchCloseBox(u32) { WatchClose(); }

} // namespace

void DebugWindowShow(u32 infoWindow, const char* titleUtf8, const InfoPlacement& p)
{
    if (infoWindow >= kInfoWindowCount) return;
    // Showing a window that is already open keeps its converted text and the typed search; only a
    // new one starts fresh.
    if (!PlatToolWindowExists(infoWindow)) {
        g_Views[infoWindow] = TextView{};
        if (infoWindow == kInfoSkipSearch) g_SearchEdit.clear();
    }
    PlatToolWindowHooks hooks;
    hooks.Draw = DrawInfoWindow;
    hooks.CloseBox = InfoCloseBox;
    hooks.Placed = InfoPlaced;
    hooks.ShowState = InfoShowState;
    PlatToolWindowOpen(infoWindow, titleUtf8, ToPlace(p), hooks);
}

void DebugWindowHide(u32 infoWindow) { PlatToolWindowClose(infoWindow); }

void DebugWindowMove(u32 infoWindow, const InfoPlacement& p) { PlatToolWindowPlace(infoWindow, ToPlace(p)); }

void DebugWatchWindowShow()
{
    // Drops typed input and any pending edit, even if the window was already open.
    g_WatchUi = WatchUi{};
    LtwhRect area;
    GetWorkArea(&area);
    // Centred in the work area: with 1920 x 1040 at 0, 0 the window goes to 790, 330.
    PlatToolPlace p{area.Left + (area.Width - kWatchW) / 2, area.Top + (area.Height - kWatchH) / 2, kWatchW, kWatchH};
    PlatToolWindowHooks hooks;
    hooks.Draw = DrawWatch;
    hooks.CloseBox = WatchCloseBox;
    // A dialog of the game's window: it stays above the game.
    hooks.Owner = kPlatOwnerGame;
    PlatToolWindowOpen(kWatchToolWindow, "監視ウインドウ", p, hooks);
}

void DebugWatchWindowHide() { PlatToolWindowClose(kWatchToolWindow); }
