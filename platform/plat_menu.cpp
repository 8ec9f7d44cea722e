// The in-window system menu and the title strip: their items and states, the
// layout the backends draw, and what a key or a click does to them.
#include "plat_menu.h"

#include <algorithm>
#include <mutex>

#include "plat_driver.h"
#include "plat_keys.h"
#include "plat_text.h"
#include "plat_textbox.h"

namespace {

// Holds one system menu and one title strip in shared state behind g_Lock, and turns keys and
// clicks on them into window messages. Opening the menu refreshes the greying of the standard
// items and lays out the rows; events then move the highlight, scroll, or pick an item, which
// closes the menu and posts its command. Drawing works from a copy made by PlatOverlaySnapshot.
// Functions ending in Locked expect the caller to hold g_Lock; the mutex is not recursive, so
// window procedures are called only after it is released.
constexpr i32 kRowHeight = 22;
constexpr i32 kMinRowHeight = 17; // rows shrink to this before a menu taller than the client scrolls
constexpr i32 kSeparatorHeight = 9;
constexpr i32 kCheckColumn = 24; // room for the check mark before the text
constexpr i32 kTextRightPad = 24;
constexpr i32 kMinMenuWidth = 180;
constexpr i32 kFrame = 2;
constexpr i32 kHalfWidthChar = 8, kFullWidthChar = 16; // the layout's text widths without a backend font
constexpr i32 kStripButtonWidth = 46;

// Text is what PlatMenuText returns and Utf8 is what is measured and drawn, so both must change
// together.
struct Item {
    u32 Id = 0;
    std::string Text; // CP932
    std::string Utf8;
    bool Separator = false;
    bool Checked = false;
    bool Greyed = false;
};

struct Strip {
    bool Exists = false;
    PlatWndProc Proc = nullptr;
    std::string TitleUtf8;
    // In client coordinates; empty until PlatStripSetRect, and an empty box has no buttons to hit.
    Rect Box;
    // The button held down since the mouse press, 0 to 2, or -1 for none.
    int Pressed = -1;
};

std::mutex g_Lock;
std::vector<Item> g_Items;
bool g_Open = false;
Rect g_Box;
// Shares its indexes with g_Items. Adding an item does not lay the menu out again, so readers
// check an index against both sizes.
std::vector<Rect> g_Rows; // one per item while open; empty for a row scrolled out of the box
// An index into g_Items, not into the visible rows; -1 for no highlight.
int g_Hover = -1;
// Kept as asked for, before it is moved to fit the client, so that each new layout while scrolling
// starts from the same point.
Point g_At;       // where the menu was opened
size_t g_Scroll = 0; // the first item shown of a menu taller than the client
i32 (*g_Measure)(const char*) = nullptr;
Strip g_Strip;

i32 DefaultMeasure(const char* utf8)
{
    i32 w = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        u32 c = *p;
        // The lead byte gives the length of the sequence, and 3 or 4 bytes count as full width:
        // "A" and one kana make 8 + 16 = 24.
        int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        w += n >= 3 ? kFullWidthChar : kHalfWidthChar;
        // Tests each byte so that a sequence cut short does not step over the terminator.
        for (int i = 0; i < n && *p; ++i) ++p;
    }
    return w;
}

// Separators are skipped because a lookup of id 0 would otherwise find one. With duplicate ids the
// first item wins.
int FindLocked(u32 id)
{
    for (size_t i = 0; i < g_Items.size(); ++i)
        if (!g_Items[i].Separator && g_Items[i].Id == id) return static_cast<int>(i);
    return -1;
}

Item MakeItem(u32 id, const char* textCp932)
{
    Item it;
    it.Id = id;
    if (!textCp932) {
        it.Separator = true;
        return it;
    }
    it.Text = textCp932;
    it.Utf8 = Utf8FromCp932(it.Text);
    return it;
}

// The right and bottom edges are outside, so touching rows never both claim a point, and an empty
// rectangle contains none. That keeps scrolled-out rows from being hit.
bool Inside(const Rect& r, i32 x, i32 y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

intptr_t SendMain(u32 message, uintptr_t w, intptr_t l)
{
    PlatWndProc proc = PlatMainProc();
    return proc ? proc(message, w, l) : PlatDefWindowProc(message, w, l);
}

// The standard items follow the window's state, as the system sets them
// when the menu opens. Moving and sizing from the menu are not offered.
void UpdateStandardItemsLocked()
{
    // Runs at each opening, so what PlatMenuEnable set on these five ids is overwritten then. Ids
    // missing from the list are passed over.
    PlatWindowState s = PlatCurrentWindowState();
    auto grey = [](u32 id, bool greyed) {
        int i = FindLocked(id);
        if (i >= 0) g_Items[static_cast<size_t>(i)].Greyed = greyed;
    };
    grey(SC_RESTORE, s.ShowCmd == SW_SHOWNORMAL);
    grey(SC_MOVE, true);
    grey(SC_SIZE, true);
    grey(SC_MINIMIZE, s.ShowCmd == SW_SHOWMINIMIZED || !(s.Style & WS_MINIMIZEBOX));
    grey(SC_MAXIMIZE, s.ShowCmd == SW_SHOWMAXIMIZED || !(s.Style & WS_MAXIMIZEBOX));
}

void LayoutLocked(Point at)
{
    g_At = at;
    i32 (*measure)(const char*) = g_Measure ? g_Measure : DefaultMeasure;
    i32 width = kMinMenuWidth, rows = 0, separators = 0;
    for (const Item& it : g_Items) {
        if (!it.Separator) width = std::max(width, measure(it.Utf8.c_str()) + kCheckColumn + kTextRightPad);
        ++(it.Separator ? separators : rows);
    }
    width += 2 * kFrame;
    i32 cw, ch;
    PlatClientSize(&cw, &ch);
    i32 rowHeight = kRowHeight;
    // Six rows and a separator need 4 + 9 + 6 * 22 = 145. In a client 120 high the rows shrink to
    // 107 / 6 = 17 and the menu is 115 high; in one 110 high they stay at 17 and it scrolls. The
    // test for rows also guards the division.
    if (rows > 0 && 2 * kFrame + separators * kSeparatorHeight + rows * rowHeight > ch)
        rowHeight = std::max(kMinRowHeight, (ch - 2 * kFrame - separators * kSeparatorHeight) / rows);
    auto heightOf = [&](const Item& it) { return it.Separator ? kSeparatorHeight : rowHeight; };
    i32 height = 2 * kFrame;
    for (const Item& it : g_Items) height += heightOf(it);
    // Taller than the client: the menu fills the client's height and shows
    // the rows from g_Scroll that fit; the wheel and the arrow keys scroll it.
    bool scrolls = height > ch;
    if (scrolls) {
        // In a very low client the box still has room for one row, even if it then passes the
        // client's edge.
        height = std::max(ch, 2 * kFrame + rowHeight);
        // The last scroll shows the last rows.
        size_t last = g_Items.size();
        // Counts back from the end while items fit. With a height of 110 and rows of 17, six of
        // the seven standard items use 94 of the 106 inside the frame, so the furthest scroll is
        // 1.
        for (i32 room = height - 2 * kFrame; last > 0 && room >= heightOf(g_Items[last - 1]); --last)
            room -= heightOf(g_Items[last - 1]);
        g_Scroll = std::min(g_Scroll, last);
    } else {
        g_Scroll = 0;
    }
    // The outer max wins when the menu is wider than the client: its left edge stays at 0 and the
    // right side is cut off.
    i32 x = std::max(0, std::min(at.x, cw - width));
    i32 y = std::max(0, std::min(at.y, ch - height));
    g_Box = Rect{x, y, x + width, y + height};
    g_Rows.clear();
    i32 top = y + kFrame;
    bool full = false;
    for (size_t i = 0; i < g_Items.size(); ++i) {
        i32 h = heightOf(g_Items[i]);
        // Once one item does not fit, the later ones are left out too; otherwise a low separator
        // could slip into the gap out of order.
        full = full || top + h > y + height - kFrame;
        if (i < g_Scroll || full) {
            g_Rows.push_back(Rect{});
            continue;
        }
        g_Rows.push_back(Rect{x + kFrame, top, x + width - kFrame, top + h});
        top += h;
    }
}

bool RowShownLocked(size_t i) { return i < g_Rows.size() && g_Rows[i].right > g_Rows[i].left; }

// Scrolls the menu so that item i shows.
void ShowRowLocked(size_t i)
{
    if (i >= g_Items.size()) return;
    if (i < g_Scroll) g_Scroll = i;
    // Lays out even when g_Scroll did not change, because the visibility test below reads g_Rows.
    LayoutLocked(g_At);
    // Steps down one item at a time until the row fits. It ends because the furthest scroll the
    // layout allows shows the last rows.
    while (!RowShownLocked(i) && g_Scroll < i) {
        ++g_Scroll;
        LayoutLocked(g_At);
    }
}

// Scrolls by whole items (negative: up); whether anything moved.
bool ScrollLocked(int items)
{
    size_t before = g_Scroll;
    // g_Scroll is unsigned, so the step up is limited to what is left. Going too far down is cut
    // back by LayoutLocked, which is why movement is judged after it.
    if (items < 0) g_Scroll -= std::min(g_Scroll, static_cast<size_t>(-items));
    else g_Scroll += static_cast<size_t>(items);
    LayoutLocked(g_At);
    return g_Scroll != before;
}

int RowAtLocked(i32 x, i32 y)
{
    for (size_t i = 0; i < g_Rows.size() && i < g_Items.size(); ++i)
        if (Inside(g_Rows[i], x, y) && !g_Items[i].Separator) return static_cast<int>(i);
    return -1;
}

// Takes -1 as not pickable but does not look for separators: RowAtLocked never returns one, and
// StepHoverLocked tests for them itself.
bool Pickable(int row) { return row >= 0 && !g_Items[static_cast<size_t>(row)].Greyed; }

// Moves the highlight to the next pickable row up or down, wrapping.
void StepHoverLocked(int dir)
{
    int n = static_cast<int>(g_Items.size());
    int at = g_Hover;
    for (int i = 0; i < n; ++i) {
        // Adding n keeps the remainder from going negative: up from row 0 of 7 gives 6. With no
        // highlight, down starts at the first row and up at the last. After n tries without a
        // pickable row the highlight stays as it was.
        at = at < 0 ? (dir > 0 ? 0 : n - 1) : (at + dir + n) % n;
        if (!g_Items[static_cast<size_t>(at)].Separator && Pickable(at)) {
            g_Hover = at;
            ShowRowLocked(static_cast<size_t>(at));
            return;
        }
    }
}

// Takes g_Lock through PlatMenuClose, so the caller must have released it. Closing first makes the
// main procedure see the menu end before the command is posted.
void Pick(u32 id, intptr_t lParam)
{
    PlatMenuClose();
    PlatPostMessage(WM_SYSCOMMAND, id, lParam);
}

// Close is the rightmost button, then restore, then minimise.
Rect StripButtonBox(Rect box, int button)
{
    // Without this an empty strip would still get buttons 46 wide, to the left of its edge.
    if (box.right <= box.left) return Rect{};
    // With a right edge at 640, Close spans 594 to 640, restore 548 to 594 and minimise 502 to
    // 548.
    i32 right = box.right - (2 - button) * kStripButtonWidth;
    return Rect{right - kStripButtonWidth, box.top, right, box.bottom};
}

bool StripButtonAt(i32 x, i32 y, int* button)
{
    // PlatStripButtonRect takes g_Lock, so this must be called without it.
    for (int b = 0; b < 3; ++b)
        if (Inside(PlatStripButtonRect(static_cast<PlatStripButton>(b)), x, y)) {
            *button = b;
            return true;
        }
    return false;
}

} // namespace

void PlatMenuMakeStandardItems()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Items.clear();
    g_Items.push_back(MakeItem(SC_RESTORE, "Restore"));
    g_Items.push_back(MakeItem(SC_MOVE, "Move"));
    g_Items.push_back(MakeItem(SC_SIZE, "Size"));
    g_Items.push_back(MakeItem(SC_MINIMIZE, "Minimize"));
    g_Items.push_back(MakeItem(SC_MAXIMIZE, "Maximize"));
    g_Items.push_back(MakeItem(0, nullptr));
    g_Items.push_back(MakeItem(SC_CLOSE, "Close"));
}

void PlatMenuReset()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Items.clear();
    g_Open = false;
    g_Hover = -1;
}

void PlatMenuInsertBefore(u32 beforeId, u32 id, const char* textCp932)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int at = FindLocked(beforeId);
    // An unknown beforeId puts the item at the end. Inserting before SC_CLOSE in the standard menu
    // places it between the separator and Close.
    auto pos = at < 0 ? g_Items.end() : g_Items.begin() + at;
    g_Items.insert(pos, MakeItem(id, textCp932));
}

void PlatMenuSetText(u32 id, const char* textCp932)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    if (i < 0) return;
    Item& it = g_Items[static_cast<size_t>(i)];
    // A null text empties the item; it does not turn it into a separator as it does in MakeItem.
    it.Text = textCp932 ? textCp932 : "";
    it.Utf8 = Utf8FromCp932(it.Text);
}

void PlatMenuCheck(u32 id, bool checked)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    if (i >= 0) g_Items[static_cast<size_t>(i)].Checked = checked;
}

void PlatMenuEnable(u32 id, bool enabled)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    if (i >= 0) g_Items[static_cast<size_t>(i)].Greyed = !enabled;
}

bool PlatMenuChecked(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    return i >= 0 && g_Items[static_cast<size_t>(i)].Checked;
}

bool PlatMenuGreyed(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    return i >= 0 && g_Items[static_cast<size_t>(i)].Greyed;
}

std::string PlatMenuText(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    return i >= 0 ? g_Items[static_cast<size_t>(i)].Text : std::string();
}

std::vector<u32> PlatMenuIds()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    std::vector<u32> ids;
    for (const Item& it : g_Items) ids.push_back(it.Separator ? 0 : it.Id);
    return ids;
}

bool PlatMenuIsOpen()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Open;
}

void PlatMenuOpen(Point clientPos)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_Open || g_Items.empty()) return;
        UpdateStandardItemsLocked();
        g_Scroll = 0;
        LayoutLocked(clientPos);
        g_Open = true;
        g_Hover = -1;
    }
    // Sent after the lock is released, because the procedure may set checks and greying through
    // functions that take it. What it sets comes after the standard greying and so holds for this
    // opening.
    SendMain(WM_INITMENUPOPUP, 0, 1);
    PlatInvalidate();
}

void PlatMenuClose()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        // Closing a closed menu sends nothing, so each closing message from here answers an
        // opening.
        if (!g_Open) return;
        g_Open = false;
        g_Hover = -1;
    }
    SendMain(WM_UNINITMENUPOPUP, 0, 0);
    PlatInvalidate();
}

// Empty for a closed menu, an unknown id and a row scrolled out of view alike.
Rect PlatMenuItemRect(u32 id)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    int i = FindLocked(id);
    if (!g_Open || i < 0 || static_cast<size_t>(i) >= g_Rows.size()) return Rect{};
    return g_Rows[static_cast<size_t>(i)];
}

void PlatMenuSetTextMeasure(i32 (*measureUtf8)(const char* text))
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // Null goes back to DefaultMeasure. The layout calls the function with g_Lock held, so it must
    // not call back into the menu.
    g_Measure = measureUtf8;
}

bool PlatMenuTakeEvent(const PlatEvent& e)
{
    // A unique_lock because the branches read what they need under it and then release it before
    // calling anything that locks again.
    std::unique_lock<std::mutex> lock(g_Lock);
    if (!g_Open) return false;
    switch (e.Kind) {
    case PlatEventKind::KeyDown: {
        u8 vk = PlatKeyToVk(e.Scancode, e.Keycode);
        if (vk == VK_UP || vk == VK_DOWN) {
            StepHoverLocked(vk == VK_UP ? -1 : 1);
            lock.unlock();
            PlatInvalidate();
        } else if (vk == VK_RETURN && Pickable(g_Hover)) {
            u32 id = g_Items[static_cast<size_t>(g_Hover)].Id;
            lock.unlock();
            // A pick by key passes 0 as its position; a pick by mouse passes the screen point.
            Pick(id, 0);
        } else if (vk == VK_ESCAPE || (vk == VK_MENU && PlatScancodeIsShortcutAlt(e.Scancode)) || vk == VK_F10) {
            lock.unlock();
            PlatMenuClose();
        }
        // Keys without a role here are swallowed too, so nothing typed reaches the game while the
        // menu is open.
        return true;
    }
    case PlatEventKind::MouseMove: {
        int row = RowAtLocked(e.X, e.Y);
        // Greyed rows and separators clear the highlight.
        int hover = Pickable(row) ? row : -1;
        if (hover == g_Hover) return false;
        g_Hover = hover;
        lock.unlock();
        PlatInvalidate();
        return false;
    }
    case PlatEventKind::MouseDown:
        // The press is only swallowed; the item is picked on release, so the player can press on
        // one row and let go on another.
        if (Inside(g_Box, e.X, e.Y)) return true;
        lock.unlock();
        PlatMenuClose();
        // The press that closes the menu is passed on and still acts on what lies under it.
        return false;
    case PlatEventKind::MouseUp: {
        if (!Inside(g_Box, e.X, e.Y)) return false;
        int row = RowAtLocked(e.X, e.Y);
        // Letting go on a greyed row or a separator leaves the menu open.
        if (!Pickable(row)) return true;
        u32 id = g_Items[static_cast<size_t>(row)].Id;
        lock.unlock();
        // The message carries screen coordinates: a click at 20, 30 with the client origin at 100,
        // 50 is sent as 120, 80.
        Point o = PlatClientOrigin();
        Pick(id, MakeLParam(e.X + o.x, e.Y + o.y));
        return true;
    }
    case PlatEventKind::Wheel: {
        // A notch away from the player scrolls up by one row.
        if (!ScrollLocked(e.Wheel > 0 ? -1 : 1)) return true;
        lock.unlock();
        PlatInvalidate();
        return true;
    }
    default: return false;
    }
}

bool PlatStripCreate(PlatWndProc proc, const char* titleCp932)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_Strip.Exists) return false;
        g_Strip = Strip{};
        g_Strip.Exists = true;
        g_Strip.Proc = proc;
        g_Strip.TitleUtf8 = Utf8FromCp932(titleCp932 ? titleCp932 : "");
    }
    // The strip already exists and the lock is free, so the procedure can place it from inside
    // this call.
    if (proc) proc(WM_INITDIALOG, 0, 0);
    PlatInvalidate();
    return true;
}

void PlatStripDestroy()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Strip.Exists) return;
        g_Strip = Strip{};
    }
    PlatInvalidate();
}

bool PlatStripExists()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Strip.Exists;
}

void PlatStripSetRect(Rect clientRect)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Strip.Exists) return;
        g_Strip.Box = clientRect;
    }
    PlatInvalidate();
}

Rect PlatStripRect()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Strip.Exists ? g_Strip.Box : Rect{};
}

Rect PlatStripButtonRect(PlatStripButton button) { return StripButtonBox(PlatStripRect(), static_cast<int>(button)); }

bool PlatStripTakeEvent(const PlatEvent& e)
{
    PlatWndProc proc;
    int pressed;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Strip.Exists) return false;
        // Copied under the lock because the procedure is called without it and may destroy the
        // strip.
        proc = g_Strip.Proc;
        pressed = g_Strip.Pressed;
    }
    bool inside = Inside(PlatStripRect(), e.X, e.Y);
    Point o = PlatClientOrigin();
    intptr_t screen = MakeLParam(e.X + o.x, e.Y + o.y);
    int button = -1;
    bool onButton = StripButtonAt(e.X, e.Y, &button);
    if (e.Kind == PlatEventKind::MouseDown) {
        if (!inside) return false;
        // A left press on a button only marks it; the command waits for the release. Right and
        // middle presses on a button count as presses on the title.
        if (onButton && e.Button == 1) {
            std::lock_guard<std::mutex> lock(g_Lock);
            g_Strip.Pressed = button;
        } else if (proc) {
            u32 message = e.Button == 1 ? (e.Clicks >= 2 ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN)
                          : e.Button == 2 ? WM_NCRBUTTONDOWN
                                          : WM_NCMBUTTONDOWN;
            proc(message, static_cast<uintptr_t>(HTCAPTION), screen);
        }
        PlatInvalidate();
        return true;
    }
    if (e.Kind != PlatEventKind::MouseUp) return false;
    // The mark is cleared wherever the button is let go, but the command is sent only over the
    // button that was pressed. Pressing Close and sliding off cancels it.
    if (pressed >= 0) {
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            g_Strip.Pressed = -1;
        }
        PlatInvalidate();
        if (onButton && button == pressed && proc) {
            // In the order of the button numbers: 0 minimise, 1 restore, 2 close.
            static const u32 kCommands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
            u32 sc = kCommands[pressed];
            // A close the strip leaves to the default is its cancel.
            if (!proc(WM_SYSCOMMAND, sc, screen) && sc == SC_CLOSE) proc(WM_COMMAND, IDCANCEL_COMMAND, 0);
        }
        return true;
    }
    return inside;
}

PlatOverlayView PlatOverlaySnapshot()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    PlatOverlayView v;
    v.MenuOpen = g_Open;
    if (g_Open) {
        v.MenuBox = g_Box;
        for (size_t i = 0; i < g_Items.size() && i < g_Rows.size(); ++i) {
            // Rows holds only the visible rows, so its indexes differ from g_Items once the menu
            // is scrolled; the highlight is therefore compared with i.
            if (!RowShownLocked(i)) continue;
            const Item& it = g_Items[i];
            PlatOverlayMenuRow row;
            row.TextUtf8 = it.Utf8;
            row.Box = g_Rows[i];
            row.Separator = it.Separator;
            row.Checked = it.Checked;
            row.Greyed = it.Greyed;
            row.Hover = static_cast<int>(i) == g_Hover;
            v.Rows.push_back(row);
        }
    }
    v.StripShown = g_Strip.Exists;
    if (g_Strip.Exists) {
        v.StripBox = g_Strip.Box;
        v.StripTitleUtf8 = g_Strip.TitleUtf8;
        v.StripPressed = g_Strip.Pressed;
        // Uses StripButtonBox directly, since PlatStripButtonRect would lock g_Lock a second time.
        for (int b = 0; b < 3; ++b) v.StripButtons[b] = StripButtonBox(g_Strip.Box, b);
    }
    PlatTextBoxOverlay(&v.Boxes, &v.FontList);
    return v;
}
