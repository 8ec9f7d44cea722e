// The model of the text-input boxes and the font list (see plat_textbox.h).
#include "plat_textbox.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "plat_keys.h"
#include "plat_text.h"
#include "plat_window.h"

namespace {

constexpr u8 kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkLeft = 0x25, kVkRight = 0x27, kVkInsert = 0x2D,
             kVkDelete = 0x2E;

struct Box {
    Rect Game;
    PlatTextBoxStyle Style;
    std::string Text; // CP932
    size_t Caret = 0; // byte offset, at a character's start
    size_t Anchor = 0; // the selection's other end (== Caret: none)
    std::string Composition; // UTF-8: what the input method composes at the caret
};

struct FontList {
    bool Open = false;
    Rect Game;
    std::vector<std::string> Faces; // CP932, sorted by bytes
    i32 Selected = -1, Top = 0;
    i32 PixelHeight = 12;
    bool Bold = false;
    bool Focused = false; // clicked: the keys are the list's
};

std::mutex g_Lock; // guards everything below
std::map<u32, Box> g_Boxes;
std::vector<u32> g_OpenOrder; // the box opened last stands last
i64 g_Focus = -1;
i64 g_Drag = -1; // the box whose text the left button drags over
FontList g_List;
Rect g_Target;
u32 g_GameW = 0, g_GameH = 0;
float (*g_Measure)(const char*, float) = nullptr;

// A game-screen rectangle in client coordinates, as the picture is mapped.
Rect ToClient(const Rect& r)
{
    if (!g_GameW || !g_GameH || RectIsEmpty(g_Target)) return r;
    i64 tw = g_Target.right - g_Target.left, th = g_Target.bottom - g_Target.top;
    auto mx = [&](i32 x) { return static_cast<i32>(g_Target.left + i64(x) * tw / i64(g_GameW)); };
    auto my = [&](i32 y) { return static_cast<i32>(g_Target.top + i64(y) * th / i64(g_GameH)); };
    return Rect{mx(r.left), my(r.top), mx(r.right), my(r.bottom)};
}

float Scale()
{
    if (!g_GameH || RectIsEmpty(g_Target)) return 1.0f;
    return float(g_Target.bottom - g_Target.top) / float(g_GameH);
}

bool Inside(const Rect& r, i32 x, i32 y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

size_t CharCount(const std::string& cp932)
{
    size_t n = 0;
    for (size_t i = 0; i < cp932.size(); ++n) i += IsCp932Lead(static_cast<u8>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    return n;
}

size_t PrevChar(const std::string& s, size_t at)
{
    size_t i = 0, prev = 0;
    while (i < at) {
        prev = i;
        i += IsCp932Lead(static_cast<u8>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return prev;
}

size_t NextChar(const std::string& s, size_t at)
{
    if (at >= s.size()) return s.size();
    return at + (IsCp932Lead(static_cast<u8>(s[at])) && at + 1 < s.size() ? 2 : 1);
}

float TextWidth(const std::string& cp932, float pixelHeight)
{
    if (g_Measure) return g_Measure(Utf8FromCp932(cp932).c_str(), pixelHeight);
    return float(cp932.size()) * pixelHeight * 0.5f;
}

// Whether the box takes the text as it would stand after an insertion.
bool Fits(const Box& b, const std::string& text)
{
    if (b.Style.CharLimit >= 0) return CharCount(text) <= size_t(b.Style.CharLimit);
    float width = float(b.Game.right - b.Game.left);
    return TextWidth(text, float(b.Style.PixelHeight)) <= width;
}

size_t SelStart(const Box& b) { return std::min(b.Caret, b.Anchor); }
size_t SelEnd(const Box& b) { return std::max(b.Caret, b.Anchor); }

void MoveCaret(Box& b, size_t at, bool extend)
{
    b.Caret = at;
    if (!extend) b.Anchor = at;
}

void DeleteSelection(Box& b)
{
    size_t from = SelStart(b);
    b.Text.erase(from, SelEnd(b) - from);
    MoveCaret(b, from, false);
}

// Typed or pasted text (UTF-8) in place of the selection. Character by
// character: tabs, line breaks and other control characters are dropped, as
// is a character without a CP932 form, and the insertion stops where the box
// is full. With nothing to insert the selection stays.
void InsertLocked(Box& b, const char* utf8)
{
    std::string_view in(utf8);
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        size_t w = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::string cp;
        bool ok = c >= 0x20 && Utf8ToCp932(in.substr(i, w), cp) && !cp.empty();
        i += w;
        if (ok) pieces.push_back(std::move(cp));
    }
    if (pieces.empty()) return;
    DeleteSelection(b);
    for (const std::string& cp : pieces) {
        std::string next = b.Text;
        next.insert(b.Caret, cp);
        if (!Fits(b, next)) break;
        b.Text = std::move(next);
        MoveCaret(b, b.Caret + cp.size(), false);
    }
}

// The character boundary nearest a client x, by the text's drawn widths.
size_t CaretAtLocked(const Box& b, i32 clientX)
{
    float x = float(clientX - ToClient(b.Game).left - kTextBoxTextInset);
    float height = float(b.Style.PixelHeight) * Scale();
    size_t at = 0;
    float left = 0;
    while (at < b.Text.size()) {
        size_t next = NextChar(b.Text, at);
        float right = TextWidth(b.Text.substr(0, next), height);
        if (x < (left + right) * 0.5f) break;
        at = next;
        left = right;
    }
    return at;
}

// The keys go to box id, or to nobody (-1); either way the list gives them up.
void FocusLocked(i64 id)
{
    if (g_Focus >= 0) {
        auto it = g_Boxes.find(static_cast<u32>(g_Focus));
        if (it != g_Boxes.end()) it->second.Composition.clear();
    }
    g_Focus = id;
    g_List.Focused = false;
}

// What a key asks of the clipboard.
enum class ClipAction : u8 { None, Copy, Cut, Paste };

ClipAction ClipActionOf(u8 vk, bool ctrl, bool shift)
{
    if (ctrl && vk == 'C') return ClipAction::Copy;
    if (ctrl && vk == 'X') return ClipAction::Cut;
    if (ctrl && vk == 'V') return ClipAction::Paste;
    if (vk == kVkInsert) return ctrl ? ClipAction::Copy : shift ? ClipAction::Paste : ClipAction::None;
    if (vk == kVkDelete && shift && !ctrl) return ClipAction::Cut;
    return ClipAction::None;
}

// One key for the box, as a desktop text field takes it; *copy receives the
// text a copy or cut puts on the clipboard, pasteUtf8 is the clipboard's text
// when the key pastes.
void KeyLocked(Box& b, u8 vk, bool ctrl, bool shift, const std::string& pasteUtf8, std::string* copy)
{
    bool selected = b.Caret != b.Anchor;
    switch (ClipActionOf(vk, ctrl, shift)) {
    case ClipAction::Copy:
        if (selected) *copy = b.Text.substr(SelStart(b), SelEnd(b) - SelStart(b));
        return;
    case ClipAction::Cut:
        if (!selected) return;
        *copy = b.Text.substr(SelStart(b), SelEnd(b) - SelStart(b));
        DeleteSelection(b);
        return;
    case ClipAction::Paste: InsertLocked(b, pasteUtf8.c_str()); return;
    case ClipAction::None: break;
    }
    switch (vk) {
    case 'A':
        if (ctrl) {
            b.Anchor = 0;
            b.Caret = b.Text.size();
        }
        return;
    case VK_BACK:
        if (selected) DeleteSelection(b);
        else if (b.Caret > 0) {
            size_t p = PrevChar(b.Text, b.Caret);
            b.Text.erase(p, b.Caret - p);
            MoveCaret(b, p, false);
        }
        return;
    case kVkDelete:
        if (selected) DeleteSelection(b);
        else if (b.Caret < b.Text.size()) b.Text.erase(b.Caret, NextChar(b.Text, b.Caret) - b.Caret);
        return;
    // Without Shift an arrow ends a selection at its own side.
    case kVkLeft:
        if (selected && !shift) MoveCaret(b, SelStart(b), false);
        else MoveCaret(b, b.Caret > 0 ? PrevChar(b.Text, b.Caret) : 0, shift);
        return;
    case kVkRight:
        if (selected && !shift) MoveCaret(b, SelEnd(b), false);
        else MoveCaret(b, NextChar(b.Text, b.Caret), shift);
        return;
    case VK_HOME: MoveCaret(b, 0, shift); return;
    case kVkEnd: MoveCaret(b, b.Text.size(), shift); return;
    default: return; // every other key stays with the box too
    }
}

i32 ListRowHeight() { return std::max(1, g_List.PixelHeight + 4); }

i32 ListVisibleRows() { return std::max(1, (g_List.Game.bottom - g_List.Game.top) / ListRowHeight()); }

void ListShowSelected()
{
    if (g_List.Selected < 0) return;
    i32 rows = ListVisibleRows();
    if (g_List.Selected < g_List.Top) g_List.Top = g_List.Selected;
    if (g_List.Selected >= g_List.Top + rows) g_List.Top = g_List.Selected - rows + 1;
}

// One key for the list that has the keyboard, as a list box takes it: the
// arrows move the selection a row, PageUp and PageDown a page less one row,
// Home and End to the first and last row (with no row selected yet, a move
// selects the first). Every other key stays with the list too.
void ListKeyLocked(u8 vk)
{
    i32 last = static_cast<i32>(g_List.Faces.size()) - 1;
    if (last < 0) return;
    i32 page = std::max(1, ListVisibleRows() - 1), at = g_List.Selected;
    switch (vk) {
    case VK_UP: at = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: at = at < 0 ? 0 : at + 1; break;
    case kVkPageUp: at = at < 0 ? 0 : at - page; break;
    case kVkPageDown: at = at < 0 ? 0 : at + page; break;
    case VK_HOME: at = 0; break;
    case kVkEnd: at = last; break;
    default: return;
    }
    g_List.Selected = std::clamp(at, 0, last);
    ListShowSelected();
}

} // namespace

void PlatTextBoxOpen(u32 id, Rect gameRect, const PlatTextBoxStyle& style, const char* textCp932)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        Box b;
        b.Game = gameRect;
        b.Style = style;
        b.Text = textCp932 ? textCp932 : "";
        b.Caret = b.Anchor = b.Text.size();
        g_Boxes[id] = std::move(b);
        g_OpenOrder.erase(std::remove(g_OpenOrder.begin(), g_OpenOrder.end(), id), g_OpenOrder.end());
        g_OpenOrder.push_back(id);
        FocusLocked(id);
    }
    PlatInvalidate();
}

void PlatTextBoxClose(u32 id)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Boxes.erase(id)) return;
        g_OpenOrder.erase(std::remove(g_OpenOrder.begin(), g_OpenOrder.end(), id), g_OpenOrder.end());
        if (g_Focus == i64(id)) FocusLocked(-1);
        if (g_Drag == i64(id)) g_Drag = -1;
    }
    PlatInvalidate();
}

bool PlatTextBoxIsOpen(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Boxes.count(id) != 0;
}

std::string PlatTextBoxText(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    auto it = g_Boxes.find(id);
    return it == g_Boxes.end() ? std::string() : it->second.Text;
}

i64 PlatTextBoxFocused()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Focus;
}

void PlatTextBoxInsertUtf8(const char* utf8)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        auto it = g_Focus >= 0 ? g_Boxes.find(static_cast<u32>(g_Focus)) : g_Boxes.end();
        if (it == g_Boxes.end() || !utf8) return;
        InsertLocked(it->second, utf8);
    }
    PlatInvalidate();
}

void PlatFontListOpen(Rect gameRect, const std::vector<std::string>& facesCp932, const char* currentCp932,
                      i32 pixelHeight, bool bold)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_List = FontList{};
        g_List.Open = true;
        g_List.Game = gameRect;
        g_List.Faces = facesCp932;
        std::sort(g_List.Faces.begin(), g_List.Faces.end());
        g_List.Faces.erase(std::unique(g_List.Faces.begin(), g_List.Faces.end()), g_List.Faces.end());
        g_List.PixelHeight = std::max(1, pixelHeight);
        g_List.Bold = bold;
        // The current face selects the first entry it begins, case-blind as
        // a list box compares.
        std::string current = FoldCp932(currentCp932 ? currentCp932 : "");
        if (!current.empty())
            for (size_t i = 0; i < g_List.Faces.size(); ++i)
                if (FoldCp932(g_List.Faces[i]).compare(0, current.size(), current) == 0) {
                    g_List.Selected = static_cast<i32>(i);
                    break;
                }
        ListShowSelected();
    }
    PlatInvalidate();
}

void PlatFontListClose()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_List.Open) return;
        g_List = FontList{};
    }
    PlatInvalidate();
}

bool PlatFontListIsOpen()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_List.Open;
}

bool PlatFontListSelection(std::string* faceCp932)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!g_List.Open || g_List.Selected < 0 || size_t(g_List.Selected) >= g_List.Faces.size()) return false;
    *faceCp932 = g_List.Faces[size_t(g_List.Selected)];
    return true;
}

bool PlatFontListPick(const char* faceUtf8)
{
    std::string face = Cp932FromUtf8(faceUtf8 ? faceUtf8 : "");
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_List.Open) return false;
        auto it = std::find(g_List.Faces.begin(), g_List.Faces.end(), face);
        if (it == g_List.Faces.end()) return false;
        g_List.Selected = static_cast<i32>(it - g_List.Faces.begin());
        ListShowSelected();
    }
    PlatInvalidate();
    return true;
}

namespace {

struct EditState {
    std::string Text;
    size_t Caret, Anchor;
    bool operator==(const EditState&) const = default;
};
EditState StateOf(const Box& b) { return EditState{b.Text, b.Caret, b.Anchor}; }

// One device event for the boxes and the list (the lock held). Returns
// whether the event was theirs; *seen tells whether what is drawn changed.
// A key that pastes finds the clipboard's text in pasteUtf8; one that copies
// leaves the copied text in *copy.
bool TakeEventLocked(const PlatEvent& e, bool* seen, const std::string& pasteUtf8, std::string* copy)
{
    switch (e.Kind) {
    case PlatEventKind::Text: {
        auto it = g_Focus >= 0 ? g_Boxes.find(static_cast<u32>(g_Focus)) : g_Boxes.end();
        if (it == g_Boxes.end()) return false;
        // What is typed with Alt held belongs to the window (its menu), as
        // the key that made it does; AltGr's characters are typed.
        if (PlatAltHeld()) return true;
        Box& b = it->second;
        EditState before = StateOf(b);
        bool composing = !b.Composition.empty();
        b.Composition.clear();
        InsertLocked(b, e.Text);
        *seen = composing || StateOf(b) != before;
        return true;
    }
    case PlatEventKind::Composition: {
        auto it = g_Focus >= 0 ? g_Boxes.find(static_cast<u32>(g_Focus)) : g_Boxes.end();
        if (it == g_Boxes.end()) return false;
        *seen = it->second.Composition != e.Text;
        it->second.Composition = e.Text;
        return true;
    }
    case PlatEventKind::KeyDown: {
        u8 vk = PlatKeyToVk(e.Scancode, e.Keycode);
        // Alt and its combinations stay with the window (its menu); AltGr
        // stays with the box.
        if ((vk == VK_MENU && PlatScancodeIsShortcutAlt(e.Scancode)) || vk == VK_F10 || PlatAltHeld()) return false;
        if (g_List.Open && g_List.Focused) {
            i32 selected = g_List.Selected, top = g_List.Top;
            ListKeyLocked(vk);
            *seen = g_List.Selected != selected || g_List.Top != top;
            return true;
        }
        auto it = g_Focus >= 0 ? g_Boxes.find(static_cast<u32>(g_Focus)) : g_Boxes.end();
        if (it == g_Boxes.end()) return false;
        Box& b = it->second;
        EditState before = StateOf(b);
        KeyLocked(b, vk, PlatCtrlHeld(), PlatShiftHeld(), pasteUtf8, copy);
        *seen = StateOf(b) != before;
        return true;
    }
    case PlatEventKind::MouseMove: {
        // While the left button that pressed on a box is held, its caret
        // follows the pointer and the text between is selected; the game
        // still sees the move.
        auto it = g_Drag >= 0 ? g_Boxes.find(static_cast<u32>(g_Drag)) : g_Boxes.end();
        if (it == g_Boxes.end() || !PlatMouseButtonHeld(1)) {
            g_Drag = -1;
            return false;
        }
        size_t caret = it->second.Caret;
        MoveCaret(it->second, CaretAtLocked(it->second, e.X), true);
        *seen = it->second.Caret != caret;
        return false;
    }
    case PlatEventKind::MouseUp:
        if (e.Button == 1) g_Drag = -1;
        return false;
    case PlatEventKind::MouseDown: {
        if (e.Button != 1) return false;
        g_Drag = -1;
        for (auto id = g_OpenOrder.rbegin(); id != g_OpenOrder.rend(); ++id) {
            Box& b = g_Boxes[*id];
            if (!Inside(ToClient(b.Game), e.X, e.Y)) continue;
            // The caret goes where the box was pressed; Shift in the focused
            // box selects up to there.
            bool refocus = g_Focus != i64(*id);
            EditState before = StateOf(b);
            FocusLocked(*id);
            MoveCaret(b, CaretAtLocked(b, e.X), PlatShiftHeld() && !refocus);
            g_Drag = *id;
            *seen = refocus || StateOf(b) != before;
            return true;
        }
        if (g_List.Open) {
            Rect c = ToClient(g_List.Game);
            if (Inside(c, e.X, e.Y)) {
                // A click on the list gives it the keyboard.
                FocusLocked(-1);
                g_List.Focused = true;
                float rowPixels = float(ListRowHeight()) * Scale();
                i32 row = g_List.Top + static_cast<i32>(float(e.Y - c.top) / std::max(rowPixels, 1.0f));
                if (row >= 0 && size_t(row) < g_List.Faces.size()) {
                    *seen = g_List.Selected != row;
                    g_List.Selected = row;
                }
                return true;
            }
        }
        if (g_Focus >= 0) *seen = true;
        FocusLocked(-1);
        return false;
    }
    case PlatEventKind::Wheel: {
        if (!g_List.Open) return false;
        Point p = PlatCursorPos();
        if (!Inside(ToClient(g_List.Game), p.x, p.y)) return false;
        i32 maxTop = std::max(0, static_cast<i32>(g_List.Faces.size()) - ListVisibleRows());
        i32 top = std::clamp(g_List.Top - e.Wheel * 3, 0, maxTop);
        *seen = top != g_List.Top;
        g_List.Top = top;
        return true;
    }
    default: return false;
    }
}

} // namespace

// Every change the player sees asks for a present: on a still page nothing
// else would draw the text, the caret or the list. The clipboard is read
// before the boxes' lock is taken and written after it is released: the
// system's clipboard may take a while to answer.
bool PlatTextBoxTakeEvent(const PlatEvent& e)
{
    std::string paste, copy;
    if (e.Kind == PlatEventKind::KeyDown && PlatTextBoxFocused() >= 0 &&
        ClipActionOf(PlatKeyToVk(e.Scancode, e.Keycode), PlatCtrlHeld(), PlatShiftHeld()) == ClipAction::Paste)
        paste = PlatClipboardPasteUtf8();
    bool seen = false, taken;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        taken = TakeEventLocked(e, &seen, paste, &copy);
    }
    if (!copy.empty()) PlatSetClipboardText(copy.c_str());
    if (seen) PlatInvalidate();
    return taken;
}

void PlatTextBoxSetMapping(Rect clientTarget, u32 gameW, u32 gameH)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Target = clientTarget;
    g_GameW = gameW;
    g_GameH = gameH;
}

Rect PlatGameRectToClient(const Rect& game)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return ToClient(game);
}

void PlatTextBoxOverlay(std::vector<PlatOverlayTextBox>* boxes, PlatOverlayFontList* list)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    float scale = Scale();
    boxes->clear();
    for (u32 id : g_OpenOrder) {
        const Box& b = g_Boxes[id];
        PlatOverlayTextBox o;
        o.Box = ToClient(b.Game);
        o.TextUtf8 = Utf8FromCp932(b.Text);
        o.CaretUtf8 = Utf8FromCp932(b.Text.substr(0, b.Caret)).size();
        o.PixelHeight = float(b.Style.PixelHeight) * scale;
        o.Bold = b.Style.Bold;
        o.Focused = g_Focus == i64(id);
        if (o.Focused) {
            o.CompositionUtf8 = b.Composition;
            o.SelStartUtf8 = Utf8FromCp932(b.Text.substr(0, SelStart(b))).size();
            o.SelEndUtf8 = Utf8FromCp932(b.Text.substr(0, SelEnd(b))).size();
        }
        o.TextColour = b.Style.TextColour;
        o.BackColour = b.Style.BackColour;
        boxes->push_back(std::move(o));
    }
    *list = PlatOverlayFontList{};
    if (!g_List.Open) return;
    list->Open = true;
    list->Box = ToClient(g_List.Game);
    for (const std::string& f : g_List.Faces) list->RowsUtf8.push_back(Utf8FromCp932(f));
    list->Selected = g_List.Selected;
    list->Top = g_List.Top;
    list->RowHeight = float(ListRowHeight()) * scale;
    list->PixelHeight = float(g_List.PixelHeight) * scale;
}

void PlatTextBoxSetMeasure(float (*measureUtf8)(const char* text, float pixelHeight))
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Measure = measureUtf8;
}
