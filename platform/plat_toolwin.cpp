// Tool windows: the calls go to the backend that has device windows, or do
// nothing.
#include "plat_toolwin.h"

#include <atomic>

#include "plat_driver.h"

namespace {
// Null until PlatSetToolBackend stores a table. Every call below tests for null first, so without
// a backend the void calls do nothing and the others return false or None.
std::atomic<const PlatToolBackend*> g_Backend{nullptr};
// The acquire load pairs with the release store in PlatSetToolBackend: a thread that sees the
// pointer also sees the table's entries written before it was stored.
const PlatToolBackend* B() { return g_Backend.load(std::memory_order_acquire); }
} // namespace

// Only the pointer is kept, so the table must outlive every call made through it.
void PlatSetToolBackend(const PlatToolBackend* backend) { g_Backend.store(backend, std::memory_order_release); }

bool PlatToolWindowOpen(u32 id, const char* titleUtf8, const PlatToolPlace& outer, const PlatToolWindowHooks& hooks)
{
    // Checked before the backend is looked up, so a call from the wrong thread aborts in headless
    // runs too, once the main window exists.
    PlatAssertWindowThread("a tool window's opening");
    return B() && B()->Open(id, titleUtf8, outer, hooks);
}

void PlatToolWindowClose(u32 id)
{
    PlatAssertWindowThread("a tool window's closing");
    if (B()) B()->Close(id);
}

bool PlatToolWindowExists(u32 id) { return B() && B()->Exists(id); }

void PlatToolWindowPlace(u32 id, const PlatToolPlace& outer)
{
    PlatAssertWindowThread("a tool window's place");
    if (B()) B()->Place(id, outer);
}

bool PlatToolWindowPlacement(u32 id, PlatToolPlace* outer)
{
    PlatAssertWindowThread("a tool window's placement");
    // Without a backend *outer is not written; the caller's values stay.
    return B() && B()->Placement(id, outer);
}

void PlatToolWindowClick(u32 id, i32 x, i32 y)
{
    if (B()) B()->Click(id, x, y);
}

void PlatUiLabel(PlatUiBox at, const char* text, u32 flags)
{
    if (B()) B()->Label(at, text, flags);
}

void PlatUiGroup(PlatUiBox at, const char* caption)
{
    if (B()) B()->Group(at, caption);
}

bool PlatUiButton(PlatUiBox at, const char* caption, u32 flags) { return B() && B()->Button(at, caption, flags); }

bool PlatUiRadio(PlatUiBox at, const char* caption, bool on) { return B() && B()->Radio(at, caption, on); }

bool PlatUiCheck(PlatUiBox at, const char* caption, bool* on) { return B() && B()->Check(at, caption, on); }

bool PlatUiEdit(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags)
{
    // Both kinds of edit share the backend's Edit; the last argument, multiLine, tells them apart.
    return B() && B()->Edit(at, id, text, maxBytes, flags, false);
}

bool PlatUiEditArea(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags)
{
    return B() && B()->Edit(at, id, text, maxBytes, flags, true);
}

bool PlatUiList(PlatUiBox at, const char* id, const std::vector<std::string>& lines, i32* selected)
{
    return B() && B()->List(at, id, lines, selected);
}

void PlatUiTextView(PlatUiBox at, const char* id, const std::string& text, u32 generation, PlatUiScroll scroll)
{
    if (B()) B()->TextView(at, id, text, generation, scroll);
}

bool PlatUiModalBegin(const char* title, bool openNow, PlatUiBox size)
{
    // Without a backend this is false even with openNow, so a caller that draws only on true also
    // skips PlatUiModalEnd.
    return B() && B()->ModalBegin(title, openNow, size);
}

void PlatUiModalEnd(bool close)
{
    if (B()) B()->ModalEnd(close);
}

PlatUiDialogKey PlatUiModalKey() { return B() ? B()->ModalKey() : PlatUiDialogKey::None; }
