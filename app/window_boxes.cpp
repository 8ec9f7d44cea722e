// The window procedure's requests for the text-input boxes, the font list
// and the movie window: they are opened and closed here, on the main thread, while the
// asking script thread waits. No engine lock is taken: the asking thread may
// hold RenderLock while it waits, and the boxes' model guards itself. Each open window counts
// once in SaveLockDepth (saving and loading are refused meanwhile), each
// open box once in TextBoxImeCount (the input method's text input is on
// while it is above 0).
#include "../platform/plat_window.h"
#include "../script/script_state.h"
#include "../media/movie_wnd.h"
#include "../base/text_boxes.h"
#include "window.h"

namespace {

void Opened(bool newlyOpen, bool box)
{
    if (!newlyOpen) return;
    SaveLockDepth.fetch_add(1);
    if (box && TextBoxImeCount.fetch_add(1) == 0) PlatSetTextInput(true);
}

// Answers whether the window was open.
intptr_t Closed(bool wasOpen, bool box)
{
    if (!wasOpen) return 0;
    LowerDepth(SaveLockDepth);
    if (box && LowerDepth(TextBoxImeCount) == 0) PlatSetTextInput(false);
    return 1;
}

} // namespace

intptr_t OnChildWindowRequest(uintptr_t id, intptr_t lParam)
{
    switch (id) {
    case kReqCloseTextBox: return Closed(TextBoxClose(static_cast<u32>(lParam)), true);
    case kReqOpenEditBox:
    case kReqOpenRichBox: {
        if (!lParam) return 0;
        const TextBoxRequest& r = *reinterpret_cast<const TextBoxRequest*>(lParam);
        Opened(id == kReqOpenEditBox ? TextBoxOpen(r) : TextBoxOpenEx(r), true);
        return 0;
    }
    case kReqCloseFontList: return Closed(FontSelectClose(), false);
    case kReqOpenFontList:
        if (lParam) Opened(FontSelectOpen(*reinterpret_cast<const FontListRequest*>(lParam)), false);
        return 0;
    case kReqOpenMovie: {
        bool wasClosed = false;
        bool ok = MovieWndOpen(&wasClosed);
        Opened(wasClosed, false);
        return ok ? 1 : 0;
    }
    case kReqCloseMovie: return Closed(MovieWndClose(), false);
    default: return 0;
    }
}
